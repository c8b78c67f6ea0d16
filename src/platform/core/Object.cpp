/*
 * Hands each object a slot and generation at construction and gives the slot back at destruction,
 * reusing freed slots before growing the table.
 */
#include "platform/core/Object.h"

namespace platform {

namespace {
using Slot = ObjectTable::Slot;
struct Table {
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays empty
  std::vector<uint32_t> free;
  size_t live = 0;
};
Table& TheTable() {
  static Table t;
  return t;
}
}  // namespace

ObjectId ObjectTable::Register(Object* obj) {
  Table& t = TheTable();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
    // Growing may move the storage, so the view that Lookup reads must be renewed here.
    slots_ = t.slots.data();
    slotCount_ = static_cast<uint32_t>(t.slots.size());
  }
  t.slots[index].obj = obj;
  ++t.live;
  return {index, t.slots[index].generation};
}

void ObjectTable::Unregister(ObjectId id) {
  Table& t = TheTable();
  if (id.index == 0 || id.index >= t.slots.size()) return;
  Slot& s = t.slots[id.index];
  // An outdated id must not free a slot that now belongs to another object.
  if (s.generation != id.generation) return;
  s.obj = nullptr;
  // Ids given out earlier stop matching: after {3, 1} is freed, the next object in slot 3 gets {3,
  // 2}.
  ++s.generation;
  t.free.push_back(id.index);
  --t.live;
}

size_t ObjectTable::LiveCount() {
  return TheTable().live;
}

Object::Object() : id_(ObjectTable::Register(this)) {}
Object::~Object() {
  ObjectTable::Unregister(id_);
}

}  // namespace platform
