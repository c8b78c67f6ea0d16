/*
 * Drives the loaded scenes, their components' callbacks and their coroutines through one frame
 * after another. Activate runs creation and enabling at once and queues the start; until
 * FlushStarts has run that, the passes over the callback lists skip the component. Handlers may
 * disable, stop or destroy things in mid-pass, so within a frame this nulls a list slot, marks a
 * routine dead or queues a node. EndOfFrame then frees and compacts, and last performs a requested
 * load.
 */
#include "platform/core/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Error.h"
#include "platform/services/Log.h"
#include "platform/services/Time.h"

#ifndef STILTS_CONTENT_DIR
#define STILTS_CONTENT_DIR "content"
#endif

namespace platform {

namespace {
constexpr int kListCount = 5;
// Position i means the same callback kind here, in ListIndex, in lists_ and in a component's
// listSlot, and kListCount must match the size of lists_.
constexpr uint32_t kListBits[kListCount] = {kCbUpdate, kCbFixedUpdate, kCbLateUpdate, kCbAnimate,
                                            kCbAnimateIK};
enum ListIndex { kUpdate, kFixed, kLate, kAnimate, kIK };
}  // namespace

// Held by pointer, so a reference to a slot outlives a growth of routines_ while its routine runs.
// Dead with a handle means waiting for CollectFinishedRoutines; without one it holds no coroutine.
struct Runtime::RoutineSlot {
  Routine::Handle handle{};
  Ref<Component> owner;
  const Component* ownerRaw = nullptr;
  uint32_t generation = 0;
  bool running = false;
  bool dead = true;
};

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
  if (current_) throw Error("only one Runtime may exist at a time");
  contentDir_ = options_.contentDir;
  if (contentDir_.empty()) {
    const char* env = std::getenv("STILTS_CONTENT_DIR");
    contentDir_ =
        env && *env ? std::filesystem::path(env) : std::filesystem::path(STILTS_CONTENT_DIR);
  }
  // Read before this runtime is the current one: a damaged list leaves none behind.
  const std::filesystem::path buildFile = contentDir_ / "build.json";
  const ContentFile::Parsed build = ContentFile::ReadJson(buildFile, BoundedFile::kSettingsLimit);
  // A missing file is allowed and leaves the build list empty, so BuildIndexOf gives -1.
  if (build.file->status != BoundedFile::Status::Missing) {
    const std::shared_ptr<const nlohmann::json> j = build.JsonOrThrow(buildFile.string());
    try {
      for (const auto& s : j->at("scenes")) buildList_.push_back(s.get<std::string>());
    } catch (const std::exception& e) {
      throw Error(buildFile.string() + ": " + e.what());
    }
  }
  current_ = this;
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  // No StartScene comes for this scene; marked as started, it has components activated as they are
  // attached to active nodes.
  persistent_->MarkStarted();
  routines_.push_back(std::make_unique<RoutineSlot>());  // index 0 is never used
  activating_.reserve(64);
}

Runtime::~Runtime() {
  // current_ is cleared last, so the handlers run here can still reach Runtime::Current().
  if (active_) DestroyScene(std::move(active_));
  DestroyScene(std::move(persistent_));
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  current_ = nullptr;
}

void Runtime::NoRuntime() {
  throw Error("no Runtime");
}

void Runtime::SetScreenSize(int w, int h) {
  options_.screenWidth = w;
  options_.screenHeight = h;
}

// --- scenes

Scene& Runtime::CreateScene(std::string name, int buildIndex) {
  if (buildIndex < 0) buildIndex = BuildIndexOf(name);
  if (active_) DestroyScene(std::move(active_));
  active_ = std::make_unique<Scene>(std::move(name), buildIndex);
  return *active_;
}

static void CollectPreorder(Node* n, std::vector<Node*>& out) {
  out.push_back(n);
  for (int i = 0; i < n->ChildCount(); ++i) CollectPreorder(n->GetChild(i), out);
}

