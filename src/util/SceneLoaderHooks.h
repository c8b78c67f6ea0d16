// The door a scene loader uses to report on the requests it has taken from a
// SceneManager1. The registry keeps these hooks private so that only a loader
// holding one of these can complete loads and unloads.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace stilts {

class SceneManager1;

class SceneLoaderHooks {
 public:
  explicit SceneLoaderHooks(SceneManager1& sceneManager) : m_SceneManager(sceneManager) {}

  void LoadSceneSuccessCallback(std::string_view sceneAssetName, float duration,
                                std::shared_ptr<void> userData = nullptr);
  void LoadSceneUpdateCallback(std::string_view sceneAssetName, float progress,
                               std::shared_ptr<void> userData = nullptr);
  void LoadSceneDependencyAssetCallback(std::string_view sceneAssetName,
                                        std::string_view dependencyAssetName,
                                        std::int32_t loadedCount, std::int32_t totalCount,
                                        std::shared_ptr<void> userData = nullptr);
  void UnloadSceneSuccessCallback(std::string_view sceneAssetName,
                                  std::shared_ptr<void> userData = nullptr);
  // Throws platform::Error when nobody listens for unload failures.
  void UnloadSceneFailureCallback(std::string_view sceneAssetName,
                                  std::shared_ptr<void> userData = nullptr);

 private:
  SceneManager1& m_SceneManager;
};

}  // namespace stilts
