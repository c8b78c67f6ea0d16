#include "host/Host.h"

#include "platform/anim/AnimComponents.h"
#include "platform/anim/Tweens.h"
#include "platform/audio/Audio.h"
#include "platform/content/SceneFile.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/services/Clock.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"
#include "platform/services/RandomSource.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Widget.h"
#include "platform/widgets/WidgetComponents.h"
#include "sims/Simulations.h"

namespace stilts {

using namespace platform;

Host::Host(HostSettings settings) : settings_(std::move(settings)) {
  ResetProcessState();
  Start();
}

Host::~Host() {
  runtime_.reset();
  // What refers to the ended run goes; the store and the log stay readable
  // until the next host starts.
  Audio::StopAll();
  Tweens::KillAll();
  Simulations::Reset();
  Time::Mutable() = Time::State{};
  Input::Set(FrameInput{}, false);
  Clock::UseWallClock();
}

void Host::ResetProcessState() {
  // The sound output stays open or closed as its front end left it; the voices go.
  Audio::StopAll();
  Tweens::KillAll();
  Simulations::Reset();
  ComponentRegistry::Instance().Clear();
  SceneFile::ClearGenerators();
  Store::OpenInMemory();
  Clock::UseWallClock();
  Time::Mutable() = Time::State{};
  Input::Set(FrameInput{}, false);
  RandomSource::Seed(RandomSource::kInitialSeed);
  Device::SetSystemLanguage(SystemLanguage::English);
  Device::SetMasterVolume(1.0f);
  Device::SetVibrator({});
  Log::SetEcho(false);
  Log::SetSinkLimit(HostSettings{}.logLines);
  Log::Clear();
}

void Host::Start() {
  const HostSettings& s = settings_;
  Log::SetEcho(s.echoLog);
  Log::SetSinkLimit(s.logLines);
  Device::SetSystemLanguage(s.language);
  Device::SetMasterVolume(s.masterVolume);
  if (s.dataDir) Store::Open(*s.dataDir);
  RandomSource::Seed(s.seed);
  if (s.clockAt) Clock::Set(*s.clockAt);

  // Each folder registers its own types; the game's come last.
  ComponentRegistry& registry = ComponentRegistry::Instance();
  RegisterWidgetComponents(registry);
  RegisterAnimComponents(registry);
  RegisterPhysicsComponents(registry);
  if (s.registerTypes) s.registerTypes(registry);
  registry.ResetTypeStatics();

  runtime_ = std::make_unique<Runtime>(s.runtime);
  // The frame reaches the folders above core through these.
  RuntimeHooks hooks;
  hooks.readScene = [](const std::filesystem::path& file, Scene& scene) {
    SceneFile::Build(file, scene);
  };
  hooks.pointerOverUI = [](Vec2 point) { return Widget::IsPointerOverControl(point); };
  hooks.pointer = [](const FrameInput& in) {
    Widget::ProcessPointer(in.pointerDown, in.pointerUp, in.pointer);
  };
  hooks.advanceTweens = [](float scaledDelta) { Tweens::Update(scaledDelta); };
  hooks.liveTweens = [] { return Tweens::LiveCount(); };
  runtime_->SetHooks(std::move(hooks));

  SimSettings sims;
  sims.configFile = runtime_->ContentDir() / "config.json";
  sims.adsCloseThemselves = s.adsCloseThemselves;
  Simulations::Start(sims);
}

}  // namespace stilts
