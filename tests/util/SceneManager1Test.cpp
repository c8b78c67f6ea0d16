/*
 * Checks SceneManager1, which keeps lists of scene names that are loaded, loading and unloading.
 * LoadScene and UnloadScene enter a request; SceneLoaderHooks, tied to the same manager, then
 * reports the outcome, which updates the lists and raises the matching event. The tests play the
 * loader's part, so a request comes first and its callback after. Requests that clash with a
 * name's present state raise platform::Error and leave the lists alone, and Shutdown empties them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/services/Error.h"
#include "util/SceneLoaderHooks.h"
#include "util/SceneManager1.h"

namespace stilts {
namespace {

// Checked while compiling: the test does not build if the shared base stops being abstract, or if
// one of the event classes below leaves it or is no longer final.
static_assert(std::is_abstract_v<OrvaneEventArgs>);
static_assert(std::is_base_of_v<OrvaneEventArgs, LoadSceneSuccessEventArgs> &&
              std::is_final_v<LoadSceneSuccessEventArgs>);
static_assert(std::is_base_of_v<OrvaneEventArgs, LoadSceneFailureEventArgs> &&
              std::is_final_v<LoadSceneFailureEventArgs>);
static_assert(std::is_base_of_v<OrvaneEventArgs, LoadSceneUpdateEventArgs> &&
              std::is_final_v<LoadSceneUpdateEventArgs>);
static_assert(std::is_base_of_v<OrvaneEventArgs, LoadSceneDependencyAssetEventArgs> &&
              std::is_final_v<LoadSceneDependencyAssetEventArgs>);
static_assert(std::is_base_of_v<OrvaneEventArgs, UnloadSceneSuccessEventArgs> &&
              std::is_final_v<UnloadSceneSuccessEventArgs>);
static_assert(std::is_base_of_v<OrvaneEventArgs, UnloadSceneFailureEventArgs> &&
              std::is_final_v<UnloadSceneFailureEventArgs>);

using Names = std::vector<std::string>;

// The message of the platform::Error that `action` raises.
std::string ErrorOf(const std::function<void()>& action) {
  // Only platform::Error is turned into text; an exception of another type goes on to the test
  // framework and fails the test.
  try {
    action();
  } catch (const platform::Error& e) {
    return e.what();
  }
  // A visible marker, so that a missing error shows up clearly in a comparison and a test can also
  // ask for it when no error is expected.
  return "<no error>";
}

struct Lists {
  Names loaded, loading, unloading;
  // Lets a test compare the whole state in one check. The vectors compare element by element, so
  // the order of names counts too.
  bool operator==(const Lists&) const = default;
};

Lists ListsOf(const SceneManager1& manager) {
  // The values fill the fields by position, so this order has to match loaded, loading, unloading
  // above.
  return {manager.GetLoadedSceneAssetNames(), manager.GetLoadingSceneAssetNames(),
          manager.GetUnloadingSceneAssetNames()};
}

class SceneManager1Test : public ::testing::Test {
 protected:
  // Takes the normal path of request and callback, so the name must be free beforehand, and
  // subscribers to the success event hear it.
  void MakeLoaded(std::string_view name) {
    manager.LoadScene(name);
    hooks.LoadSceneSuccessCallback(name, 0.0f);
  }

  SceneManager1 manager;
  // Declared after manager because members are built in declaration order and the hooks are given
  // the manager on construction.
  SceneLoaderHooks hooks{manager};
};

TEST_F(SceneManager1Test, SceneGoesFromLoadingToLoadedToUnloadingToGone) {
  std::vector<std::string> events;
  // Shared pointers compare by address, so the checks in the handlers prove that the very same
  // object comes through, not an equal copy.
  const auto data = std::make_shared<int>(7);
  const LoadSceneSuccessEventHandler onLoaded(
      [&](ISceneManager& sender, const LoadSceneSuccessEventArgs& e) {
        EXPECT_EQ(&sender, &manager);
        EXPECT_EQ(e.Duration(), 1.25f);
        EXPECT_EQ(e.UserData(), data);
        // The lists have already changed when the event is raised.
        EXPECT_TRUE(manager.SceneIsLoaded(e.SceneAssetName()));
        events.push_back("loaded " + e.SceneAssetName());
      });
  const UnloadSceneSuccessEventHandler onUnloaded(
      [&](ISceneManager& sender, const UnloadSceneSuccessEventArgs& e) {
        EXPECT_EQ(&sender, &manager);
        EXPECT_EQ(e.UserData(), data);
        EXPECT_FALSE(manager.SceneIsLoaded(e.SceneAssetName()));
        events.push_back("unloaded " + e.SceneAssetName());
      });
  manager.SubscribeLoadSceneSuccess(onLoaded);
  manager.SubscribeUnloadSceneSuccess(onUnloaded);

  manager.LoadScene("Game");
  manager.LoadScene("Shop");
  EXPECT_EQ(ListsOf(manager), (Lists{{}, {"Game", "Shop"}, {}}));
  EXPECT_TRUE(manager.SceneIsLoading("Game"));
  EXPECT_FALSE(manager.SceneIsLoaded("Game"));

  // The callbacks arrive in the opposite order to the requests, and the loaded list follows the
  // callbacks: "Shop" before "Game".
  hooks.LoadSceneSuccessCallback("Shop", 1.25f, data);
  hooks.LoadSceneSuccessCallback("Game", 1.25f, data);
  EXPECT_EQ(ListsOf(manager), (Lists{{"Shop", "Game"}, {}, {}}));

  manager.UnloadScene("Game", data);
  // A scene being unloaded stands in two lists at once. It counts as loaded until the loader
  // confirms, and only then leaves both.
  EXPECT_EQ(ListsOf(manager), (Lists{{"Shop", "Game"}, {}, {"Game"}}));
  EXPECT_TRUE(manager.SceneIsUnloading("Game"));
  EXPECT_TRUE(manager.SceneIsLoaded("Game"));

  hooks.UnloadSceneSuccessCallback("Game", data);
  EXPECT_EQ(ListsOf(manager), (Lists{{"Shop"}, {}, {}}));

  // Gone entirely, so it can be requested again.
  manager.LoadScene("Game");
  // LoadScene refuses names that are still in a list, so this request getting through shows that
  // nothing of "Game" was left behind.
  EXPECT_TRUE(manager.SceneIsLoading("Game"));
  EXPECT_EQ(events, (Names{"loaded Shop", "loaded Game", "unloaded Game"}));
}

TEST_F(SceneManager1Test, ConflictingRequestsAreRefusedAndChangeNothing) {
  // Sets up one name for each state: "Pending" is loading, "Ready" is loaded, and "Leaving" is
  // both loaded and unloading.
  manager.LoadScene("Pending");
  MakeLoaded("Ready");
  MakeLoaded("Leaving");
  manager.UnloadScene("Leaving");
  const Lists before = ListsOf(manager);

  struct Case {
    bool load;
    const char* name;
    std::string message;
  };
  // "Leaving" is also in the loaded list, yet both requests answer that it is being unloaded. That
  // state therefore has to be tested before the loaded one, or the message would change.
  const std::vector<Case> cases = {
      {true, "Leaving", "Scene asset 'Leaving' is being unloaded."},
      {true, "Pending", "Scene asset 'Pending' is being loaded."},
      {true, "Ready", "Scene asset 'Ready' is already loaded."},
      {false, "Leaving", "Scene asset 'Leaving' is being unloaded."},
      {false, "Pending", "Scene asset 'Pending' is being loaded."},
      {false, "Absent", "Scene asset 'Absent' is not loaded yet."},
      // Names are exact and case-sensitive.
      {false, "ready", "Scene asset 'ready' is not loaded yet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.load ? "load " : "unload ") + c.name);
    if (c.load) {
      EXPECT_EQ(ErrorOf([&] { manager.LoadScene(c.name); }), c.message);
      // The longer forms must refuse with the same message as the short one, so both are tried for
      // each case.
      EXPECT_EQ(ErrorOf([&] { manager.LoadScene(c.name, 3, std::make_shared<int>(1)); }),
                c.message);
    } else {
      EXPECT_EQ(ErrorOf([&] { manager.UnloadScene(c.name); }), c.message);
      EXPECT_EQ(ErrorOf([&] { manager.UnloadScene(c.name, std::make_shared<int>(1)); }), c.message);
    }
    // Compared after each case, so a refusal that altered a list is pinned to the request that did
    // it.
    EXPECT_EQ(ListsOf(manager), before);
  }
}

TEST_F(SceneManager1Test, EveryLoadSceneFormRecordsTheRequest) {
  manager.LoadScene("a");
  manager.LoadScene("b", -5);
  manager.LoadScene("c", std::make_shared<std::string>("data"));
  manager.LoadScene("d", 100, nullptr);
  // The names stand in the order of the calls; the numbers -5 and 100 do not move "b" or "d".
  EXPECT_EQ(manager.GetLoadingSceneAssetNames(), (Names{"a", "b", "c", "d"}));
}

TEST_F(SceneManager1Test, MissingOrEmptyNamesAreInvalidButBlanksAreNames) {
  const std::string invalid = "Scene asset name is invalid.";
  // The optional keeps a name that was not given apart from one that is empty. Both are refused
  // with the same message by the queries as well as the requests.
  for (const std::optional<std::string_view> name :
       {std::optional<std::string_view>(), std::optional<std::string_view>("")}) {
    // This tests only whether a name is present, so an empty one still counts as present here.
    SCOPED_TRACE(name ? "empty" : "missing");
    EXPECT_EQ(ErrorOf([&] { manager.SceneIsLoaded(name); }), invalid);
    EXPECT_EQ(ErrorOf([&] { manager.SceneIsLoading(name); }), invalid);
    EXPECT_EQ(ErrorOf([&] { manager.SceneIsUnloading(name); }), invalid);
    EXPECT_EQ(ErrorOf([&] { manager.LoadScene(name); }), invalid);
    EXPECT_EQ(ErrorOf([&] { manager.LoadScene(name, 1); }), invalid);
    // A nullptr in second place means empty user data, so this reaches a different form than the
    // call with a number above.
    EXPECT_EQ(ErrorOf([&] { manager.LoadScene(name, nullptr); }), invalid);
    EXPECT_EQ(ErrorOf([&] { manager.LoadScene(name, 1, nullptr); }), invalid);
    EXPECT_EQ(ErrorOf([&] { manager.UnloadScene(name); }), invalid);
    EXPECT_EQ(ErrorOf([&] { manager.UnloadScene(name, nullptr); }), invalid);
  }
  EXPECT_EQ(ListsOf(manager), Lists{});

  MakeLoaded(" ");
  EXPECT_TRUE(manager.SceneIsLoaded(" "));
  // Names are not trimmed: one blank and two blanks are different names.
  EXPECT_FALSE(manager.SceneIsLoaded("  "));
  manager.UnloadScene(" ");
  EXPECT_TRUE(manager.SceneIsUnloading(" "));
}

TEST_F(SceneManager1Test, ResultListsAreReplacedWithCopies) {
  // "b" is loaded before "a", so a list that was sorted by name would show up below.
  MakeLoaded("b");
  MakeLoaded("a");
  manager.LoadScene("c");
  manager.UnloadScene("a");

  // Starts with leftovers and is reused for the three calls, so a getter that appended instead of
  // replacing would fail.
  Names results = {"stale", "entries", "here"};
  manager.GetLoadedSceneAssetNames(&results);
  EXPECT_EQ(results, (Names{"b", "a"}));
  manager.GetLoadingSceneAssetNames(&results);
  EXPECT_EQ(results, (Names{"c"}));
  manager.GetUnloadingSceneAssetNames(&results);
  EXPECT_EQ(results, (Names{"a"}));

  // What the caller gets is theirs to change.
  results.push_back("b");
  Names loaded = manager.GetLoadedSceneAssetNames();
  loaded.clear();
  // Neither the name added to results nor the cleared copy reaches the manager's own lists.
  EXPECT_EQ(ListsOf(manager), (Lists{{"b", "a"}, {"c"}, {"a"}}));

  const std::string invalid = "Results is invalid.";
  // The form that fills a caller's list needs one to fill, so a null pointer is an error and not
  // ignored.
  EXPECT_EQ(ErrorOf([&] { manager.GetLoadedSceneAssetNames(nullptr); }), invalid);
  EXPECT_EQ(ErrorOf([&] { manager.GetLoadingSceneAssetNames(nullptr); }), invalid);
  EXPECT_EQ(ErrorOf([&] { manager.GetUnloadingSceneAssetNames(nullptr); }), invalid);
}

// Records which names Shutdown asks to unload.
class RecordingSceneManager : public SceneManager1 {
 public:
  using SceneManager1::UnloadScene;
  // The name is noted before the call is passed on, so a request that is refused would be recorded
  // too. The base class still does the real unloading.
  void UnloadScene(std::optional<std::string_view> sceneAssetName) override {
    // A missing name has no text to store, so it gets a marker of its own.
    unloadRequests.emplace_back(sceneAssetName.value_or("<missing>"));
    SceneManager1::UnloadScene(sceneAssetName);
  }
  Names unloadRequests;
};

TEST(SceneManager1ShutdownTest, UnloadsWhatIsNotAlreadyUnloadingThenForgetsEverything) {
  RecordingSceneManager manager;
  SceneLoaderHooks hooks(manager);
  int events = 0;
  const UnloadSceneSuccessEventHandler onUnloaded(
      [&](ISceneManager&, const UnloadSceneSuccessEventArgs&) { ++events; });
  const UnloadSceneFailureEventHandler onUnloadFailed(
      [&](ISceneManager&, const UnloadSceneFailureEventArgs&) { ++events; });
  manager.SubscribeUnloadSceneSuccess(onUnloaded);
  manager.SubscribeUnloadSceneFailure(onUnloadFailed);

  for (const char* name : {"Game", "Shop"}) {
    manager.LoadScene(name);
    hooks.LoadSceneSuccessCallback(name, 0.0f);
  }
  // Before the shutdown "Game" is loaded and already unloading, "Shop" is only loaded and
  // "GameMission" is still loading.
  manager.UnloadScene("Game");
  manager.LoadScene("GameMission");
  // Drops the request for "Game" made just above, so that what follows comes from Shutdown alone.
  manager.unloadRequests.clear();

  manager.Shutdown();
  // "Game" is passed over, as a second unload request would be refused with an error, and
  // "GameMission" was not loaded yet.
  EXPECT_EQ(manager.unloadRequests, (Names{"Shop"}));
  EXPECT_EQ(ListsOf(manager), Lists{});
  // No callback has answered the request for "Shop", and Shutdown clears the lists without raising
  // an event for it.
  EXPECT_EQ(events, 0);

  // Afterwards the registry is as good as new.
  manager.LoadScene("Game");
  EXPECT_TRUE(manager.SceneIsLoading("Game"));
}

// With nobody subscribed, a failed unload is thrown out of the callback as an error; with a
// listener, the event takes its place.
TEST_F(SceneManager1Test, UnloadFailureNeedsAListener) {
  MakeLoaded("Game");
  manager.UnloadScene("Game");
  EXPECT_EQ(ErrorOf([&] { hooks.UnloadSceneFailureCallback("Game"); }),
            "Unload scene failure, scene asset name 'Game'.");
  // The name had already left the unloading list; the scene stays loaded.
  EXPECT_EQ(ListsOf(manager), (Lists{{"Game"}, {}, {}}));

  std::vector<std::string> heard;
  const auto data = std::make_shared<int>(3);
  const UnloadSceneFailureEventHandler onFailed(
      [&](ISceneManager& sender, const UnloadSceneFailureEventArgs& e) {
        EXPECT_EQ(&sender, &manager);
        EXPECT_EQ(e.UserData(), data);
        heard.push_back(e.SceneAssetName());
      });
  manager.SubscribeUnloadSceneFailure(onFailed);
  // The failure before took "Game" off the unloading list but left it loaded, so it can be
  // requested again. Without a new request there would be no unload left to fail.
  manager.UnloadScene("Game");
  EXPECT_EQ(ErrorOf([&] { hooks.UnloadSceneFailureCallback("Game", data); }), "<no error>");
  EXPECT_EQ(heard, (Names{"Game"}));
  EXPECT_EQ(ListsOf(manager), (Lists{{"Game"}, {}, {}}));

  // Unsubscribed again, the failure is an error once more.
  manager.UnsubscribeUnloadSceneFailure(onFailed);
  manager.UnloadScene("Game");
  EXPECT_EQ(ErrorOf([&] { hooks.UnloadSceneFailureCallback("Game"); }),
            "Unload scene failure, scene asset name 'Game'.");
  // Still one entry: the removed handler did not hear the last failure.
  EXPECT_EQ(heard.size(), 1u);
}

// Progress and dependency reports reach subscribers but move no name between lists, which the
// comparison with the earlier snapshot confirms at the end.
TEST_F(SceneManager1Test, ProgressAndDependencyHooksOnlyReport) {
  manager.LoadScene("Game");
  const Lists before = ListsOf(manager);
  const auto data = std::make_shared<int>(1);

  // Without listeners these are no-ops.
  hooks.LoadSceneUpdateCallback("Game", 0.5f, data);
  hooks.LoadSceneDependencyAssetCallback("Game", "Road", 1, 4, data);

  std::vector<float> progress;
  std::vector<std::string> dependencies;
  const LoadSceneUpdateEventHandler onUpdate(
      [&](ISceneManager&, const LoadSceneUpdateEventArgs& e) {
        EXPECT_EQ(e.SceneAssetName(), "Game");
        EXPECT_EQ(e.UserData(), data);
        progress.push_back(e.Progress());
      });
  const LoadSceneDependencyAssetEventHandler onDependency(
      [&](ISceneManager&, const LoadSceneDependencyAssetEventArgs& e) {
        EXPECT_EQ(e.SceneAssetName(), "Game");
        EXPECT_EQ(e.UserData(), data);
        dependencies.push_back(e.DependencyAssetName() + " " + std::to_string(e.LoadedCount()) +
                               "/" + std::to_string(e.TotalCount()));
      });
  manager.SubscribeLoadSceneUpdate(onUpdate);
  manager.SubscribeLoadSceneDependencyAsset(onDependency);

  hooks.LoadSceneUpdateCallback("Game", 0.25f, data);
  hooks.LoadSceneDependencyAssetCallback("Game", "Road", 2, 4, data);
  hooks.LoadSceneUpdateCallback("Game", 0.75f, data);

  // The 0.5 reported before subscribing is missing: earlier reports are not kept for later
  // listeners.
  EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.75f}));
  EXPECT_EQ(dependencies, (Names{"Road 2/4"}));
  EXPECT_EQ(ListsOf(manager), before);
}

TEST_F(SceneManager1Test, SubscribersAreCalledInOrderAndRemovedMostRecentFirst) {
  std::string calls;
  const auto recorder = [&](char tag) {
    // The tag is captured by value because the parameter is gone once recorder returns, while
    // calls is shared by reference so that the handlers write to one string.
    return LoadSceneUpdateEventHandler(
        [&calls, tag](ISceneManager&, const LoadSceneUpdateEventArgs&) { calls += tag; });
  };
  const LoadSceneUpdateEventHandler a = recorder('a');
  const LoadSceneUpdateEventHandler b = recorder('b');
  const auto raise = [&] {
    calls.clear();
    // "Game" was not requested in this test; the update hook raises its event without checking the
    // name against the lists.
    hooks.LoadSceneUpdateCallback("Game", 0.0f);
    return calls;
  };

  manager.SubscribeLoadSceneUpdate(a);
  manager.SubscribeLoadSceneUpdate(b);
  manager.SubscribeLoadSceneUpdate(a);
  manager.SubscribeLoadSceneUpdate(LoadSceneUpdateEventHandler());  // nothing: no effect
  // A handler subscribed twice is called twice, each time at its own place in the order.
  EXPECT_EQ(raise(), "aba");

  // Takes away the later of the two entries for a; removing the first would leave "ba".
  manager.UnsubscribeLoadSceneUpdate(a);
  EXPECT_EQ(raise(), "ab");

  // A handler equal in behaviour but made separately is a different handler.
  manager.UnsubscribeLoadSceneUpdate(recorder('b'));
  EXPECT_EQ(raise(), "ab");

  manager.UnsubscribeLoadSceneUpdate(b);
  // No entry for b is left by now, so the second call has no effect and raises no error.
  manager.UnsubscribeLoadSceneUpdate(b);
  EXPECT_EQ(raise(), "a");
  manager.UnsubscribeLoadSceneUpdate(a);
  EXPECT_EQ(raise(), "");
}

TEST_F(SceneManager1Test, HandlersMayUnsubscribeWhileTheEventIsRaised) {
  std::string calls;
  // Declared empty and assigned afterwards, because the lambda has to name the handler it removes.
  // It captures once by reference and so sees the finished handler when called. Subscribing has to
  // wait for the assignment, since an empty handler is not added.
  LoadSceneSuccessEventHandler once;
  once = LoadSceneSuccessEventHandler([&](ISceneManager& sender, const LoadSceneSuccessEventArgs&) {
    calls += 'o';
    sender.UnsubscribeLoadSceneSuccess(once);
  });
  const LoadSceneSuccessEventHandler always(
      [&](ISceneManager&, const LoadSceneSuccessEventArgs&) { calls += 'x'; });
  manager.SubscribeLoadSceneSuccess(once);
  manager.SubscribeLoadSceneSuccess(always);

  MakeLoaded("Game");
  MakeLoaded("Shop");
  // The first load gives "ox": the handler after the one that removed itself is still called in
  // that round. The second load adds only "x".
  EXPECT_EQ(calls, "oxx");
}

}  // namespace
}  // namespace stilts
