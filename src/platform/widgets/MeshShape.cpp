#include "platform/widgets/MeshShape.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"

namespace platform {

void MeshShape::OnEnable() {
  if (Scene* s = GetNode()->GetScene()) s->AddDrawable(Scene::kMeshes, this);
}

void MeshShape::OnDisable() {
  if (Scene* s = Host().drawScene) s->RemoveDrawable(this);
}

const Mat4& MeshShape::WorldMatrix() const {
  const Node* n = GetNode();
  if (version_ != n->TransformVersion() || madeSize_ != size || madeCenter_ != center) {
    world_ = n->LocalToWorld() * Mat4::TRS(center, Quat{}, size);
    version_ = n->TransformVersion();
    madeSize_ = size;
    madeCenter_ = center;
  }
  return world_;
}

void MeshShape::Describe(ComponentType<MeshShape>& t) {
  t.Field("kind", &MeshShape::kind)
      .Field("size", &MeshShape::size)
      .Field("center", &MeshShape::center)
      .Field("color", &MeshShape::color)
      .Field("mark", &MeshShape::mark);
}

}  // namespace platform
