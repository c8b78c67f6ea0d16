// The scene registry. It loads nothing itself: LoadScene and UnloadScene
// record requests, and a scene loader reports back through SceneLoaderHooks,
// which moves names between the lists and raises the events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/ISceneManager.h"
#include "util/SubscriberList.h"

namespace stilts {

class SceneLoaderHooks;

// Where a scene stands is told by which of the three name lists holds it, and every change is
// announced through one of six subscriber lists. The public side takes requests and answers
// questions, while the private callbacks take the loader's reports.
class SceneManager1 : public ISceneManager {
 public:
  SceneManager1() = default;
  // A copy would have its own names and handlers, so a report made to one object would not show in
  // the other.
  SceneManager1(const SceneManager1&) = delete;
  SceneManager1& operator=(const SceneManager1&) = delete;

  void SubscribeLoadSceneSuccess(const LoadSceneSuccessEventHandler& handler) override;
  void UnsubscribeLoadSceneSuccess(const LoadSceneSuccessEventHandler& handler) override;
  void SubscribeLoadSceneFailure(const LoadSceneFailureEventHandler& handler) override;
  void UnsubscribeLoadSceneFailure(const LoadSceneFailureEventHandler& handler) override;
  void SubscribeLoadSceneUpdate(const LoadSceneUpdateEventHandler& handler) override;
  void UnsubscribeLoadSceneUpdate(const LoadSceneUpdateEventHandler& handler) override;
  void SubscribeLoadSceneDependencyAsset(
      const LoadSceneDependencyAssetEventHandler& handler) override;
  void UnsubscribeLoadSceneDependencyAsset(
      const LoadSceneDependencyAssetEventHandler& handler) override;
  void SubscribeUnloadSceneSuccess(const UnloadSceneSuccessEventHandler& handler) override;
  void UnsubscribeUnloadSceneSuccess(const UnloadSceneSuccessEventHandler& handler) override;
  void SubscribeUnloadSceneFailure(const UnloadSceneFailureEventHandler& handler) override;
  void UnsubscribeUnloadSceneFailure(const UnloadSceneFailureEventHandler& handler) override;

  // The optional lets a caller pass no name at all, which is a different value from an empty name.
  bool SceneIsLoaded(std::optional<std::string_view> sceneAssetName) const override;
  // Returned by value, so the caller's list stays as it was when names later move between the
  // lists. The overload below fills a vector the caller owns, which can keep its storage from call
  // to call.
  std::vector<std::string> GetLoadedSceneAssetNames() const override;
  void GetLoadedSceneAssetNames(std::vector<std::string>* results) const override;

  bool SceneIsLoading(std::optional<std::string_view> sceneAssetName) const override;
  std::vector<std::string> GetLoadingSceneAssetNames() const override;
  void GetLoadingSceneAssetNames(std::vector<std::string>* results) const override;

  bool SceneIsUnloading(std::optional<std::string_view> sceneAssetName) const override;
  std::vector<std::string> GetUnloadingSceneAssetNames() const override;
  void GetUnloadingSceneAssetNames(std::vector<std::string>* results) const override;

  // Priority and user data are accepted for the interface's sake; nothing
  // here schedules loads, so neither has an effect.
  void LoadScene(std::optional<std::string_view> sceneAssetName) override;
  // A literal 0 as second argument picks this overload, because it already is an integer, while
  // nullptr picks the one taking user data.
  void LoadScene(std::optional<std::string_view> sceneAssetName, std::int32_t priority) override;
  void LoadScene(std::optional<std::string_view> sceneAssetName,
                 std::shared_ptr<void> userData) override;
  void LoadScene(std::optional<std::string_view> sceneAssetName, std::int32_t priority,
                 std::shared_ptr<void> userData) override;

  void UnloadScene(std::optional<std::string_view> sceneAssetName) override;
  void UnloadScene(std::optional<std::string_view> sceneAssetName,
                   std::shared_ptr<void> userData) override;

  std::int32_t Priority() const { return 60; }
  void Update(float elapseSeconds, float realElapseSeconds);
  // Requests the unloading of every loaded scene, then forgets all names.
  // Raises no events.
  void Shutdown();

 private:
  // The callbacks below are private, so code outside this class cannot report a load or an unload
  // except through the hooks.
  friend class SceneLoaderHooks;

  // The name is only a view and has to stay valid for the whole call. If it points into a string
  // held by one of the lists, erasing that entry leaves it dangling, so copy the name before
  // moving it.
  void LoadSceneSuccessCallback(std::string_view sceneAssetName, float duration,
                                std::shared_ptr<void> userData);
  void LoadSceneUpdateCallback(std::string_view sceneAssetName, float progress,
                               std::shared_ptr<void> userData);
  void LoadSceneDependencyAssetCallback(std::string_view sceneAssetName,
                                        std::string_view dependencyAssetName,
                                        std::int32_t loadedCount, std::int32_t totalCount,
                                        std::shared_ptr<void> userData);
  void UnloadSceneSuccessCallback(std::string_view sceneAssetName, std::shared_ptr<void> userData);
  void UnloadSceneFailureCallback(std::string_view sceneAssetName, std::shared_ptr<void> userData);

  // The lists own their strings, so a name stored here outlives the view it was requested with.
  std::vector<std::string> m_LoadedSceneAssetNames;
  std::vector<std::string> m_LoadingSceneAssetNames;
  std::vector<std::string> m_UnloadingSceneAssetNames;
  // Handlers receive the sender as ISceneManager, not as this class. A handler subscribed twice is
  // called twice, and an empty one is dropped. Since a raise walks a snapshot, a handler
  // unsubscribed during it may still be called once more, so what it captures must live until the
  // raise ends.
  SubscriberList<ISceneManager, LoadSceneSuccessEventArgs> m_LoadSceneSuccessEventHandler;
  SubscriberList<ISceneManager, LoadSceneFailureEventArgs> m_LoadSceneFailureEventHandler;
  SubscriberList<ISceneManager, LoadSceneUpdateEventArgs> m_LoadSceneUpdateEventHandler;
  SubscriberList<ISceneManager, LoadSceneDependencyAssetEventArgs>
      m_LoadSceneDependencyAssetEventHandler;
  SubscriberList<ISceneManager, UnloadSceneSuccessEventArgs> m_UnloadSceneSuccessEventHandler;
  SubscriberList<ISceneManager, UnloadSceneFailureEventArgs> m_UnloadSceneFailureEventHandler;
};

}  // namespace stilts
