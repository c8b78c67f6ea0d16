// Describes a scene load that failed. The registry itself never raises it: no
// loader hook reports failed loads, but subscribers may still listen for it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "util/OrvaneEventArgs.h"

namespace stilts {

class LoadSceneFailureEventArgs final : public OrvaneEventArgs {
 public:
  LoadSceneFailureEventArgs(std::string sceneAssetName, std::string errorMessage,
                            std::shared_ptr<void> userData)
      : m_SceneAssetName(std::move(sceneAssetName)),
        m_ErrorMessage(std::move(errorMessage)),
        m_UserData(std::move(userData)) {}

  const std::string& SceneAssetName() const { return m_SceneAssetName; }
  const std::string& ErrorMessage() const { return m_ErrorMessage; }
  const std::shared_ptr<void>& UserData() const { return m_UserData; }

 private:
  std::string m_SceneAssetName;
  std::string m_ErrorMessage;
  std::shared_ptr<void> m_UserData;
};

}  // namespace stilts
