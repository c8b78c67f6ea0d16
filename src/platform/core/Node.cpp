/*
 * Maintains the node tree and works out world placements only when they are read. Setters store
 * local values, then mark the subtree dirty, raise its versions and tell its watches. A read
 * brings the dirty ancestors up to date first, then the node, and the matrix waits until something
 * needs it. Marking reaches the whole subtree, so a clean node has clean ancestors and an update
 * can stop at the first clean parent. Changes of activity in a started scene are passed on to the
 * Runtime.
 */
#include "platform/core/Node.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/math/SameBits.h"

namespace platform {

namespace {

std::mutex& TagsLock() {
  static std::mutex m;
  return m;
}

// Node-based, so a kept tag never moves.
std::unordered_set<std::string>& Tags() {
  static std::unordered_set<std::string> tags;
  return tags;
}

// Insertion gives back the element already there for a known tag, so equal tags share one address.
// The lock covers only the set: a kept string is never changed, so reading through the pointer
// needs none.
const std::string* KeptTag(std::string tag) {
  std::lock_guard<std::mutex> lock(TagsLock());
  return &*Tags().insert(std::move(tag)).first;
}

const std::string* Untagged() {
  static const std::string* const untagged = KeptTag("Untagged");
  return untagged;
}

}  // namespace

Node::Node(std::string name) : name_(std::move(name)), tag_(Untagged()) {}

void Node::SetTag(std::string tag) {
  if (*tag_ != tag) tag_ = KeptTag(std::move(tag));
}

Node::~Node() {
  if (pendingBuild_ && scene_) scene_->ForgetPendingBuild(this);
  // Children first, then our own components, so that nothing sees a half-gone parent.
  children_.clear();
  components_.clear();
}

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return true;
}

// The effective state is taken before the flag changes, because it can't be recovered afterwards.
// Under an inactive parent it is false both before and after.
void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = ActiveInHierarchy();
  activeSelf_ = active;
  if (scene_ && scene_->Started() && Runtime::Exists())
    Runtime::Current().OnActiveChanged(this, was);
}

Node* Node::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

// Gives 0 for a node without a parent, and -1 when the parent's list does not hold this node, as
// SetParentPointer sets the pointer alone.
int Node::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return -1;
}

// An empty path gives this node, and empty parts are skipped, so "Coin//Text" equals "Coin/Text".
// The first child with a matching name is taken without going back: if only a second "Coin" has a
// "Text", the result is nullptr. Inactive nodes are found too.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (const auto& ch : cur->children_)
      if (ch->Name() == part) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Node*>(cur);
}

// Ownership passes to the caller, and dropping the result destroys the subtree. The scene pointer
// is left set.
std::unique_ptr<Node> Node::DetachFromParent() {
  if (!parent_) return nullptr;
  auto& sib = parent_->children_;
  for (auto it = sib.begin(); it != sib.end(); ++it)
    if (it->get() == this) {
      // Moved out before the erase, which would otherwise destroy this node.
      std::unique_ptr<Node> self = std::move(*it);
      sib.erase(it);
      parent_ = nullptr;
      return self;
    }
  return nullptr;
}

// An index below 0 or past the end appends. No watch is told here; SetParent does that once the
// local values are final.
void Node::AdoptChild(std::unique_ptr<Node> child, int index) {
  child->parent_ = this;
  // Placements below are worked out again under the new parent when next read.
  child->MarkStale();
  child->SetSceneRecursive(scene_);
  if (index < 0 || index > ChildCount())
    children_.push_back(std::move(child));
  else
    children_.insert(children_.begin() + index, std::move(child));
}

