#include "platform/widgets/BoxBuckets.h"

#include <algorithm>
#include <cmath>

#include "platform/widgets/MeshShape.h"

namespace platform {

namespace {

// Side of a bucket's ground cell: a stretch of track a few cubes long, so that
// a view down the track reaches few buckets and leaves whole ones out.
constexpr float kCell = 8.0f;
// Frames a box stays where it is before it is packed again.
constexpr uint64_t kFramesToPack = 30;

int64_t CellOf(Vec3 p) {
  auto axis = [](float v) {
    float c = std::floor(v / kCell);
    // Far-off or broken placements share the outermost cells.
    return static_cast<int64_t>(std::clamp(c, -1e6f, 1e6f));
  };
  return axis(p.x) * 4000003 + axis(p.z);
}

Vec3 Lower(Vec3 a, Vec3 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vec3 Upper(Vec3 a, Vec3 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Vec3 CentreOf(const Mat4& m) {
  return {m.m[12], m.m[13], m.m[14]};
}

// Half the sum of the axes' lengths: a sphere around the unit cube the matrix places.
float RadiusOf(const Mat4& m) {
  auto axis = [&m](int i) { return Vec3{m.m[i * 4], m.m[i * 4 + 1], m.m[i * 4 + 2]}.Length(); };
  return 0.5f * (axis(0) + axis(1) + axis(2));
}

}  // namespace

// Gribb and Hartmann's planes of a view-projection matrix.
BoxBuckets::View::View(const Mat4& vp) {
  for (int i = 0; i < 3; ++i)
    for (int sign = 0; sign < 2; ++sign) {
      float* q = p[i * 2 + sign];
      float s = sign ? -1.0f : 1.0f;
      for (int c = 0; c < 4; ++c) q[c] = vp.At(3, c) + s * vp.At(i, c);
      float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
      if (len > 0)
        for (int c = 0; c < 4; ++c) q[c] /= len;
    }
}

bool BoxBuckets::View::MayShow(Vec3 c, float r) const {
  for (const auto& q : p)
    if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
  return true;
}

void BoxBuckets::PackMatrices(const Mat4& m, float* out) {
  std::copy_n(m.m, 16, out);
  float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
  float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
  float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
  // Cofactors; the inverse transpose is the cofactor matrix over the determinant.
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  float det = a * A + b * B + c * C;
  float k = std::fabs(det) > 1e-30f ? 1.0f / det : 1.0f;
  // Column-major: column 0 holds rows 0..2 of the first column, (A, D, G).
  const float r[9] = {A, D, G, B, E, H, C, F, I};
  for (int n = 0; n < 9; ++n) out[16 + n] = r[n] * k;
}

size_t BoxBuckets::PackedCount() const {
  size_t n = 0;
  for (const Bucket& b : buckets_) n += b.boxes.size();
  return n;
}

void BoxBuckets::Fill(Packed& p, const MeshShape* mesh) {
  const Mat4& model = mesh->WorldMatrix();
  PackMatrices(model, p.matrices);
  p.centre = CentreOf(model);
  p.radius = RadiusOf(model);
  p.size = mesh->size;
  p.center = mesh->center;
  p.mesh = mesh;
}

void BoxBuckets::Pack(const MeshShape* mesh) {
  Packed p;
  Fill(p, mesh);
  auto [cell, fresh] = cells_.try_emplace(CellOf(p.centre), static_cast<int>(buckets_.size()));
  if (fresh) {
    Bucket& b = buckets_.emplace_back();
    b.lo = b.hi = p.centre;
  }
  Bucket& b = buckets_[static_cast<size_t>(cell->second)];
  const Vec3 r{p.radius, p.radius, p.radius};
  b.lo = Lower(b.lo, p.centre - r);
  b.hi = Upper(b.hi, p.centre + r);
  where_[mesh] = {cell->second, static_cast<uint32_t>(b.boxes.size())};
  b.boxes.push_back(p);
}

// Takes a box out of its bucket or the moving list; the last one takes its place.
void BoxBuckets::Unpack(const Where& w) {
  if (w.bucket < 0) {
    moving_[w.index] = moving_.back();
    moving_.pop_back();
    if (w.index < moving_.size()) where_[moving_[w.index].mesh].index = w.index;
    return;
  }
  std::vector<Packed>& boxes = buckets_[static_cast<size_t>(w.bucket)].boxes;
  boxes[w.index] = boxes.back();
  boxes.pop_back();
  if (w.index < boxes.size()) where_[boxes[w.index].mesh].index = w.index;
}

void BoxBuckets::Forget(const Component* c) {
  auto it = where_.find(c);
  if (it == where_.end()) return;
  Where w = it->second;
  where_.erase(it);
  Unpack(w);
}

void BoxBuckets::Rebuild(Scene& scene) {
  buckets_.clear();
  cells_.clear();
  where_.clear();
  moving_.clear();
  scene_ = &scene;
  MeshShape::FollowAllPlacements();
  for (Component* c : scene.Drawables(Scene::kMeshes)) {
    auto* mesh = static_cast<MeshShape*>(c);
    mesh->FollowPlacement();
    Pack(mesh);
  }
}

void BoxBuckets::Update(Scene& scene) {
  ++frame_;
  const bool first = scene.TakeDrawChanges(changes_);
  if (first || &scene != scene_) {
    Rebuild(scene);
    return;
  }
  for (const Component* c : changes_.removed) Forget(c);
  for (Component* c : changes_.moved) {
    const auto* mesh = static_cast<const MeshShape*>(c);
    auto it = where_.find(mesh);
    if (it != where_.end() && it->second.bucket < 0) {
      moving_[it->second.index].lastMoved = frame_;
      continue;
    }
    if (it != where_.end()) Unpack(it->second);
    where_[mesh] = {-1, static_cast<uint32_t>(moving_.size())};
    moving_.push_back({mesh, frame_});
  }
  // Boxes left still long enough are packed again.
  for (size_t i = 0; i < moving_.size();) {
    if (frame_ - moving_[i].lastMoved < kFramesToPack) {
      ++i;
      continue;
    }
    const MeshShape* mesh = moving_[i].mesh;
    Unpack({-1, static_cast<uint32_t>(i)});
    Pack(mesh);
  }
}

void BoxBuckets::Emit(const MeshShape* mesh, const float* matrices, Vec3 centre, Vec3 eye,
                      std::vector<float>& solid, std::vector<Clear>& clear) const {
  Color col = mesh->color;
  const bool water = mesh->kind == MeshShape::Kind::Water;
  if (water || col.a < 0.999f) {
    if (water && col.a >= 0.999f) col.a = 0.78f;
    clear.push_back({mesh, col, (centre - eye).SqrLength()});
    return;
  }
  size_t at = solid.size();
  solid.resize(at + kInstanceFloats);
  float* p = solid.data() + at;
  std::copy_n(matrices, 25, p);
  p[25] = col.r, p[26] = col.g, p[27] = col.b, p[28] = col.a;
  p[29] = static_cast<float>(mesh->mark);
}

void BoxBuckets::Gather(const View& view, Vec3 eye, std::vector<float>& solid,
                        std::vector<Clear>& clear) {
  for (Bucket& b : buckets_) {
    if (b.boxes.empty()) continue;
    // Outside one plane: none shows. Inside every plane: all may show.
    bool inside = true, outside = false;
    for (const auto& q : view.p) {
      const float nearest = q[0] * (q[0] > 0 ? b.hi.x : b.lo.x) +
                            q[1] * (q[1] > 0 ? b.hi.y : b.lo.y) +
                            q[2] * (q[2] > 0 ? b.hi.z : b.lo.z) + q[3];
      const float farthest = q[0] * (q[0] > 0 ? b.lo.x : b.hi.x) +
                             q[1] * (q[1] > 0 ? b.lo.y : b.hi.y) +
                             q[2] * (q[2] > 0 ? b.lo.z : b.hi.z) + q[3];
      if (nearest < 0) {
        outside = true;
        break;
      }
      if (farthest < 0) inside = false;
    }
    if (outside) continue;
    for (Packed& p : b.boxes) {
      if (!inside && !view.MayShow(p.centre, p.radius)) continue;
      const MeshShape* mesh = p.mesh;
      // Resized or re-centred in place: made again now that it is in view.
      if (mesh->size != p.size || mesh->center != p.center) Fill(p, mesh);
      Emit(mesh, p.matrices, p.centre, eye, solid, clear);
    }
  }
  float matrices[25];
  for (const Moving& m : moving_) {
    const Mat4& model = m.mesh->WorldMatrix();
    const Vec3 centre = CentreOf(model);
    if (!view.MayShow(centre, RadiusOf(model))) continue;
    PackMatrices(model, matrices);
    Emit(m.mesh, matrices, centre, eye, solid, clear);
  }
}

}  // namespace platform
