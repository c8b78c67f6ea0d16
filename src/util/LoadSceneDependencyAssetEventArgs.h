// One dependency of a loading scene has been loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "util/OrvaneEventArgs.h"

namespace stilts {

// Carries one dependency report from SceneManager1 to the subscribers of that event. It owns its
// copies of both names, so it does not rely on the string views the loader passed in, and it has
// no setters.
class LoadSceneDependencyAssetEventArgs final : public OrvaneEventArgs {
 public:
  LoadSceneDependencyAssetEventArgs(std::string sceneAssetName, std::string dependencyAssetName,
                                    std::int32_t loadedCount, std::int32_t totalCount,
                                    std::shared_ptr<void> userData)
      : m_SceneAssetName(std::move(sceneAssetName)),
        m_DependencyAssetName(std::move(dependencyAssetName)),
        m_LoadedCount(loadedCount),
        m_TotalCount(totalCount),
        m_UserData(std::move(userData)) {}

  const std::string& SceneAssetName() const { return m_SceneAssetName; }
  const std::string& DependencyAssetName() const { return m_DependencyAssetName; }
  // Both counts are exactly what the loader reported; neither is checked against the other or
  // against zero.
  std::int32_t LoadedCount() const { return m_LoadedCount; }
  std::int32_t TotalCount() const { return m_TotalCount; }
  // The type is erased, so a handler has to know what the loader attached before casting, and must
  // expect null.
  const std::shared_ptr<void>& UserData() const { return m_UserData; }

 private:
  std::string m_SceneAssetName;
  std::string m_DependencyAssetName;
  std::int32_t m_LoadedCount;
  std::int32_t m_TotalCount;
  std::shared_ptr<void> m_UserData;
};

}  // namespace stilts