void Node::SetParent(Node* parent, bool keepWorld) {
  Node* target = parent;
  if (!target) {
    if (!scene_) return;
    target = scene_->Root();
  }
  // Moving a node under itself or a descendant would make a ring cut off from the tree.
  if (target == parent_ || target == this || target->IsDescendantOf(this)) return;
  bool wasActive = ActiveInHierarchy();
  // Read while the old parent is still linked, since the world placement depends on it.
  Vec3 wp = Position();
  Quat wr = Rotation();
  Vec3 ws = LossyScale();
  std::unique_ptr<Node> self = DetachFromParent();
  if (!self) return;
  target->AdoptChild(std::move(self));
  if (scene_) scene_->MarkDrawOrderChanged();
  if (keepWorld) {
    Quat pr = target->Rotation();
    Vec3 ps = target->LossyScale();
    localRotation_ = (pr.Inverse() * wr).Normalized();
    localPosition_ = target->InverseTransformPoint(wp);
    // World scale 3 under a parent scale of 2 gives 1.5; under a parent scale of about 0 the world
    // value is kept instead of dividing.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  // Comes after the local values are set, so a watch that reads the placement gets the final one.
  MarkTransformDirty();
  if (scene_ && scene_->Started() && Runtime::Exists() && wasActive != ActiveInHierarchy())
    Runtime::Current().OnActiveChanged(this, wasActive);
}

Node* Node::CreateChild(std::string name) {
  auto n = std::make_unique<Node>(std::move(name));
  Node* raw = n.get();
  AdoptChild(std::move(n));
  return raw;
}

bool Node::IsDescendantOf(const Node* ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

// Collected from the node upwards, then joined in reverse. The scene root is left out, so its own
// path is empty.
std::string Node::Path() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n && !n->isSceneRoot_; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->Name();
  }
  return out;
}

void Node::SetSceneRecursive(Scene* scene) {
  // Drawn components follow their node into the other scene's lists.
  if (scene_ != scene)
    for (auto& c : components_)
      if (Scene* was = c->Host().drawScene) {
        // Read before the removal, so the component enters the list of the same number in the new
        // scene.
        auto list = static_cast<Scene::DrawList>(c->Host().drawList);
        was->RemoveDrawable(c.get());
        if (scene) scene->AddDrawable(list, c.get());
      }
  scene_ = scene;
  for (auto& ch : children_) ch->SetSceneRecursive(scene);
}

// --- transform

namespace {

// Sets a local value; true when it differs, to the bit, from the one before.
// A value set again as it was (a heading held along a straight, a node held
// in place) leaves the world placements below as they are.
template <class T>
bool Assign(T& field, const T& value) {
  const bool changed = !SameBits(field, value);
  field = value;
  return changed;
}

}  // namespace

// Flags are only set here, not cleared, so a turn followed by a move before any read still gets
// its rotation worked out. They are set before the watches are told. The leaf branch repeats these
// steps and must stay in line with them.
template <Node::Change kChange>
void Node::MarkDirtyWalk() {
  // kSame: the placements stay as they were, only the versions and watches hear of it.
  if constexpr (kChange != kSame) worldDirty_ = true;
  if constexpr (kChange == kTurned) basisStale_ = true;
  ++transformVersion_;
  if (watch_) TellWatches();
  // Most children are leaves (the cubes of a column, the ends of a limb):
  // they are marked here, without a call each; the order stays depth first.
  for (const auto& c : children_) {
    Node* ch = c.get();
    if (!ch->children_.empty()) {
      ch->MarkDirtyWalk<kChange>();
      continue;
    }
    if constexpr (kChange != kSame) ch->worldDirty_ = true;
    if constexpr (kChange == kTurned) ch->basisStale_ = true;
    ++ch->transformVersion_;
    if (ch->watch_) ch->TellWatches();
  }
}

void Node::MarkTransformDirty(Change change) {
  if (change == kTurned)
    MarkDirtyWalk<kTurned>();
  else if (change == kMoved)
    MarkDirtyWalk<kMoved>();
  else
    MarkDirtyWalk<kSame>();
}

void Node::MarkStale() {
  worldDirty_ = true;
  basisStale_ = true;
  for (const auto& c : children_) c->MarkStale();
}

// World scale is the product of the scales axis by axis. The parent's matrix is brought up to date
// too, as the position goes through it.
void Node::UpdateWorld() const {
  if (parent_) {
    const Node& p = *parent_;
    if (p.worldDirty_) p.UpdateWorld();
    // A move leaves the rotations and scales below it as they were.
    if (basisStale_) {
      worldRotation_ = (p.worldRotation_ * localRotation_).Normalized();
      worldScale_ = Vec3::Scale(p.worldScale_, localScale_);
    }
    if (p.matrixDirty_) p.RebuildMatrix();
    worldPosition_ = p.localToWorld_.TransformPoint(localPosition_);
  } else {
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
    worldPosition_ = localPosition_;
  }
  // The need for a new basis is handed on to the matrix, which may be built much later. After a
  // turn, a read, a move and another read, RebuildMatrix still does the full work.
  if (basisStale_) {
    basisStale_ = false;
    matrixBasisStale_ = true;
  }
  matrixDirty_ = true;
  worldDirty_ = false;
}