void Runtime::StartScene(Scene& scene) {
  if (scene.Started()) return;
  // Set before any handler runs: what an Awake adds is not in the lists taken below and is
  // activated through OnComponentAttached, which asks for a started scene.
  scene.MarkStarted();
  std::vector<Node*> nodes;
  for (Node* top : scene.TopLevelNodes()) CollectPreorder(top, nodes);
  std::vector<Ref<Component>> comps;
  // Room in the callback lists for every component of the scene, so activating
  // a panel later during play does not grow them.
  size_t wanted[kListCount] = {};
  // Inactive nodes count too: with 3 active and 2 inactive components that have Update, that list
  // gets room for 5 more.
  for (Node* n : nodes)
    for (const auto& c : n->Components())
      for (int i = 0; i < kListCount; ++i)
        if (c->Host().callbacks & kListBits[i]) ++wanted[i];
  for (int i = 0; i < kListCount; ++i) lists_[i].items.reserve(lists_[i].items.size() + wanted[i]);
  // Objects let go during play (cubes shed by a column) land on the top level.
  scene.Root()->ReserveChildren(scene.Root()->ChildCount() + 256);
  for (Node* n : nodes)
    if (n->ActiveInHierarchy())
      for (const auto& c : n->Components()) comps.emplace_back(c.get());
  for (auto& r : comps)
    if (Component* c = r.Get()) Activate(c);
}

// Moves the whole tree the node belongs to, so keeping a child also keeps its ancestors and
// siblings.
void Runtime::DontDestroyOnLoad(Node* node) {
  if (!node) return;
  while (node->Parent()) node = node->Parent();
  if (node->GetScene() == persistent_.get()) return;
  std::unique_ptr<Node> owned = node->DetachFromParent();
  if (owned) persistent_->Root()->AdoptChild(std::move(owned));
}

int Runtime::BuildIndexOf(const std::string& name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == name) return static_cast<int>(i);
  return -1;
}

void Runtime::RegisterSceneBuilder(const std::string& name, SceneBuilder builder) {
  builders_[name] = std::move(builder);
}

void Runtime::RequestLoad(const std::string& name) {
  pendingLoad_ = name;
}
void Runtime::RequestLoad(int buildIndex) {
  pendingLoad_ = buildIndex;
}

// The scene is filled before it is started or made active, so attaching components activates none
// yet, and a throw drops it without touching the running scene.
std::unique_ptr<Scene> Runtime::BuildScene(const std::string& name) {
  auto scene = std::make_unique<Scene>(name, BuildIndexOf(name));
  auto it = builders_.find(name);
  if (it != builders_.end()) {
    it->second(*scene);
  } else {
    const std::filesystem::path file = contentDir_ / "scenes" / (name + ".json");
    if (!hooks_.readScene) throw Error(file.string() + ": no scene reader");
    hooks_.readScene(file, *scene);
  }
  return scene;
}

void Runtime::LoadSceneNow(const std::string& name) {
  std::unique_ptr<Scene> next = BuildScene(name);  // throws before anything changes
  if (active_) DestroyScene(std::move(active_));
  active_ = std::move(next);
  ++sceneLoads_;
  lastLoadError_.clear();
  StartScene(*active_);
}

void Runtime::PerformLoad(const std::string& name) {
  try {
    LoadSceneNow(name);
  } catch (const std::exception& e) {
    lastLoadError_ = e.what();
    Log::Error(std::string("Scene load failed: ") + e.what());
    return;
  }
  // The picture drawn before the next frame shows the new scene started (its
  // camera placed, its labels written), not as it came from the file.
  FlushStarts();
}

// The node lives on until EndOfFrame. A Ref is queued, so a node queued twice, or freed with its
// parent first, reads as null at its turn and is skipped.
void Runtime::Destroy(Node* node) {
  if (node) destroyQueue_.emplace_back(node);
}

