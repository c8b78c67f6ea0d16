#include "platform/anim/Tweens.h"

#include <cmath>

#include "platform/core/Node.h"

namespace platform {

float Evaluate(Ease ease, float t) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return -t * (t - 2.0f);
    case Ease::InOutSine:
      return (1.0f - std::cos(kPi * t)) / 2.0f;
  }
  return t;
}

namespace {

constexpr double kEndTolerance = 1e-6;

enum class Kind { Float, Vector, LocalMove, Rotate, Path };

struct Slot {
  uint32_t generation = 1;
  bool alive = false;
  Kind kind = Kind::Float;
  Ease ease = kDefaultEase;
  float duration = 0;
  // Seconds summed in double: single-precision frame times fall short of the
  // duration and would end a tween a frame late.
  double elapsed = 0;
  float f0 = 0, f1 = 0;
  Vec3 v0{}, v1{};
  Quat q0{}, q1{};
  std::function<void(float)> setF;
  std::function<void(Vec3)> setV;
  std::function<void()> onComplete;
  ObjectId link{};
  bool linked = false;
  std::vector<Vec3> path;    // start point first
  std::vector<float> cumul;  // arc length at each path point
};

// Storage of an ended path tween, kept for the next one.
struct PathStore {
  std::vector<Vec3> path;
  std::vector<float> cumul;
};

struct Manager {
  // Room for the tweens of a busy frame, so making and ending them needs no allocation.
  static constexpr size_t kInitialSlots = 256;
  Manager() {
    slots.reserve(kInitialSlots);
    slots.emplace_back();  // index 0 is never a tween
    free.reserve(kInitialSlots);
    pendingFree.reserve(kInitialSlots);
    order.reserve(kInitialSlots);
    // A few paths of up to 32 points are ready before the first path tween.
    sparePaths.reserve(16);
    for (int k = 0; k < 4; ++k) {
      PathStore p;
      p.path.reserve(32);
      p.cumul.reserve(32);
      sparePaths.push_back(std::move(p));
    }
  }
  // The index lists never hold more entries than there are slots.
  void ReserveIndexLists() {
    const size_t n = slots.capacity();
    if (free.capacity() < n) free.reserve(n);
    if (pendingFree.capacity() < n) pendingFree.reserve(n);
    if (order.capacity() < n) order.reserve(n);
  }

  std::vector<Slot> slots;
  std::vector<uint32_t> free;
  std::vector<uint32_t> pendingFree;  // reusable once dropped from the order
  std::vector<uint32_t> order;        // live tweens in creation order
  std::vector<PathStore> sparePaths;
  size_t live = 0;
};

Manager& M() {
  static Manager m;
  return m;
}

Slot* Resolve(uint32_t index, uint32_t gen) {
  Manager& m = M();
  if (index == 0 || index >= m.slots.size()) return nullptr;
  Slot& s = m.slots[index];
  return (s.alive && s.generation == gen) ? &s : nullptr;
}

uint32_t Allocate() {
  Manager& m = M();
  uint32_t index;
  if (!m.free.empty()) {
    index = m.free.back();
    m.free.pop_back();
  } else {
    index = static_cast<uint32_t>(m.slots.size());
    m.slots.emplace_back();
    m.ReserveIndexLists();
  }
  Slot& s = m.slots[index];
  s.alive = true;
  s.ease = kDefaultEase;
  s.elapsed = 0;
  s.linked = false;
  s.onComplete = nullptr;
  m.order.push_back(index);
  ++m.live;
  return index;
}

void Release(uint32_t index) {
  Manager& m = M();
  Slot& s = m.slots[index];
  if (!s.alive) return;
  s.alive = false;
  ++s.generation;
  s.setF = nullptr;
  s.setV = nullptr;
  s.onComplete = nullptr;
  s.path.clear();
  s.cumul.clear();
  if (s.path.capacity() > 0 || s.cumul.capacity() > 0) {
    // The next path tween may land in another slot: its storage goes with it.
    m.sparePaths.push_back({std::move(s.path), std::move(s.cumul)});
    s.path.clear();
    s.cumul.clear();
  }
  m.pendingFree.push_back(index);
  --m.live;
}

Vec3 PathPoint(const Slot& s, float frac) {
  float total = s.cumul.back();
  if (total <= 0) return s.path.back();
  float d = frac * total;
  for (size_t i = 1; i < s.path.size(); ++i) {
    if (d <= s.cumul[i] || i + 1 == s.path.size()) {
      float seg = s.cumul[i] - s.cumul[i - 1];
      float t = seg > 0 ? (d - s.cumul[i - 1]) / seg : 1.0f;
      return Vec3::Lerp(s.path[i - 1], s.path[i], Clamp01(t));
    }
  }
  return s.path.back();
}

// Applies the tween at fraction f; false when its target is gone.
bool Apply(Slot& s, float f) {
  Node* node = nullptr;
  if (s.linked) {
    Object* o = ObjectTable::Lookup(s.link);
    if (!o) return false;
    // The node kinds are linked to the node they move; the value kinds do not use it.
    if (s.kind != Kind::Float && s.kind != Kind::Vector) node = static_cast<Node*>(o);
  }
  switch (s.kind) {
    case Kind::Float:
      s.setF(s.f0 + (s.f1 - s.f0) * f);
      break;
    case Kind::Vector:
      s.setV(Vec3::Lerp(s.v0, s.v1, f));
      break;
    case Kind::LocalMove:
      node->SetLocalPosition(Vec3::Lerp(s.v0, s.v1, f));
      break;
    case Kind::Rotate:
      node->SetRotation(f >= 1.0f ? s.q1 : Quat::Slerp(s.q0, s.q1, f));
      break;
    case Kind::Path:
      node->SetPosition(f >= 1.0f ? s.path.back() : PathPoint(s, f));
      break;
  }
  return true;
}

Tween Make(uint32_t index) {
  return Tween::FromSlot(index, M().slots[index].generation);
}

void Link(Slot& s, const Object* obj) {
  if (!obj) return;
  s.linked = true;
  s.link = obj->Id();
}

}  // namespace

