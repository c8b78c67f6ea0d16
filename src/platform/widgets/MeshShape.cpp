/*
 * Ties a box's enabled state to its scene's mesh list, and passes its node's moves on to that
 * scene once placement is followed.
 */
#include "platform/widgets/MeshShape.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"

namespace platform {

MeshShape::~MeshShape() {
  // Destruction may come while still watching; the node must not be left calling a dead box.
  if (watching_) GetNode()->RemovePlacementWatch(this);
}

void MeshShape::OnEnable() {
  if (Scene* s = GetNode()->GetScene()) s->AddDrawable(Scene::kMeshes, this);
  if (followAll_) FollowPlacement();
}

void MeshShape::FollowPlacement() {
  if (watching_) return;
  GetNode()->AddPlacementWatch(this);
  watching_ = true;
}

void MeshShape::OnDisable() {
  if (Scene* s = Host().drawScene) s->RemoveDrawable(this);
  if (watching_) GetNode()->RemovePlacementWatch(this);
  watching_ = false;
}

void MeshShape::PlacementChanged(Node&) {
  if (Scene* s = Host().drawScene) s->NoteDrawableMoved(this);
}

Mat4 MeshShape::WorldMatrix() const {
  // Right to left: the unit cube is scaled and centred, then placed by the node. Size x 2 with
  // centre x 1 spans 0 to 2 locally.
  return GetNode()->LocalToWorld() * Mat4::TRS(center, Quat{}, size);
}

void MeshShape::Describe(ComponentType<MeshShape>& t) {
  t.Field("kind", &MeshShape::kind)
      .Field("size", &MeshShape::size)
      .Field("center", &MeshShape::center)
      .Field("color", &MeshShape::color)
      .Field("mark", &MeshShape::mark);
}

}  // namespace platform