// Two passes, so that OnDisable has run across the whole scene before the first OnDestroy. The
// nodes are then freed while the Scene object still exists.
void Runtime::DestroyScene(std::unique_ptr<Scene> scene) {
  if (!scene) return;
  for (Node* top : scene->TopLevelNodes()) DeactivateSubtree(top);
  for (Node* top : scene->TopLevelNodes()) DestroySubtreeNow(top);
  scene->ReleaseNodes();
  scene.reset();
  CompactLists();
}

void Runtime::DestroySubtreeNow(Node* n) {
  // Destruction handlers run while the whole subtree still exists.
  std::vector<Node*> nodes;
  CollectPreorder(n, nodes);
  for (Node* x : nodes) {
    for (const auto& c : x->Components()) {
      Component* comp = c.get();
      if (comp->Host().destroyed) continue;
      if (comp->Host().enabledCalled) Deactivate(comp);
      // Set before OnDestroy, so that Activate refuses the component if a handler tries to enable
      // it again.
      comp->Host().destroyed = true;
      StopRoutinesOf(comp);
      if (comp->Host().awoken) comp->OnDestroy();
    }
  }
}

// --- lifecycle

void Runtime::OnComponentAttached(Component* c) {
  Node* n = c->GetNode();
  Scene* s = n->GetScene();
  if (s && s->Started() && n->ActiveInHierarchy()) Activate(c);
}

void Runtime::Activate(Component* c) {
  Component::HostState& h = c->Host();
  if (h.destroyed) return;
  Ref<Component> ref(c);
  if (!h.awoken) {
    // Each flag is set before its handler, so a handler that leads back into Activate is not run
    // twice.
    h.awoken = true;
    c->Awake();
    if (!ref || !c->GetNode()->ActiveInHierarchy()) return;
  }
  if (!h.enabledCalled && c->Enabled()) {
    h.enabledCalled = true;
    AddToLists(c);
    c->OnEnable();
  }
  if (h.started || !h.enabledCalled) return;
  // Nothing to call and no per-frame list that waits for it (a box, a
  // collider, a body: most of a long track): started at once, not queued.
  if (!(h.callbacks &
        (kCbStart | kCbUpdate | kCbFixedUpdate | kCbLateUpdate | kCbAnimate | kCbAnimateIK))) {
    h.started = true;
    return;
  }
  // Enabled, disabled and enabled again before the next flush, a component is queued twice;
  // FlushStarts sees started at the second entry and calls Start once.
  pendingStarts_.push_back(ref);
}

// The flag is cleared first, so an OnDisable that leads back here returns at once. Routines are
// not stopped: that happens when the node goes inactive or is destroyed.
void Runtime::Deactivate(Component* c) {
  Component::HostState& h = c->Host();
  if (!h.enabledCalled) return;
  h.enabledCalled = false;
  RemoveFromLists(c);
  c->OnDisable();
}

void Runtime::ActivateSubtree(Node* n) {
  if (!n->ActiveSelf()) return;
  // In a started scene the children a pending build makes are activated as
  // their components are attached; walking them again (a whole track) finds
  // nothing to do.
  const int before = n->ChildCount();
  bool builtActive = false;
  if (n->HasPendingBuild() && n->GetScene()) {
    n->GetScene()->RunPendingBuild(n);
    builtActive = n->GetScene()->Started();
  }
  // With 2 children before the build and 40 after it, a started scene walks the first 2, an
  // unstarted one all 40. This relies on builds appending their children.
  const int walked = builtActive ? before : n->ChildCount();
  // A stack shared by nested activations (a handler may activate another subtree):
  // each call works on its own part above `base`, read by index as the storage may move.
  const size_t base = activating_.size();
  for (const auto& c : n->Components()) activating_.emplace_back(c.get());
  const size_t top = activating_.size();
  // An outer call with 3 entries has base 0 and top 3; a nested one starts at base 3 and cuts back
  // to 3. The node is asked each time, as a handler may switch it off.
  for (size_t k = base; k < top; ++k)
    if (Component* c = activating_[k].Get())
      if (n->ActiveInHierarchy()) Activate(c);
  activating_.resize(base);
  for (int i = 0; i < std::min(walked, n->ChildCount()); ++i) ActivateSubtree(n->GetChild(i));
}

