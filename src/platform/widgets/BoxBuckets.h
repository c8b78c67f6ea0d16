// The boxes of one scene as the renderer gathers them. A box whose node has
// not moved for a while is kept packed: its model and normal matrices made
// once, with its bounding sphere, in a bucket of the stretch of ground
// (a square cell) it stands in. A frame then tests each bucket's bounds
// against the view and only the boxes of buckets the view reaches, instead of
// working out every box's matrix. The scene's draw changes (boxes that moved,
// joined or left, heard through their placement watches) keep it up to date;
// boxes that move stay apart and are gathered from their nodes every frame.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace platform {

class Component;
class MeshShape;

class BoxBuckets {
 public:
  // Floats of one drawn instance: model matrix, normal matrix, colour, mark.
  static constexpr int kInstanceFloats = 16 + 9 + 4 + 1;

  // The planes of the view volume, inward and of unit normal.
  struct View {
    explicit View(const Mat4& viewProjection);
    // False only when the sphere lies wholly outside one plane.
    bool MayShow(Vec3 centre, float radius) const;
    float p[6][4];
  };
  // A see-through box in view, drawn after the solid ones, far to near.
  struct Clear {
    const MeshShape* mesh;
    Color color;
    float depth;
  };

  // The model matrix and the inverse transpose of its upper 3x3, as an instance holds them.
  static void PackMatrices(const Mat4& model, float* out);

  // Brings the packed copy up to date with the scene's boxes (all of them the
  // first time, or for another scene).
  void Update(Scene& scene);
  // The boxes that may show: solid ones as instances appended to `solid`,
  // see-through ones to `clear`.
  void Gather(const View& view, Vec3 eye, std::vector<float>& solid, std::vector<Clear>& clear);

  // For tests: boxes kept packed, and buckets holding any.
  size_t PackedCount() const;
  size_t MovingCount() const { return moving_.size(); }

 private:
  struct Packed {
    float matrices[25];
    Vec3 centre;
    float radius;
    Vec3 size, center;  // the shape the matrices were made from
    const MeshShape* mesh;
  };
  struct Bucket {
    std::vector<Packed> boxes;
    Vec3 lo, hi;  // bounds of the boxes' spheres; they only grow
  };
  struct Moving {
    const MeshShape* mesh;
    uint64_t lastMoved;
  };
  // Where a box is: in a bucket at an index, or (bucket -1) among the moving ones.
  struct Where {
    int bucket;
    uint32_t index;
  };

  void Rebuild(Scene& scene);
  void Pack(const MeshShape* mesh);
  void Unpack(const Where& w);
  void Forget(const Component* c);
  static void Fill(Packed& p, const MeshShape* mesh);
  void Emit(const MeshShape* mesh, const float* matrices, Vec3 centre, Vec3 eye,
            std::vector<float>& solid, std::vector<Clear>& clear) const;

  const Scene* scene_ = nullptr;
  uint64_t frame_ = 0;
  std::vector<Bucket> buckets_;
  std::unordered_map<int64_t, int> cells_;  // bucket of a ground cell
  std::unordered_map<const Component*, Where> where_;
  std::vector<Moving> moving_;
  Scene::DrawChanges changes_;
};

}  // namespace platform
