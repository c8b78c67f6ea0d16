// Base of every scene object (nodes and components) and the safe references
// between them. A reference is an index into one object table plus the
// generation of that slot: once the object is gone the generation moves on,
// so a stale reference reads as empty instead of dangling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Object;

struct ObjectId {
  uint32_t index = 0;  // 0 is never a live slot
  uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
};

class ObjectTable {
 public:
  struct Slot {
    Object* obj = nullptr;
    uint32_t generation = 1;
  };
  static ObjectId Register(Object* obj);
  static void Unregister(ObjectId id);
  // Inline, as every Ref read comes here: a view of the table's storage,
  // renewed whenever the storage grows.
  static Object* Lookup(ObjectId id) {
    if (id.index == 0 || id.index >= slotCount_) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.obj : nullptr;
  }
  static size_t LiveCount();

 private:
  static inline const Slot* slots_ = nullptr;
  static inline uint32_t slotCount_ = 0;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId Id() const { return id_; }

 private:
  ObjectId id_;
};

// A reference to an object that knows when the object is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* obj) : id_(obj ? static_cast<const Object*>(obj)->Id() : ObjectId{}) {}

  T* Get() const { return static_cast<T*>(ObjectTable::Lookup(id_)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  ObjectId Id() const { return id_; }
  void Reset() { id_ = {}; }

 private:
  ObjectId id_;
};

}  // namespace platform