void Runtime::DeactivateSubtree(Node* n) {
  for (const auto& c : n->Components()) {
    Component* comp = c.get();
    if (comp->Host().enabledCalled) Deactivate(comp);
    StopRoutinesOf(comp);
  }
  for (int i = 0; i < n->ChildCount(); ++i) DeactivateSubtree(n->GetChild(i));
}

void Runtime::OnActiveChanged(Node* node, bool wasActive) {
  bool now = node->ActiveInHierarchy();
  if (now == wasActive) return;
  if (now)
    ActivateSubtree(node);
  else
    DeactivateSubtree(node);
}

void Runtime::OnEnabledChanged(Component* c) {
  if (!c->GetNode()->ActiveInHierarchy()) return;
  if (c->Enabled())
    Activate(c);
  else
    Deactivate(c);
}

void Runtime::FlushStarts() {
  // The size is read each turn, so a component enabled by a Start is started in this same flush.
  // One disabled before its turn is dropped until its next Activate.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    Component* c = pendingStarts_[i].Get();
    if (!c || c->Host().started || !c->Host().enabledCalled) continue;
    c->Host().started = true;
    c->Start();
  }
  pendingStarts_.clear();
}

void Runtime::AddToLists(Component* c) {
  for (int i = 0; i < kListCount; ++i) {
    if (!(c->Host().callbacks & kListBits[i])) continue;
    c->Host().listSlot[i] = static_cast<int>(lists_[i].items.size());
    lists_[i].items.push_back(c);
  }
}

void Runtime::RemoveFromLists(Component* c) {
  for (int i = 0; i < kListCount; ++i) {
    int slot = c->Host().listSlot[i];
    if (slot < 0) continue;
    // Nulled, not erased: a pass may be running over this list, and closing the gap would slide
    // the next component under its index and cost it a call.
    lists_[i].items[static_cast<size_t>(slot)] = nullptr;
    lists_[i].dirty = true;
    c->Host().listSlot[i] = -1;
  }
}

// Closes the gaps and keeps the call order. From [A, null, C], C moves to index 1 and its listSlot
// from 2 to 1; left at 2, a later removal would write past the end.
void Runtime::CompactLists() {
  for (int i = 0; i < kListCount; ++i) {
    CallbackList& l = lists_[i];
    if (!l.dirty) continue;
    size_t w = 0;
    for (size_t r = 0; r < l.items.size(); ++r) {
      if (!l.items[r]) continue;
      l.items[w] = l.items[r];
      l.items[w]->Host().listSlot[i] = static_cast<int>(w);
      ++w;
    }
    l.items.resize(w);
    l.dirty = false;
  }
}

template <class F>
void Runtime::ForEachIn(int list, F&& f) {
  // Components enabled during the pass are appended; they wait for their start.
  for (size_t i = 0; i < lists_[list].items.size(); ++i) {
    Component* c = lists_[list].items[i];
    if (c && c->Host().started) f(c);
  }
}

// --- routines

RoutineId Runtime::StartRoutine(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint32_t index;
  if (!freeRoutineSlots_.empty()) {
    index = freeRoutineSlots_.back();
    freeRoutineSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(routines_.size());
    routines_.push_back(std::make_unique<RoutineSlot>());
  }
  RoutineSlot& s = *routines_[index];
  s.handle = h;
  s.owner = Ref<Component>(owner);
  s.ownerRaw = owner;
  // A new number per start keeps old ids off a reused slot: id {3, 7} no longer matches once slot
  // 3 holds generation 8.
  s.generation = routineGeneration_++;
  s.dead = false;
  RoutineId id{index, s.generation};
  // Runs at once up to its first wait.
  s.running = true;
  // While running is set, CollectFinishedRoutines passes this slot over; otherwise a routine
  // stopping itself outside a frame would be destroyed while executing.
  h.resume();
  s.running = false;
  if (h.done()) s.dead = true;
  if (!inFrame_) CollectFinishedRoutines();
  return id;
}

