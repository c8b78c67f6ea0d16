/*
 * Passes a loader's reports straight on to the SceneManager1 it was built with, which does the
 * bookkeeping and raises the events. It keeps only a reference, so the registry must outlive it.
 * Names travel as views and the user data is moved along, so no step here copies either.
 */
#include "util/SceneLoaderHooks.h"

#include <utility>

#include "util/SceneManager1.h"

namespace stilts {

// The registry has already listed the scene as loaded by the time its subscribers run, and both
// happen before this call returns.
void SceneLoaderHooks::LoadSceneSuccessCallback(std::string_view sceneAssetName, float duration,
                                                std::shared_ptr<void> userData) {
  m_SceneManager.LoadSceneSuccessCallback(sceneAssetName, duration, std::move(userData));
}

void SceneLoaderHooks::LoadSceneUpdateCallback(std::string_view sceneAssetName, float progress,
                                               std::shared_ptr<void> userData) {
  m_SceneManager.LoadSceneUpdateCallback(sceneAssetName, progress, std::move(userData));
}

void SceneLoaderHooks::LoadSceneDependencyAssetCallback(std::string_view sceneAssetName,
                                                        std::string_view dependencyAssetName,
                                                        std::int32_t loadedCount,
                                                        std::int32_t totalCount,
                                                        std::shared_ptr<void> userData) {
  m_SceneManager.LoadSceneDependencyAssetCallback(sceneAssetName, dependencyAssetName, loadedCount,
                                                  totalCount, std::move(userData));
}

void SceneLoaderHooks::UnloadSceneSuccessCallback(std::string_view sceneAssetName,
                                                  std::shared_ptr<void> userData) {
  m_SceneManager.UnloadSceneSuccessCallback(sceneAssetName, std::move(userData));
}

// An exception from the registry passes through to the loader, after the scene has lost its
// unloading mark.
void SceneLoaderHooks::UnloadSceneFailureCallback(std::string_view sceneAssetName,
                                                  std::shared_ptr<void> userData) {
  m_SceneManager.UnloadSceneFailureCallback(sceneAssetName, std::move(userData));
}

}  // namespace stilts
