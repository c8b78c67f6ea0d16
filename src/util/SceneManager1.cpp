/*
 * Tracks scenes by name in three lists: loading, loaded and unloading. LoadScene and UnloadScene
 * check a request and record it; the private callbacks, reached through SceneLoaderHooks, later
 * settle it and raise the matching event. A scene being unloaded stays in the loaded list until
 * the unload succeeds, so those two lists overlap, and several checks depend on their order
 * because of it.
 */
#include "util/SceneManager1.h"

#include <algorithm>
#include <utility>

#include "platform/services/Error.h"

namespace stilts {

namespace {

// An absent name and an empty one are refused alike. The result still points at the caller's
// characters, so it must be copied before it is kept, as the emplace_back calls below do.
std::string_view RequireName(std::optional<std::string_view> sceneAssetName) {
  if (!sceneAssetName || sceneAssetName->empty()) {
    throw platform::Error("Scene asset name is invalid.");
  }
  return *sceneAssetName;
}

// The reason completes the sentence begun by the name, so callers pass a fragment such as "is
// being loaded."
[[noreturn]] void Refuse(std::string_view sceneAssetName, std::string_view reason) {
  throw platform::Error("Scene asset '" + std::string(sceneAssetName) + "' " + std::string(reason));
}

bool Holds(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Erases one entry at most and keeps the order of the rest; a name that is not there changes
// nothing.
void RemoveFirst(std::vector<std::string>& names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) names.erase(found);
}

// The caller's vector is replaced, not appended to, so leftovers from an earlier query disappear.
void CopyInto(const std::vector<std::string>& names, std::vector<std::string>* results) {
  if (results == nullptr) throw platform::Error("Results is invalid.");
  results->assign(names.begin(), names.end());
}

}  // namespace

// Each Subscribe and Unsubscribe pair works on the event object of its own kind. The callbacks
// below ask that object for subscribers before they build any event arguments.
void SceneManager1::SubscribeLoadSceneSuccess(const LoadSceneSuccessEventHandler& handler) {
  m_LoadSceneSuccessEventHandler.Subscribe(handler);
}
void SceneManager1::UnsubscribeLoadSceneSuccess(const LoadSceneSuccessEventHandler& handler) {
  m_LoadSceneSuccessEventHandler.Unsubscribe(handler);
}
void SceneManager1::SubscribeLoadSceneFailure(const LoadSceneFailureEventHandler& handler) {
  m_LoadSceneFailureEventHandler.Subscribe(handler);
}
void SceneManager1::UnsubscribeLoadSceneFailure(const LoadSceneFailureEventHandler& handler) {
  m_LoadSceneFailureEventHandler.Unsubscribe(handler);
}
void SceneManager1::SubscribeLoadSceneUpdate(const LoadSceneUpdateEventHandler& handler) {
  m_LoadSceneUpdateEventHandler.Subscribe(handler);
}
void SceneManager1::UnsubscribeLoadSceneUpdate(const LoadSceneUpdateEventHandler& handler) {
  m_LoadSceneUpdateEventHandler.Unsubscribe(handler);
}
void SceneManager1::SubscribeLoadSceneDependencyAsset(
    const LoadSceneDependencyAssetEventHandler& handler) {
  m_LoadSceneDependencyAssetEventHandler.Subscribe(handler);
}
void SceneManager1::UnsubscribeLoadSceneDependencyAsset(
    const LoadSceneDependencyAssetEventHandler& handler) {
  m_LoadSceneDependencyAssetEventHandler.Unsubscribe(handler);
}
void SceneManager1::SubscribeUnloadSceneSuccess(const UnloadSceneSuccessEventHandler& handler) {
  m_UnloadSceneSuccessEventHandler.Subscribe(handler);
}
void SceneManager1::UnsubscribeUnloadSceneSuccess(const UnloadSceneSuccessEventHandler& handler) {
  m_UnloadSceneSuccessEventHandler.Unsubscribe(handler);
}
// Having a subscriber here changes what a failed unload does: UnloadSceneFailureCallback raises
// the event instead of throwing at the loader.
void SceneManager1::SubscribeUnloadSceneFailure(const UnloadSceneFailureEventHandler& handler) {
  m_UnloadSceneFailureEventHandler.Subscribe(handler);
}
void SceneManager1::UnsubscribeUnloadSceneFailure(const UnloadSceneFailureEventHandler& handler) {
  m_UnloadSceneFailureEventHandler.Unsubscribe(handler);
}

// Stays true while the scene is being unloaded; SceneIsUnloading tells the two states apart.
bool SceneManager1::SceneIsLoaded(std::optional<std::string_view> sceneAssetName) const {
  return Holds(m_LoadedSceneAssetNames, RequireName(sceneAssetName));
}
// Returns a snapshot in the order the loads finished, so later callbacks do not alter it.
std::vector<std::string> SceneManager1::GetLoadedSceneAssetNames() const {
  return m_LoadedSceneAssetNames;
}
void SceneManager1::GetLoadedSceneAssetNames(std::vector<std::string>* results) const {
  CopyInto(m_LoadedSceneAssetNames, results);
}

bool SceneManager1::SceneIsLoading(std::optional<std::string_view> sceneAssetName) const {
  return Holds(m_LoadingSceneAssetNames, RequireName(sceneAssetName));
}
std::vector<std::string> SceneManager1::GetLoadingSceneAssetNames() const {
  return m_LoadingSceneAssetNames;
}
void SceneManager1::GetLoadingSceneAssetNames(std::vector<std::string>* results) const {
  CopyInto(m_LoadingSceneAssetNames, results);
}

bool SceneManager1::SceneIsUnloading(std::optional<std::string_view> sceneAssetName) const {
  return Holds(m_UnloadingSceneAssetNames, RequireName(sceneAssetName));
}
std::vector<std::string> SceneManager1::GetUnloadingSceneAssetNames() const {
  return m_UnloadingSceneAssetNames;
}
void SceneManager1::GetUnloadingSceneAssetNames(std::vector<std::string>* results) const {
  CopyInto(m_UnloadingSceneAssetNames, results);
}

// The short overloads fill in priority 0 and null user data, so the checks live in one place, the
// three-argument form.
void SceneManager1::LoadScene(std::optional<std::string_view> sceneAssetName) {
  LoadScene(sceneAssetName, 0, nullptr);
}
void SceneManager1::LoadScene(std::optional<std::string_view> sceneAssetName,
                              std::int32_t priority) {
  LoadScene(sceneAssetName, priority, nullptr);
}
void SceneManager1::LoadScene(std::optional<std::string_view> sceneAssetName,
                              std::shared_ptr<void> userData) {
  LoadScene(sceneAssetName, 0, std::move(userData));
}
void SceneManager1::LoadScene(std::optional<std::string_view> sceneAssetName,
                              std::int32_t /*priority*/, std::shared_ptr<void> /*userData*/) {
  const std::string_view name = RequireName(sceneAssetName);
  // Tested before the loaded list because an unloading scene is in both; the other way round it
  // would be refused as "already loaded", hiding the unload in progress.
  if (Holds(m_UnloadingSceneAssetNames, name)) Refuse(name, "is being unloaded.");
  if (Holds(m_LoadingSceneAssetNames, name)) Refuse(name, "is being loaded.");
  if (Holds(m_LoadedSceneAssetNames, name)) Refuse(name, "is already loaded.");
  // Only the request is recorded here. The name moves to the loaded list when the loader calls
  // LoadSceneSuccessCallback.
  m_LoadingSceneAssetNames.emplace_back(name);
}

void SceneManager1::UnloadScene(std::optional<std::string_view> sceneAssetName) {
  UnloadScene(sceneAssetName, nullptr);
}
void SceneManager1::UnloadScene(std::optional<std::string_view> sceneAssetName,
                                std::shared_ptr<void> /*userData*/) {
  const std::string_view name = RequireName(sceneAssetName);
  // An unloading scene would pass the loaded test below, so this check is what keeps a second
  // request from adding the name twice.
  if (Holds(m_UnloadingSceneAssetNames, name)) Refuse(name, "is being unloaded.");
  // Without this, a scene still on its way in would get the less exact "is not loaded yet."
  if (Holds(m_LoadingSceneAssetNames, name)) Refuse(name, "is being loaded.");
  if (!Holds(m_LoadedSceneAssetNames, name)) Refuse(name, "is not loaded yet.");
  // The name is deliberately left in the loaded list, so a failed unload needs only this mark
  // removed to restore the earlier state.
  m_UnloadingSceneAssetNames.emplace_back(name);
}

// Nothing here depends on time: the lists change through requests, loader callbacks and Shutdown.
void SceneManager1::Update(float /*elapseSeconds*/, float /*realElapseSeconds*/) {}

void SceneManager1::Shutdown() {
  // Iterate a copy: UnloadScene may be overridden and is free to touch the lists.
  const std::vector<std::string> loaded = m_LoadedSceneAssetNames;
  for (const std::string& name : loaded) {
    // UnloadScene throws for a scene already being unloaded, which would end the shutdown before
    // the lists are cleared. The test reads the live list, so it also sees marks added during this
    // loop.
    if (!Holds(m_UnloadingSceneAssetNames, name)) UnloadScene(name);
  }
  // The lists are emptied without waiting for the loader to report on the unloads just requested.
  m_LoadedSceneAssetNames.clear();
  m_LoadingSceneAssetNames.clear();
  m_UnloadingSceneAssetNames.clear();
}

void SceneManager1::LoadSceneSuccessCallback(std::string_view sceneAssetName, float duration,
                                             std::shared_ptr<void> userData) {
  // Both lists are updated before the event goes out, so a handler that asks SceneIsLoaded gets
  // true and may call UnloadScene at once.
  RemoveFirst(m_LoadingSceneAssetNames, sceneAssetName);
  m_LoadedSceneAssetNames.emplace_back(sceneAssetName);
  // With no subscribers the name is not copied into event arguments; the state change above has
  // happened either way.
  if (m_LoadSceneSuccessEventHandler.HasSubscribers()) {
    m_LoadSceneSuccessEventHandler.Raise(
        *this,
        LoadSceneSuccessEventArgs(std::string(sceneAssetName), duration, std::move(userData)));
  }
}

// Progress leaves the three lists alone; it is only passed on, and is dropped when nobody
// subscribes.
void SceneManager1::LoadSceneUpdateCallback(std::string_view sceneAssetName, float progress,
                                            std::shared_ptr<void> userData) {
  if (m_LoadSceneUpdateEventHandler.HasSubscribers()) {
    m_LoadSceneUpdateEventHandler.Raise(
        *this,
        LoadSceneUpdateEventArgs(std::string(sceneAssetName), progress, std::move(userData)));
  }
}

// Like progress, a purely informative report: the dependency's name is not recorded in any list.
void SceneManager1::LoadSceneDependencyAssetCallback(std::string_view sceneAssetName,
                                                     std::string_view dependencyAssetName,
                                                     std::int32_t loadedCount,
                                                     std::int32_t totalCount,
                                                     std::shared_ptr<void> userData) {
  if (m_LoadSceneDependencyAssetEventHandler.HasSubscribers()) {
    m_LoadSceneDependencyAssetEventHandler.Raise(
        *this, LoadSceneDependencyAssetEventArgs(std::string(sceneAssetName),
                                                 std::string(dependencyAssetName), loadedCount,
                                                 totalCount, std::move(userData)));
  }
}

void SceneManager1::UnloadSceneSuccessCallback(std::string_view sceneAssetName,
                                               std::shared_ptr<void> userData) {
  // Both entries go before the event is raised, so a handler may call LoadScene for the same name
  // straight away without being refused.
  RemoveFirst(m_UnloadingSceneAssetNames, sceneAssetName);
  RemoveFirst(m_LoadedSceneAssetNames, sceneAssetName);
  if (m_UnloadSceneSuccessEventHandler.HasSubscribers()) {
    m_UnloadSceneSuccessEventHandler.Raise(
        *this, UnloadSceneSuccessEventArgs(std::string(sceneAssetName), std::move(userData)));
  }
}

void SceneManager1::UnloadSceneFailureCallback(std::string_view sceneAssetName,
                                               std::shared_ptr<void> userData) {
  // Removed before the subscriber test, so the mark is gone even when this method throws. The
  // scene remains in the loaded list, and UnloadScene can be requested again.
  RemoveFirst(m_UnloadingSceneAssetNames, sceneAssetName);
  // An unload failure nobody hears about would leave the loader believing it
  // was handled, so it becomes the loader's error instead.
  if (!m_UnloadSceneFailureEventHandler.HasSubscribers()) {
    throw platform::Error("Unload scene failure, scene asset name '" + std::string(sceneAssetName) +
                          "'.");
  }
  m_UnloadSceneFailureEventHandler.Raise(
      *this, UnloadSceneFailureEventArgs(std::string(sceneAssetName), std::move(userData)));
}

}  // namespace stilts
