// The host object: a host started after another, whatever that one left
// behind, starts from the same process-wide state as the first.
#include <gtest/gtest.h>

#include "host/Host.h"
#include "platform/anim/Tweens.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Scene.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/RandomSource.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "sims/AdDisplay.h"
#include "sims/AdNetworkPump.h"
#include "sims/AnalyticsClient.h"
#include "sims/PlacementAdClient.h"
#include "sims/UnitAdClient.h"
#include "support/ProcessState.h"

using namespace platform;
using stilts::Host;
using stilts::HostSettings;
using stilts::test::ProcessState;

namespace {

// Counts its starts in a static, which outlives every scene and host and so shows whether a new
// host resets the statics of registered types through ResetStatics.
struct Leftover : Component {
  static int starts;
  int value = 0;
  static void ResetStatics() { starts = 0; }
  void Start() override { ++starts; }
};
int Leftover::starts = 0;

// The seed and the clock are fixed so that two hosts built from these settings can be compared for
// equality. The types are registered through a callback, which gives each host the same extra
// type.
HostSettings Settings() {
  HostSettings s;
  s.seed = 99;
  s.clockAt = std::chrono::system_clock::from_time_t(1798000000);
  s.registerTypes = [](ComponentRegistry& r) { r.Register<Leftover>("Leftover"); };
  return s;
}

// Changes every piece of process-wide state a session can reach.
void Dirty(Host& host) {
  Store::SetInt("Level", 7);
  Time::SetTimeScale(0.5f);
  Scene& scene = host.Rt().CreateScene("Dirty");
  Node* mover = scene.CreateNode("Mover");
  mover->AddComponent<Leftover>();
  host.Rt().StartScene(scene);
  // Ten seconds is far longer than the five frames below (about 0.08 seconds), so the tween is
  // still running when the state is read.
  Tweens::LocalMove(mover, {1, 2, 3}, 10);
  FrameInput held;
  held.pointer = {200, 300};
  held.pointerHeld = true;
  for (int i = 0; i < 5; ++i) {
    host.Rt().SetInput(held);
    host.Rt().Frame(1.0f / 60);
  }
  RandomSource::Range(0, 100);
  Device::SetSystemLanguage(SystemLanguage::Chinese);
  Device::SetMasterVolume(0.25f);
  Log::Info("left behind");
  UnitAdClient::Initialize([] {});
  PlacementAdClient::Initialize("1234567", true);
  // Posted with a delay of 30 and ticked by only 0.5, so the call is still pending while the
  // pump's own time has moved.
  AdNetworkPump::Post(30, [] {});
  AdNetworkPump::Tick(0.5);
  // Switched off before the ad opens, so that the ad stays up and is still counted as shown when
  // the state is read.
  AdDisplay::SetAutoClose(false);
  AdDisplay::Open({"Unit network", "Interstitial", 5, 0}, [](bool) {});
  AnalyticsClient::Start("0123456789abcdef01234567", "test");
  // Adds a second name for a type that is already known, which is enough to change the list of
  // types.
  ComponentRegistry::Instance().Register<Leftover>("Extra");
  Clock::Advance(std::chrono::hours(3));
}

TEST(HostTest, SecondHostStartsFromTheStateTheFirstStartedFrom) {
  // Declared outside the block so that the reading survives the first host, which has to be
  // destroyed before the second is built.
  ProcessState first;
  {
    Host host(Settings());
    // Taken straight after construction, as is the reading of the second host, so both describe a
    // host that has not yet run a frame.
    first = ProcessState::Read();
    Dirty(host);
    EXPECT_EQ(Leftover::starts, 1);
    ProcessState dirty = ProcessState::Read();
    // The reading sees every change above (else the comparison below proves nothing).
    for (const char* piece :
         {"time.frame", "time.scale", "input.held", "device.language", "device.volume", "log.lines",
          "tweens", "objects", "ads.pending", "ads.now", "ads.shown", "ads.autoClose",
          "unit.startCalls", "placement.started", "analytics.starts"})
      EXPECT_NE(dirty.numbers.at(piece), first.numbers.at(piece)) << piece;
    EXPECT_NE(dirty.store, first.store);
    EXPECT_NE(dirty.types, first.types);
    EXPECT_NE(dirty.random, first.random);
  }
  // Built from fresh but equal settings, so any difference from the first reading is something the
  // earlier session left behind.
  Host again(Settings());
  EXPECT_EQ(ProcessState::Read(), first);
  EXPECT_EQ(Leftover::starts, 0);  // the type's statics start afresh too
  EXPECT_EQ(Clock::Now(), std::chrono::system_clock::from_time_t(1798000000));
}

TEST(HostTest, SettingsReachEveryPiece) {
  HostSettings s = Settings();
  s.language = SystemLanguage::Chinese;
  s.masterVolume = 0.5f;
  s.logLines = 2;
  s.adsCloseThemselves = false;
  s.runtime.screenWidth = 320;
  Host host(s);
  EXPECT_EQ(Device::GetSystemLanguage(), SystemLanguage::Chinese);
  EXPECT_FLOAT_EQ(Device::MasterVolume(), 0.5f);
  EXPECT_FALSE(AdDisplay::AutoClose());
  EXPECT_TRUE(Clock::IsFrozen());
  EXPECT_EQ(host.Rt().ScreenWidth(), 320);
  // Three lines go into a log limited to two, so the size checked next shows that the limit
  // arrived.
  for (int i = 0; i < 3; ++i) Log::Info("line " + std::to_string(i));
  EXPECT_EQ(Log::Lines().size(), 2u);
  // The host's own types and the ones handed in are both known.
  EXPECT_NE(ComponentRegistry::Instance().Find("BoxCollider"), nullptr);
  EXPECT_NE(ComponentRegistry::Instance().Find("Text"), nullptr);
  EXPECT_NE(ComponentRegistry::Instance().Find("Leftover"), nullptr);
}

TEST(HostTest, EndingAHostLeavesTheStoreAndLogReadableAndTheClockOnTheWall) {
  {
    Host host(Settings());
    Store::SetInt("Coins", 40);
    Log::Info("last words");
    // A stopped time scale would freeze the next session; the check after the block expects the
    // host's end to put it back to 1.
    Time::SetTimeScale(0);
  }
  EXPECT_EQ(Store::GetInt("Coins"), 40);
  EXPECT_TRUE(Log::Contains("last words"));
  // The settings froze the clock at a fixed time, so this holds only if the host's destructor
  // released it.
  EXPECT_FALSE(Clock::IsFrozen());
  EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
  EXPECT_EQ(AdNetworkPump::Pending(), 0u);
}

}  // namespace
