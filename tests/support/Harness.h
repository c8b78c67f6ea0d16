// The test context: a host with an in-memory store, a frozen clock, a quiet
// log and a seeded random source. Build a scene in code or from text,
// then step frames on the virtual clock with scripted input.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/Host.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"
#include "platform/widgets/Button.h"

namespace stilts::test {

class Harness {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit Harness(platform::RuntimeOptions options = {});
  ~Harness();

  // Set by the game's test support so that harnesses know the game's components.
  static void (*&RegistrationHook())(platform::ComponentRegistry&);

  platform::Runtime& Rt() { return host_->Rt(); }
  // A new empty active scene (not started).
  platform::Scene& NewScene(const std::string& name = "Test");
  // Builds a scene from scene-file text, as the active scene (not started).
  platform::Scene& SceneFromText(const std::string& json, const std::string& name = "Test");
  // Creation and enable of everything in the active scene.
  void Start();
  platform::Scene& Scene() { return *host_->Rt().ActiveScene(); }
  platform::Node* Find(const std::string& path) { return Scene().Find(path); }

  // Steps frames of dt seconds; input set for a frame is used once.
  void Step(int frames = 1, float dt = kFrame);
  void StepSeconds(float seconds, float dt = kFrame);
  platform::FrameInput& NextInput() { return next_; }

  // Pointer gestures over the next frames.
  void PointerDown(platform::Vec2 at);  // one frame: pressed
  void PointerHold(platform::Vec2 at, int frames = 1);
  void PointerUp(platform::Vec2 at);  // one frame: released
  void Tap(platform::Vec2 at);        // down, up
  void PressKey(platform::Key key);   // one frame with the key pressed
  void HoldKey(platform::Key key);    // held in the next frame only

  // A store file in a fresh temporary folder (removed with the harness).
  std::filesystem::path UseStoreDir();
  const std::filesystem::path& TempDir();

 private:
  std::unique_ptr<Host> host_;
  platform::FrameInput next_{};
  platform::Vec2 pointer_{};
  std::filesystem::path temp_;
};

}  // namespace stilts::test
