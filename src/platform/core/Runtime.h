// The host's runtime: loaded scenes, the lifecycle of their components, and
// one frame of the game in a fixed order:
//   input; fixed steps of 0.02 s scaled time (each: FixedUpdate, physics step,
//   trigger contacts, routines waiting for the fixed step); Update; routines
//   waiting for the next frame or for seconds; tweens; animation clips; IK;
//   LateUpdate; end of frame (destruction, a requested scene load).
// Drawing is the front end's business, after Frame() returns.
//
// Module core: stands on services and math; reaches the folders above it only
// through RuntimeHooks, never by including them.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/RuntimeHooks.h"
#include "platform/core/Scene.h"
#include "platform/services/Input.h"

namespace platform {

struct RuntimeOptions {
  std::filesystem::path contentDir;  // empty: STILTS_CONTENT_DIR, else the build's content folder
  int screenWidth = 540;
  int screenHeight = 960;
  float maxFrameDelta = 0.1f;  // longer frames are clamped
  int maxFixedStepsPerFrame = 8;
};

struct RuntimeStats {
  size_t nodes = 0;
  size_t components = 0;
  size_t routines = 0;
  size_t tweens = 0;
  size_t bodies = 0;
  size_t objects = 0;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current() {
    if (!current_) NoRuntime();
    return *current_;
  }
  static bool Exists() { return current_ != nullptr; }

  const std::filesystem::path& ContentDir() const { return contentDir_; }
  // The subsystems above core that the frame and scene loads call.
  void SetHooks(RuntimeHooks hooks) { hooks_ = std::move(hooks); }
  int ScreenWidth() const { return options_.screenWidth; }
  int ScreenHeight() const { return options_.screenHeight; }
  void SetScreenSize(int w, int h);

  // --- scenes
  // An empty scene that becomes the active one, replacing the current one at
  // once. Build its nodes, then StartScene() it.
  Scene& CreateScene(std::string name, int buildIndex = -1);
  // Creation and enable of every component, before any start.
  void StartScene(Scene& scene);
  Scene* ActiveScene() const { return active_.get(); }
  Scene& PersistentScene() { return *persistent_; }
  void DontDestroyOnLoad(Node* node);

  // Scene names in build order, from content/build.json.
  const std::vector<std::string>& BuildList() const { return buildList_; }
  void SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
  int BuildIndexOf(const std::string& name) const;

  // A builder makes a scene's nodes in code (tests, generated scenes); scenes
  // without one are read from content/scenes/<name>.json.
  using SceneBuilder = std::function<void(Scene&)>;
  void RegisterSceneBuilder(const std::string& name, SceneBuilder builder);

  // Replaces the active scene at the end of the current frame.
  void RequestLoad(const std::string& name);
  void RequestLoad(int buildIndex);
  // Loads now (outside a frame): throws platform::Error when the scene cannot be built.
  void LoadSceneNow(const std::string& name);
  bool LoadPending() const { return pendingLoad_.has_value(); }
  // While held, a requested load waits instead of taking effect at the end of
  // the frame (a headless run that has its last result ends there, without
  // building the next scene).
  void HoldLoads(bool hold) { holdLoads_ = hold; }
  bool LoadsHeld() const { return holdLoads_; }
  // The error of the last failed load, empty after a good one.
  const std::string& LastLoadError() const { return lastLoadError_; }
  int SceneLoadCount() const { return sceneLoads_; }

  // Destroys the node (with its subtree) at the end of the frame.
  void Destroy(Node* node);

  // --- one frame
  void SetInput(const FrameInput& input);
  void Frame(float realDeltaSeconds);
  // Runs any starts that are due (also called inside Frame).
  void FlushStarts();

  RuntimeStats Stats() const;

  // --- lifecycle, called by Node and Component
  void OnComponentAttached(Component* c);
  void OnActiveChanged(Node* node, bool wasActiveInHierarchy);
  void OnEnabledChanged(Component* c);
  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component* owner);
  Node* FindAnywhere(std::string_view name) const;

 private:
  struct RoutineSlot;
  struct CallbackList {
    std::vector<Component*> items;
    bool dirty = false;
  };

  void Activate(Component* c);
  void Deactivate(Component* c);
  void ActivateSubtree(Node* n);
  void DeactivateSubtree(Node* n);
  void DestroySubtreeNow(Node* n);
  void DestroyScene(std::unique_ptr<Scene> scene);
  void AddToLists(Component* c);
  void RemoveFromLists(Component* c);
  void CompactLists();
  template <class F>
  void ForEachIn(int list, F&& f);
  void ResumeRoutines(RoutineWait kind);
  void CollectFinishedRoutines();
  void StepPhysics(float dt);
  void DispatchContacts();
  void EndOfFrame();
  void PerformLoad(const std::string& name);
  std::unique_ptr<Scene> BuildScene(const std::string& name);
  bool ComputePointerOverUI(const FrameInput& in) const;

  [[noreturn]] static void NoRuntime();
  static inline Runtime* current_ = nullptr;

  RuntimeOptions options_;
  RuntimeHooks hooks_;
  std::filesystem::path contentDir_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::vector<std::string> buildList_;
  std::map<std::string, SceneBuilder> builders_;
  std::optional<std::variant<std::string, int>> pendingLoad_;
  std::string lastLoadError_;
  int sceneLoads_ = 0;
  bool holdLoads_ = false;
  FrameInput input_{};
  CallbackList lists_[5];
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<Node>> destroyQueue_;
  std::vector<Ref<Node>> destroying_;       // the queue being worked through
  std::vector<Ref<Component>> activating_;  // stack of ActivateSubtree calls
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
  std::vector<uint32_t> freeRoutineSlots_;
  uint32_t routineGeneration_ = 1;
  double fixedAccumulator_ = 0;
  bool inFrame_ = false;
};

}  // namespace platform
