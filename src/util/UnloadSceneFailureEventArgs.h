// An unload did not happen; the scene stays loaded.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "util/OrvaneEventArgs.h"

namespace stilts {

class UnloadSceneFailureEventArgs final : public OrvaneEventArgs {
 public:
  // Both arguments are taken by value and moved in, so the event owns its name and shares the user
  // data. Handlers can keep reading them for as long as the event object lives.
  UnloadSceneFailureEventArgs(std::string sceneAssetName, std::shared_ptr<void> userData)
      : m_SceneAssetName(std::move(sceneAssetName)), m_UserData(std::move(userData)) {}

  const std::string& SceneAssetName() const { return m_SceneAssetName; }
  const std::shared_ptr<void>& UserData() const { return m_UserData; }

 private:
  std::string m_SceneAssetName;
  std::shared_ptr<void> m_UserData;
};

}  // namespace stilts