bool Tween::IsPlaying() const {
  return Resolve(index_, generation_) != nullptr;
}

void Tween::Kill() const {
  if (Resolve(index_, generation_)) Release(index_);
}

const Tween& Tween::SetEase(Ease ease) const {
  if (Slot* s = Resolve(index_, generation_)) s->ease = ease;
  return *this;
}

const Tween& Tween::OnComplete(std::function<void()> action) const {
  if (Slot* s = Resolve(index_, generation_)) s->onComplete = std::move(action);
  return *this;
}

Tween Tweens::To(const std::function<float()>& getter, std::function<void(float)> setter, float end,
                 float duration, const Object* link) {
  return FromTo(getter(), end, duration, std::move(setter), link);
}

Tween Tweens::FromTo(float start, float end, float duration, std::function<void(float)> setter,
                     const Object* link) {
  uint32_t i = Allocate();
  Slot& s = M().slots[i];
  s.kind = Kind::Float;
  s.f0 = start;
  s.f1 = end;
  s.duration = duration;
  s.setF = std::move(setter);
  Link(s, link);
  return Make(i);
}

Tween Tweens::To(const std::function<Vec3()>& getter, std::function<void(Vec3)> setter, Vec3 end,
                 float duration, const Object* link) {
  uint32_t i = Allocate();
  Slot& s = M().slots[i];
  s.kind = Kind::Vector;
  s.v0 = getter();
  s.v1 = end;
  s.duration = duration;
  s.setV = std::move(setter);
  Link(s, link);
  return Make(i);
}

Tween Tweens::LocalMove(Node* node, Vec3 target, float duration) {
  uint32_t i = Allocate();
  Slot& s = M().slots[i];
  s.kind = Kind::LocalMove;
  s.v0 = node->LocalPosition();
  s.v1 = target;
  s.duration = duration;
  Link(s, node);
  return Make(i);
}

Tween Tweens::Rotate(Node* node, Vec3 worldEuler, float duration) {
  uint32_t i = Allocate();
  Slot& s = M().slots[i];
  s.kind = Kind::Rotate;
  s.q0 = node->Rotation();
  s.q1 = Quat::Euler(worldEuler);
  s.duration = duration;
  Link(s, node);
  return Make(i);
}

Tween Tweens::Path(Node* node, const std::vector<Vec3>& points, float duration) {
  uint32_t i = Allocate();
  Manager& m = M();
  Slot& s = m.slots[i];
  s.kind = Kind::Path;
  if (s.path.capacity() == 0 && !m.sparePaths.empty()) {
    s.path = std::move(m.sparePaths.back().path);
    s.cumul = std::move(m.sparePaths.back().cumul);
    m.sparePaths.pop_back();
  }
  s.path.clear();
  s.path.push_back(node->Position());
  s.path.insert(s.path.end(), points.begin(), points.end());
  s.cumul.assign(s.path.size(), 0.0f);
  for (size_t k = 1; k < s.path.size(); ++k)
    s.cumul[k] = s.cumul[k - 1] + Vec3::Distance(s.path[k - 1], s.path[k]);
  s.duration = duration;
  Link(s, node);
  return Make(i);
}

void Tweens::Update(float dt) {
  Manager& m = M();
  size_t count = m.order.size();  // tweens made by callbacks wait for the next update
  for (size_t k = 0; k < count; ++k) {
    uint32_t index = m.order[k];
    Slot* s = &m.slots[index];
    if (!s->alive) continue;
    uint32_t gen = s->generation;
    s->elapsed += static_cast<double>(dt);
    // A microsecond short of the end is the end: no frame is that short.
    bool done = s->elapsed >= static_cast<double>(s->duration) - kEndTolerance;
    float frac =
        done ? 1.0f
             : (s->duration > 0 ? static_cast<float>(s->elapsed / static_cast<double>(s->duration))
                                : 1.0f);
    float f = done ? 1.0f : Evaluate(s->ease, frac);
    if (!Apply(*s, f)) {
      Release(index);
      continue;
    }
    s = &m.slots[index];  // a setter may have made tweens and moved the storage
    if (!done || !s->alive || s->generation != gen) continue;
    std::function<void()> action = std::move(s->onComplete);
    Release(index);
    if (action) action();
  }
  // Drop ended tweens from the order, keeping creation order.
  size_t w = 0;
  for (size_t r = 0; r < m.order.size(); ++r) {
    uint32_t index = m.order[r];
    if (m.slots[index].alive) m.order[w++] = index;
  }
  m.order.resize(w);
  m.free.insert(m.free.end(), m.pendingFree.begin(), m.pendingFree.end());
  m.pendingFree.clear();
}

void Tweens::KillAll() {
  Manager& m = M();
  for (uint32_t index : m.order)
    if (m.slots[index].alive) Release(index);
  m.order.clear();
  m.free.insert(m.free.end(), m.pendingFree.begin(), m.pendingFree.end());
  m.pendingFree.clear();
}

size_t Tweens::LiveCount() {
  return M().live;
}

}  // namespace platform
