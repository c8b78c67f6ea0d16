/*
 * Owns a host for one test and drives its runtime frame by frame. The gesture and key calls write
 * into one pending input record, next_; Step hands it to the runtime, runs a frame and then clears
 * all but the pointer position, so a press lasts one frame while the pointer stays where it was. A
 * test makes a scene, calls Start, then steps.
 */
#include "support/Harness.h"

#include <unistd.h>

#include <chrono>

#include "platform/content/SceneFile.h"
#include "platform/services/Store.h"

namespace stilts::test {

using namespace platform;

Harness::Harness(RuntimeOptions options) {
  HostSettings hs;
  hs.runtime = std::move(options);
  // A fixed moment keeps clock-dependent tests repeatable.
  hs.clockAt = std::chrono::system_clock::from_time_t(1798000000);
  hs.seed = 12345;
  hs.registerTypes = RegistrationHook();
  host_ = std::make_unique<Host>(std::move(hs));
}

void (*&Harness::RegistrationHook())(ComponentRegistry&) {
  // A function-local static is ready at its first call, so another file's static initialiser may
  // set it before main.
  static void (*hook)(ComponentRegistry&) = nullptr;
  return hook;
}

Harness::~Harness() {
  // The host goes before the folder, so its teardown does not run against a deleted directory.
  host_.reset();
  if (!temp_.empty()) {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(temp_, ec);
  }
}

platform::Scene& Harness::NewScene(const std::string& name) {
  return host_->Rt().CreateScene(name);
}

platform::Scene& Harness::SceneFromText(const std::string& json, const std::string& name) {
  platform::Scene& s = host_->Rt().CreateScene(name);
  SceneFile::BuildFromText(json, name + ".json", s);
  return s;
}

void Harness::Start() {
  host_->Rt().StartScene(*host_->Rt().ActiveScene());
}

void Harness::Step(int frames, float dt) {
  for (int i = 0; i < frames; ++i) {
    host_->Rt().SetInput(next_);
    host_->Rt().Frame(dt);
    FrameInput carry{};
    carry.pointer = next_.pointer;
    next_ = carry;
  }
}

void Harness::StepSeconds(float seconds, float dt) {
  // Adding a half rounds to the nearest frame: 0.3 s at 1/60 gives 18.5, cut to 18.
  int frames = static_cast<int>(seconds / dt + 0.5f);
  Step(frames, dt);
}

void Harness::PointerDown(Vec2 at) {
  next_.pointer = at;
  next_.pointerDown = true;
  next_.pointerHeld = true;
  Step();
}

void Harness::PointerHold(Vec2 at, int frames) {
  for (int i = 0; i < frames; ++i) {
    // Set again per frame, because Step drops the held flag.
    next_.pointer = at;
    next_.pointerHeld = true;
    Step();
  }
}

void Harness::PointerUp(Vec2 at) {
  next_.pointer = at;
  next_.pointerUp = true;
  Step();
}

void Harness::Tap(Vec2 at) {
  PointerDown(at);
  PointerUp(at);
}

void Harness::PressKey(Key key) {
  next_.keyDown[static_cast<size_t>(key)] = true;
  next_.keyHeld[static_cast<size_t>(key)] = true;
  Step();
}

void Harness::HoldKey(Key key) {
  next_.keyHeld[static_cast<size_t>(key)] = true;
}

const std::filesystem::path& Harness::TempDir() {
  if (temp_.empty()) {
    temp_ = std::filesystem::temp_directory_path() /
            ("stilts-test-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(temp_);
  }
  return temp_;
}

std::filesystem::path Harness::UseStoreDir() {
  std::filesystem::path dir = TempDir() / "data";
  Store::Open(dir);
  return dir;
}

}  // namespace stilts::test
