// Bookkeeping of scene assets by name: loaded, being loaded, being unloaded.
//
// Scene names are std::optional<std::string_view>: std::nullopt stands for a
// missing name, which is refused like an empty one, while any other text
// (blanks included) is a name. Result lists are passed by pointer so that a
// missing list can be refused too. User data is an opaque shared reference
// handed back to event handlers untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/EventHandler.h"
#include "util/LoadSceneDependencyAssetEventArgs.h"
#include "util/LoadSceneFailureEventArgs.h"
#include "util/LoadSceneSuccessEventArgs.h"
#include "util/LoadSceneUpdateEventArgs.h"
#include "util/UnloadSceneFailureEventArgs.h"
#include "util/UnloadSceneSuccessEventArgs.h"

namespace stilts {

// Declares what a scene manager offers and leaves all the work to the class that implements it.
// Requests to load or unload return nothing; their outcome is reported through the success and
// failure events, so a caller who needs it should subscribe before asking. The type is declared
// ahead of its body because the handler aliases name it as the sender, which they take by
// reference.
class ISceneManager;

using LoadSceneSuccessEventHandler = EventHandler<ISceneManager, LoadSceneSuccessEventArgs>;
using LoadSceneFailureEventHandler = EventHandler<ISceneManager, LoadSceneFailureEventArgs>;
using LoadSceneUpdateEventHandler = EventHandler<ISceneManager, LoadSceneUpdateEventArgs>;
using LoadSceneDependencyAssetEventHandler =
    EventHandler<ISceneManager, LoadSceneDependencyAssetEventArgs>;
using UnloadSceneSuccessEventHandler = EventHandler<ISceneManager, UnloadSceneSuccessEventArgs>;
using UnloadSceneFailureEventHandler = EventHandler<ISceneManager, UnloadSceneFailureEventArgs>;

class ISceneManager {
 public:
  // Virtual, so that deleting through a pointer to this interface runs the implementing class's
  // destructor.
  virtual ~ISceneManager() = default;

  // Keep the handler passed here, or a copy of it, for unsubscribing. Wrapping the same lambda a
  // second time makes a different handler, which would not match.
  virtual void SubscribeLoadSceneSuccess(const LoadSceneSuccessEventHandler& handler) = 0;
  virtual void UnsubscribeLoadSceneSuccess(const LoadSceneSuccessEventHandler& handler) = 0;
  virtual void SubscribeLoadSceneFailure(const LoadSceneFailureEventHandler& handler) = 0;
  virtual void UnsubscribeLoadSceneFailure(const LoadSceneFailureEventHandler& handler) = 0;
  virtual void SubscribeLoadSceneUpdate(const LoadSceneUpdateEventHandler& handler) = 0;
  virtual void UnsubscribeLoadSceneUpdate(const LoadSceneUpdateEventHandler& handler) = 0;
  virtual void SubscribeLoadSceneDependencyAsset(
      const LoadSceneDependencyAssetEventHandler& handler) = 0;
  virtual void UnsubscribeLoadSceneDependencyAsset(
      const LoadSceneDependencyAssetEventHandler& handler) = 0;
  virtual void SubscribeUnloadSceneSuccess(const UnloadSceneSuccessEventHandler& handler) = 0;
  virtual void UnsubscribeUnloadSceneSuccess(const UnloadSceneSuccessEventHandler& handler) = 0;
  virtual void SubscribeUnloadSceneFailure(const UnloadSceneFailureEventHandler& handler) = 0;
  virtual void UnsubscribeUnloadSceneFailure(const UnloadSceneFailureEventHandler& handler) = 0;

  // Loaded, loading and unloading are asked separately, so false here does not tell a scene still
  // being loaded from an unknown one.
  virtual bool SceneIsLoaded(std::optional<std::string_view> sceneAssetName) const = 0;
  // The names are returned as strings of their own, so the caller's list does not change when
  // scenes come and go.
  virtual std::vector<std::string> GetLoadedSceneAssetNames() const = 0;
  // Writes into a vector the caller owns, which lets one vector serve repeated calls.
  virtual void GetLoadedSceneAssetNames(std::vector<std::string>* results) const = 0;

  virtual bool SceneIsLoading(std::optional<std::string_view> sceneAssetName) const = 0;
  virtual std::vector<std::string> GetLoadingSceneAssetNames() const = 0;
  virtual void GetLoadingSceneAssetNames(std::vector<std::string>* results) const = 0;

  virtual bool SceneIsUnloading(std::optional<std::string_view> sceneAssetName) const = 0;
  virtual std::vector<std::string> GetUnloadingSceneAssetNames() const = 0;
  virtual void GetUnloadingSceneAssetNames(std::vector<std::string>* results) const = 0;

  // The name is only a view: the caller's text must last through the call, and an implementation
  // that needs it later has to copy it.
  virtual void LoadScene(std::optional<std::string_view> sceneAssetName) = 0;
  // The type of the second argument picks the overload: an integer is a priority, while a shared
  // pointer, or nullptr, is user data.
  virtual void LoadScene(std::optional<std::string_view> sceneAssetName, std::int32_t priority) = 0;
  virtual void LoadScene(std::optional<std::string_view> sceneAssetName,
                         std::shared_ptr<void> userData) = 0;
  // The shared pointer keeps the object alive and still destroys it as its real type, but that
  // type is not visible here. A handler has to know it to cast the pointer back.
  virtual void LoadScene(std::optional<std::string_view> sceneAssetName, std::int32_t priority,
                         std::shared_ptr<void> userData) = 0;

  // Unloading takes no priority, so a second argument can only be user data.
  virtual void UnloadScene(std::optional<std::string_view> sceneAssetName) = 0;
  virtual void UnloadScene(std::optional<std::string_view> sceneAssetName,
                           std::shared_ptr<void> userData) = 0;
};

}  // namespace stilts
