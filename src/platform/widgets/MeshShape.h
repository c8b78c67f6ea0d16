// What the renderer draws for a node: a flat-shaded box of a colour. While
// enabled on an active node it is listed in its scene's meshes, so drawing a
// frame visits the boxes alone, not the tree, and it watches its node, so
// that a renderer keeping still boxes packed hears which ones moved
// (Scene::TakeDrawChanges). A change of size or centre alone is no move: the
// renderer sees it when the box is next in view.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/PlacementWatch.h"
#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace platform {

template <class T>
class ComponentType;

class MeshShape : public Component, private PlacementWatch {
 public:
  ~MeshShape() override;

  enum class Kind { Box, Water };
  // A shape drawn on every face in a darker shade, so that boxes of different
  // colours differ by more than their hue.
  enum class Mark { None, Ring, Cross, Dot, Bar };
  Kind kind = Kind::Box;
  Mark mark = Mark::None;
  Vec3 size{1, 1, 1};  // local extent
  Vec3 center{};       // local centre of the box
  Color color{0.8f, 0.8f, 0.8f, 1};

  void OnEnable() override;
  void OnDisable() override;

  // Starts telling the scene of its node's moves (a renderer keeps boxes
  // packed from now on). Until a renderer asks, boxes watch nothing, so a
  // headless run pays nothing per move; once one has, every box enabled
  // afterwards watches from the start.
  void FollowPlacement();
  static void FollowAllPlacements() { followAll_ = true; }

  // The unit cube's placement in the world: the node's placement times the
  // box's centre and size. Made when asked: the renderer keeps still boxes'
  // matrices itself (BoxBuckets) and asks again only of boxes that move.
  Mat4 WorldMatrix() const;

  static void Describe(ComponentType<MeshShape>& t);

 private:
  void PlacementChanged(Node& node) override;
  bool watching_ = false;
  static inline bool followAll_ = false;
};

}  // namespace platform