void Runtime::StopRoutine(RoutineId id) {
  if (id.index == 0 || id.index >= routines_.size()) return;
  RoutineSlot& s = *routines_[id.index];
  if (s.generation == id.generation) s.dead = true;
  if (!inFrame_) CollectFinishedRoutines();
}

void Runtime::StopRoutinesOf(const Component* owner) {
  for (auto& s : routines_)
    if (!s->dead && s->ownerRaw == owner) s->dead = true;
  if (!inFrame_) CollectFinishedRoutines();
}

void Runtime::ResumeRoutines(RoutineWait kind) {
  double now = Time::GameTime();
  // Slots appended during the pass lie beyond n and wait for a later one.
  size_t n = routines_.size();
  for (size_t i = 1; i < n; ++i) {
    RoutineSlot& s = *routines_[i];
    if (s.dead || s.running || !s.handle) continue;
    auto& p = s.handle.promise();
    bool due = false;
    // The pass after Update serves two waits: NextFrame is due at once, Seconds by time, so a
    // resumeAt of 5.0 is not due at 4.98 but is at 5.01.
    if (kind == RoutineWait::Seconds)
      due =
          (p.wait == RoutineWait::Seconds && now >= p.resumeAt) || p.wait == RoutineWait::NextFrame;
    else
      due = p.wait == kind;
    if (!due) continue;
    if (!s.owner) {
      s.dead = true;
      continue;
    }
    // Cleared before resuming, because the next co_await writes its new wait during resume();
    // clearing afterwards would lose it.
    p.wait = RoutineWait::None;
    s.running = true;
    s.handle.resume();
    s.running = false;
    if (s.handle.done()) s.dead = true;
  }
}

void Runtime::CollectFinishedRoutines() {
  for (size_t i = 1; i < routines_.size(); ++i) {
    RoutineSlot& s = *routines_[i];
    // A slot without a handle was collected before; skipping it keeps its index from entering the
    // free list twice.
    if (!s.dead || !s.handle || s.running) continue;
    s.handle.destroy();
    s.handle = {};
    s.ownerRaw = nullptr;
    s.owner.Reset();
    freeRoutineSlots_.push_back(static_cast<uint32_t>(i));
  }
}

// --- frame

void Runtime::SetInput(const FrameInput& input) {
  input_ = input;
}

bool Runtime::ComputePointerOverUI(const FrameInput& in) const {
  return hooks_.pointerOverUI && hooks_.pointerOverUI(in.pointer);
}

void Runtime::StepPhysics(float dt) {
  if (active_ && active_->Physics()) active_->Physics()->Step(dt);
  if (persistent_->Physics()) persistent_->Physics()->Step(dt);
}

void Runtime::DispatchContacts() {
  if (active_ && active_->Physics()) active_->Physics()->DispatchContacts();
  if (persistent_->Physics()) persistent_->Physics()->DispatchContacts();
}

