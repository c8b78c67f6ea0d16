// Raised when a scene has finished loading; Duration is as the loader measured it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "util/OrvaneEventArgs.h"

namespace stilts {

class LoadSceneSuccessEventArgs final : public OrvaneEventArgs {
 public:
  LoadSceneSuccessEventArgs(std::string sceneAssetName, float duration,
                            std::shared_ptr<void> userData)
      : m_SceneAssetName(std::move(sceneAssetName)),
        m_Duration(duration),
        m_UserData(std::move(userData)) {}

  const std::string& SceneAssetName() const { return m_SceneAssetName; }
  float Duration() const { return m_Duration; }
  const std::shared_ptr<void>& UserData() const { return m_UserData; }

 private:
  std::string m_SceneAssetName;
  float m_Duration;
  std::shared_ptr<void> m_UserData;
};

}  // namespace stilts