void Node::RebuildMatrix() const {
  if (matrixBasisStale_) {
    localToWorld_ = Mat4::TRS(worldPosition_, worldRotation_, worldScale_);
    matrixBasisStale_ = false;
  } else {
    // The rest of the matrix depends on the rotation and scale alone.
    localToWorld_.m[12] = worldPosition_.x;
    localToWorld_.m[13] = worldPosition_.y;
    localToWorld_.m[14] = worldPosition_.z;
  }
  matrixDirty_ = false;
}

void Node::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkTransformDirty(kMoved);
}

// Normalized before the comparison, so it is compared in the form it is stored in. An unchanged
// value still raises the version and tells the watches.
void Node::SetLocalRotation(Quat q) {
  MarkTransformDirty(Assign(localRotation_, q.Normalized()) ? kTurned : kSame);
}

void Node::SetLocalScale(Vec3 s) {
  MarkTransformDirty(Assign(localScale_, s) ? kTurned : kSame);
}

void Node::SetPosition(Vec3 wp) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
  MarkTransformDirty(kMoved);
}

void Node::SetRotation(Quat wr) {
  MarkTransformDirty(Assign(localRotation_, LocalRotationFor(wr)) ? kTurned : kSame);
}

// The memo is keyed by both rotations, so it needs no clearing when the node changes parent.
Quat Node::LocalRotationFor(Quat wr) {
  if (!parent_) return wr.Normalized();
  const Quat pr = parent_->Rotation();
  // The same world rotation under the same parent rotation (a heading held,
  // frame after frame) gives the same local one: it is kept from last time.
  if (!rotationMemo_.valid || !SameBits(rotationMemo_.parent, pr) ||
      !SameBits(rotationMemo_.world, wr))
    rotationMemo_ = {pr, wr, (pr.Inverse() * wr).Normalized(), true};
  return rotationMemo_.local;
}

// Either order would do, since both conversions depend on the parent alone. A turn outranks a move
// because its marking covers the position as well.
void Node::SetPositionAndRotation(Vec3 wp, Quat wr) {
  const bool turned = Assign(localRotation_, LocalRotationFor(wr));
  const bool moved = Assign(localPosition_, parent_ ? parent_->InverseTransformPoint(wp) : wp);
  MarkTransformDirty(turned ? kTurned : (moved ? kMoved : kSame));
}

// The list runs through the watches' own next_ links, which is why a watch can be on one node
// only. Adding one already here changes nothing.
void Node::AddPlacementWatch(PlacementWatch* watch) {
  PlacementWatch** at = &watch_;
  while (*at) {
    if (*at == watch) return;
    at = &(*at)->next_;
  }
  watch->next_ = nullptr;
  *at = watch;
}

void Node::RemovePlacementWatch(PlacementWatch* watch) {
  for (PlacementWatch** at = &watch_; *at; at = &(*at)->next_)
    if (*at == watch) {
      *at = watch->next_;
      watch->next_ = nullptr;
      return;
    }
}

// Undoes position, rotation and scale in that order. With this node at (10, 0, 0), unrotated and
// scaled by 2, world (14, 0, 0) gives (2, 0, 0). An axis scaled to about 0 is left undivided.
Vec3 Node::InverseTransformPoint(Vec3 world) const {
  if (worldDirty_) UpdateWorld();
  Vec3 d = worldRotation_.Inverse() * (world - worldPosition_);
  auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
  return {div(d.x, worldScale_.x), div(d.y, worldScale_.y), div(d.z, worldScale_.z)};
}

// --- components

void Node::AttachComponent(std::unique_ptr<Component> c, uint32_t mask) {
  Component* raw = c.get();
  raw->SetNode(this);
  raw->Host().callbacks = mask;
  components_.push_back(std::move(c));
  // Told last, when the component already has its node, its callback mask and its place in the
  // list.
  if (Runtime::Exists()) Runtime::Current().OnComponentAttached(raw);
}

Component* Node::AddComponentOwned(std::unique_ptr<Component> c, uint32_t mask) {
  Component* raw = c.get();
  AttachComponent(std::move(c), mask);
  return raw;
}

Node* Node::FindAnywhere(std::string_view name) {
  return Runtime::Exists() ? Runtime::Current().FindAnywhere(name) : nullptr;
}

}  // namespace platform