void Runtime::Frame(float realDelta) {
  inFrame_ = true;
  Time::State& t = Time::Mutable();
  if (realDelta < 0) realDelta = 0;
  // By default a 0.25 s hitch counts as 0.1 s, for unscaled time too, so the game falls behind
  // instead of jumping.
  if (realDelta > options_.maxFrameDelta) realDelta = options_.maxFrameDelta;
  Input::Set(input_, ComputePointerOverUI(input_));
  Input::SetScreenWidth(static_cast<float>(options_.screenWidth));
  if (hooks_.pointer) hooks_.pointer(input_);

  FlushStarts();

  float scaled = realDelta * t.timeScale;
  t.unscaledDeltaTime = realDelta;
  t.deltaTime = scaled;
  t.unscaledTime += realDelta;

  // Fixed steps, on scaled time.
  fixedAccumulator_ += scaled;
  int steps = 0;
  const double fixedDt = Time::kFixedDeltaTime;
  // Starting from zero, 0.05 s scaled runs 2 steps and carries 0.01 s over. The 1e-7 accepts a sum
  // that rounding left just short of a step; the tiny negative rest is then set to 0.
  while (fixedAccumulator_ >= fixedDt - 1e-7 && steps < options_.maxFixedStepsPerFrame) {
    fixedAccumulator_ -= fixedDt;
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    ++steps;
    ++t.fixedStepCount;
    t.inFixedStep = true;
    ForEachIn(kFixed, [](Component* c) { c->FixedUpdate(); });
    StepPhysics(Time::kFixedDeltaTime);
    DispatchContacts();
    ResumeRoutines(RoutineWait::FixedUpdate);
    t.inFixedStep = false;
    FlushStarts();
  }
  // At the step limit a larger backlog is dropped: from 0.2 s, the default 8 steps use 0.16 s and
  // the other 0.04 s is discarded, so it cannot pile up.
  if (steps == options_.maxFixedStepsPerFrame && fixedAccumulator_ > fixedDt) fixedAccumulator_ = 0;

  t.gameTime += scaled;
  ForEachIn(kUpdate, [](Component* c) { c->Update(); });
  ResumeRoutines(RoutineWait::Seconds);
  if (hooks_.advanceTweens) hooks_.advanceTweens(scaled);
  ForEachIn(kAnimate, [](Component* c) { c->OnAnimatorUpdate(); });
  ForEachIn(kIK, [](Component* c) { c->OnAnimatorIK(); });
  // Components enabled since the last flush start here and so get their first LateUpdate in this
  // same frame.
  FlushStarts();
  ForEachIn(kLate, [](Component* c) { c->LateUpdate(); });

  ++t.frameCount;
  inFrame_ = false;
  EndOfFrame();
}

void Runtime::EndOfFrame() {
  if (!destroyQueue_.empty()) {
    // Destruction handlers may queue more for the next frame; both lists keep their storage.
    destroying_.swap(destroyQueue_);
    for (auto& r : destroying_) {
      Node* n = r.Get();
      if (!n) continue;
      DeactivateSubtree(n);
      DestroySubtreeNow(n);
      n->DetachFromParent().reset();
    }
    destroying_.clear();
  }
  CollectFinishedRoutines();
  CompactLists();
  if (pendingLoad_ && !holdLoads_) {
    auto target = *pendingLoad_;
    // Emptied before loading, so that a RequestLoad made by the new scene's own handlers is kept
    // for the next end of frame and a failed load is not repeated.
    pendingLoad_.reset();
    std::string name;
    if (auto* idx = std::get_if<int>(&target)) {
      if (*idx < 0 || *idx >= static_cast<int>(buildList_.size())) {
        Log::Error("Scene with build index " + std::to_string(*idx) + " is not in the build list");
        return;
      }
      name = buildList_[static_cast<size_t>(*idx)];
    } else {
      name = std::get<std::string>(target);
    }
    PerformLoad(name);
  }
}

Node* Runtime::FindAnywhere(std::string_view name) const {
  if (active_)
    if (Node* n = active_->FindByName(name)) return n;
  return persistent_->FindByName(name);
}

RuntimeStats Runtime::Stats() const {
  RuntimeStats s;
  auto count = [&](const Scene* sc) {
    if (!sc) return;
    std::vector<Node*> nodes;
    for (Node* top : sc->TopLevelNodes()) CollectPreorder(top, nodes);
    s.nodes += nodes.size();
    for (Node* n : nodes) s.components += n->Components().size();
    if (sc->Physics()) s.bodies += sc->Physics()->BodyCount();
  };
  count(active_.get());
  count(persistent_.get());
  for (size_t i = 1; i < routines_.size(); ++i)
    if (!routines_[i]->dead) ++s.routines;
  s.tweens = hooks_.liveTweens ? hooks_.liveTweens() : 0;
  s.objects = ObjectTable::LiveCount();
  return s;
}

}  // namespace platform
