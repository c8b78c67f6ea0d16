// Told when a node's world placement changes (its own move or a parent's), so
// that a system mirroring nodes (the physics world) visits only what moved.
#pragma once

namespace platform {

class Node;

class PlacementWatch {
 public:
  virtual void PlacementChanged(Node& node) = 0;

 protected:
  ~PlacementWatch() = default;
};

}  // namespace platform
