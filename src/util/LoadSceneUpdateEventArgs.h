// Progress of a scene load, in whatever scale the loader reports.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "util/OrvaneEventArgs.h"

namespace stilts {

// Carries one progress report from SceneManager1 to the subscribers of that event. The scene name
// is an owned copy, the progress is stored without clamping, and the user data is shared with
// whoever else holds it and may be null.
class LoadSceneUpdateEventArgs final : public OrvaneEventArgs {
 public:
  LoadSceneUpdateEventArgs(std::string sceneAssetName, float progress,
                           std::shared_ptr<void> userData)
      : m_SceneAssetName(std::move(sceneAssetName)),
        m_Progress(progress),
        m_UserData(std::move(userData)) {}

  const std::string& SceneAssetName() const { return m_SceneAssetName; }
  float Progress() const { return m_Progress; }
  const std::shared_ptr<void>& UserData() const { return m_UserData; }

 private:
  std::string m_SceneAssetName;
  float m_Progress;
  std::shared_ptr<void> m_UserData;
};

}  // namespace stilts
