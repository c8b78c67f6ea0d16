// A scene node: name, tag, layer, active flag, transform, children and the
// components attached to it. Nodes own their children and their components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/PlacementWatch.h"
#include "platform/math/Math.h"

namespace platform {

class Scene;

class Node : public Object {
 public:
  explicit Node(std::string name = "Node");
  ~Node() override;

  // --- identity
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return *tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return *tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  Scene* GetScene() const { return scene_; }

  // --- activity
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  // --- hierarchy
  Node* Parent() const {
    return parent_ && !parent_->isSceneRoot_ ? parent_ : nullptr;
  }  // nullptr at top level
  Node* RawParent() const { return parent_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Node* GetChild(int index) const;
  int SiblingIndex() const;
  // Descendant by slash-separated path of names ("Coin/Text"); nullptr when absent.
  Node* Find(std::string_view path) const;
  // Moves this node under parent (nullptr: top level of its scene).
  void SetParent(Node* parent, bool keepWorldPlacement = true);
  Node* CreateChild(std::string name);
  // Room for n children, so nodes that gather children during play (a column
  // of cubes, the scene's top level) do not grow their storage then.
  void ReserveChildren(size_t n) { children_.reserve(n); }
  bool IsDescendantOf(const Node* ancestor) const;
  std::string Path() const;  // names from the top-level node down, slash-separated

  // --- transform
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q);
  Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);

  // Read often, changed seldom in comparison: the up-to-date case costs a test.
  Vec3 Position() const {
    if (worldDirty_) UpdateWorld();
    return worldPosition_;
  }
  void SetPosition(Vec3 worldPosition);
  Quat Rotation() const {
    if (worldDirty_) UpdateWorld();
    return worldRotation_;
  }
  void SetRotation(Quat worldRotation);
  // Both at once, as SetRotation then SetPosition would leave them, with one
  // change notice to the subtree instead of two.
  void SetPositionAndRotation(Vec3 worldPosition, Quat worldRotation);
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  Vec3 LossyScale() const {
    if (worldDirty_) UpdateWorld();
    return worldScale_;
  }
  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  // The matrix is made when asked for: most moved nodes are read for their
  // position and rotation only.
  const Mat4& LocalToWorld() const {
    if (worldDirty_) UpdateWorld();
    if (matrixDirty_) RebuildMatrix();
    return localToWorld_;
  }
  Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().TransformPoint(local); }
  Vec3 InverseTransformPoint(Vec3 world) const;
  // Bumped on every change of this node's world placement (also through a parent).
  uint64_t TransformVersion() const { return transformVersion_; }
  // Watchers told of every change of its world placement, first added first
  // told; a watch is on at most one node at a time.
  void AddPlacementWatch(PlacementWatch* watch);
  void RemovePlacementWatch(PlacementWatch* watch);
  // The first watch (NextWatch walks the rest), or nullptr when none watches.
  PlacementWatch* GetPlacementWatch() const { return watch_; }

  // --- components
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c), CallbackMaskOf<T>());
    return raw;
  }
  Component* AddComponentOwned(std::unique_ptr<Component> c, uint32_t callbackMask);
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // First in the subtree, node before children, depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    return FindInChildren<T>(includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  // Same, into a buffer the caller keeps (cleared first), so a frame need not allocate.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    if (!includeInactive && !ActiveInHierarchy()) return;
    CollectInChildren(out, includeInactive);
  }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // Room for n components in all, for a builder that knows how many come.
  void ReserveComponents(size_t n) { components_.reserve(n); }
  Component* ComponentAt(int i) const { return components_[static_cast<size_t>(i)].get(); }

  // Nodes anywhere in the loaded scenes, active ones only, by name.
  static Node* FindAnywhere(std::string_view name);

  // --- used by the host
  // A subtree put off until the node is first activated (Scene::DeferBuild).
  bool HasPendingBuild() const { return pendingBuild_; }
  void SetPendingBuild(bool pending) { pendingBuild_ = pending; }
  void AttachComponent(std::unique_ptr<Component> c, uint32_t callbackMask);
  std::vector<std::unique_ptr<Node>>& ChildrenStorage() { return children_; }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  void SetSceneRecursive(Scene* scene);
  std::unique_ptr<Node> DetachFromParent();
  void AdoptChild(std::unique_ptr<Node> child, int index = -1);
  void SetParentPointer(Node* p) { parent_ = p; }
  bool IsSceneRoot() const { return isSceneRoot_; }
  void MarkSceneRoot() { isSceneRoot_ = true; }

 private:
  template <class T>
  T* FindInChildren(bool includeInactive) const {
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& ch : children_)
      if (includeInactive || ch->activeSelf_)
        if (auto* t = ch->FindInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  // The caller has checked that this node counts (active in the hierarchy, or inactive ones
  // are wanted), so children need only their own flag.
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& ch : children_)
      if (includeInactive || ch->activeSelf_) ch->CollectInChildren(out, includeInactive);
  }
  // What a change did to this node's local values: nothing, the position
  // alone, or the rotation or scale.
  enum Change { kSame, kMoved, kTurned };
  void MarkTransformDirty(Change change = kTurned);
  void MarkStale();  // the whole subtree, without a change notice
  void TellWatches() {
    for (PlacementWatch* w = watch_; w; w = w->next_) w->PlacementChanged(*this);
  }
  // The local rotation that gives this world rotation under the parent.
  Quat LocalRotationFor(Quat worldRotation);
  template <Change kChange>
  void MarkDirtyWalk();
  // Only called when worldDirty_ is set.
  void UpdateWorld() const;
  void RebuildMatrix() const;

  std::string name_;
  // A game has a handful of tags and a long track thousands of nodes: each
  // tag is kept once (never freed) and the nodes point at it.
  const std::string* tag_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool isSceneRoot_ = false;
  bool pendingBuild_ = false;
  Scene* scene_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;

  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  mutable bool worldDirty_ = true;
  mutable bool matrixDirty_ = true;
  // worldRotation_ and worldScale_ (and with them all but the last column of
  // the matrix) need working out again at the next update.
  mutable bool basisStale_ = true;
  mutable bool matrixBasisStale_ = true;
  mutable Mat4 localToWorld_;
  mutable Vec3 worldPosition_{};
  mutable Quat worldRotation_{};
  mutable Vec3 worldScale_{1, 1, 1};
  struct RotationMemo {
    Quat parent, world, local;
    bool valid = false;
  };
  RotationMemo rotationMemo_;  // SetRotation's last inputs and result
  uint64_t transformVersion_ = 1;
  PlacementWatch* watch_ = nullptr;
};

}  // namespace platform
