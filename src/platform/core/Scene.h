// A loaded scene: a tree of nodes under a hidden root, and the physics world
// of those nodes. Scenes are created, started and destroyed by the Runtime.
#pragma once

#include <memory>
#include <string>
#include <string_view>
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

  bool Started() const { return started_; }
  void MarkStarted() { started_ = true; }

  // Called by the runtime before the nodes go, so that components can still
  // reach the physics world in their destruction handlers.
  void ReleaseNodes();

 private:
  std::string name_;
  int buildIndex_;
  bool started_ = false;
  std::unique_ptr<ScenePhysics> physics_;  // declared before root_: outlives nodes
  std::unique_ptr<Node> root_;
};

}  // namespace platform
