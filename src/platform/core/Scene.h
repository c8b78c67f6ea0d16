// A loaded scene: a tree of nodes under a hidden root, and the physics world
// of those nodes. Scenes are created, started and destroyed by the Runtime.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Node.h"

namespace platform {

// What the runtime's fixed step asks of a scene's physics world.
class ScenePhysics {
 public:
  virtual ~ScenePhysics() = default;
  // Pushes node placements to bodies, steps once by dt, writes bodies back.
  virtual void Step(float dt) = 0;
  // Reports the trigger overlaps that began in the last step.
  virtual void DispatchContacts() = 0;
  virtual size_t BodyCount() const = 0;
};

class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  int BuildIndex() const { return buildIndex_; }
  Node* Root() const { return root_.get(); }
  // A new top-level node (or child of parent).
  Node* CreateNode(std::string name, Node* parent = nullptr);
  // Top-level node by path from the top ("Canvas/Coin/Text").
  Node* Find(std::string_view path) const;
  // First node with that name, depth first; active nodes only unless asked.
  Node* FindByName(std::string_view name, bool includeInactive = false) const;
  std::vector<Node*> TopLevelNodes() const;
  size_t NodeCount() const;

  ScenePhysics* Physics() const { return physics_.get(); }
  void SetPhysics(std::unique_ptr<ScenePhysics> p) { physics_ = std::move(p); }

  // Components the front end draws (box meshes, widgets), listed while they
  // are enabled on active nodes, so that drawing a frame walks no tree. The
  // order of a list changes as components come and go; DrawOrderChanged tells
  // whoever needs the tree's order (widgets) to sort again.
  enum DrawList { kMeshes = 0, kWidgets = 1, kDrawListCount = 2 };
  void AddDrawable(DrawList list, Component* c);
  void RemoveDrawable(Component* c);
  const std::vector<Component*>& Drawables(DrawList list) const { return drawables_[list]; }
  bool DrawOrderChanged(DrawList list) const { return orderChanged_[list]; }
  void MarkDrawOrderChanged() { orderChanged_[kWidgets] = orderChanged_[kMeshes] = true; }
  // Changes to the box list for a front end that keeps its own packed copy of
  // it: boxes that joined the list or whose node moved, and boxes that left
  // it (pointers to compare only, never to follow), since it last took them.
  // Nothing is noted until the first take, which the taker answers by reading
  // the whole list; removals come before additions in the same take.
  struct DrawChanges {
    std::vector<Component*> moved;
    std::vector<const Component*> removed;
  };
  // Noted by a box whose node moved (see MeshShape).
  void NoteDrawableMoved(Component* c) {
    if (!drawChangesTaken_ || c->Host().drawMoved) return;
    c->Host().drawMoved = true;
    drawChanges_.moved.push_back(c);
  }
  // Swaps the changes into `out` (cleared first); true when this is the first take.
  bool TakeDrawChanges(DrawChanges& out);
  template <class Less>
  void SortDrawables(DrawList list, Less less) {
    std::vector<Component*>& v = drawables_[list];
    std::sort(v.begin(), v.end(), less);
    for (size_t i = 0; i < v.size(); ++i) v[i]->Host().drawSlot = static_cast<int>(i);
    orderChanged_[list] = false;
  }

  // Builds a node's subtree when the node is first activated instead of now
  // (a level layout that a scene holds but may never show). The runtime runs
  // it just before the node's components are enabled.
  using Build = std::function<void(Node&)>;
  void DeferBuild(Node* node, Build build);
  void RunPendingBuild(Node* node);
  void ForgetPendingBuild(const Node* node) { pendingBuilds_.erase(node); }
  size_t PendingBuildCount() const { return pendingBuilds_.size(); }

  bool Started() const { return started_; }
  void MarkStarted() { started_ = true; }

  // Called by the runtime before the nodes go, so that components can still
  // reach the physics world in their destruction handlers.
  void ReleaseNodes();

 private:
  std::string name_;
  int buildIndex_;
  bool started_ = false;
  std::vector<Component*> drawables_[kDrawListCount];
  bool orderChanged_[kDrawListCount] = {};
  DrawChanges drawChanges_;
  bool drawChangesTaken_ = false;
  std::unordered_map<const Node*, Build> pendingBuilds_;
  std::unique_ptr<ScenePhysics> physics_;  // declared before root_: outlives nodes
  std::unique_ptr<Node> root_;
};

}  // namespace platform
