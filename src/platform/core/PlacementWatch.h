// Told when a node's world placement changes (its own move or a parent's), so
// that a system mirroring nodes (the physics world, the drawn boxes) visits
// only what moved. A node may carry several, one per such system.
#pragma once

namespace platform {

class Node;

class PlacementWatch {
 public:
  virtual void PlacementChanged(Node& node) = 0;
  // The next watch on the same node (Node keeps them in a chain).
  PlacementWatch* NextWatch() const { return next_; }
  // Whose watch this is, so that a system finds its own among a node's.
  const void* Owner() const { return owner_; }

 protected:
  explicit PlacementWatch(const void* owner = nullptr) : owner_(owner) {}
  ~PlacementWatch() = default;
  void SetOwner(const void* owner) { owner_ = owner; }

 private:
  friend class Node;
  PlacementWatch* next_ = nullptr;
  const void* owner_;
};

}  // namespace platform
