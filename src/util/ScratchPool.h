// Scratch vectors that keep their storage between uses, so event handlers that
// gather lists (pick-ups, pops) need not allocate once they have warmed up.
// Each lease gets a vector of its own: a nested call that leases while an
// outer loop still walks its list gets a different one, never the same.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace stilts {

template <class T>
class ScratchPool {
 public:
  // Each vector the pool makes gets `initialCapacity`; `prepared` of them are made now,
  // so the first leases (as many as are held at once) need no allocation either.
  explicit ScratchPool(size_t initialCapacity = 32, size_t prepared = 0)
      : initialCapacity_(initialCapacity) {
    spare_.reserve(prepared < 8 ? 8 : prepared);
    for (size_t i = 0; i < prepared; ++i) {
      spare_.emplace_back();
      spare_.back().reserve(initialCapacity_);
    }
  }
  ScratchPool(const ScratchPool&) = delete;
  ScratchPool& operator=(const ScratchPool&) = delete;

  class Lease {
   public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.Return(std::move(items_)); }

    std::vector<T>& operator*() { return items_; }
    std::vector<T>* operator->() { return &items_; }

   private:
    friend class ScratchPool;
    Lease(ScratchPool& pool, std::vector<T> items) : pool_(pool), items_(std::move(items)) {}
    ScratchPool& pool_;
    std::vector<T> items_;
  };

  // An empty vector, with the capacity an earlier lease left in it.
  Lease Take() {
    if (spare_.empty()) {
      std::vector<T> v;
      v.reserve(initialCapacity_);
      return Lease(*this, std::move(v));
    }
    std::vector<T> v = std::move(spare_.back());
    spare_.pop_back();
    return Lease(*this, std::move(v));
  }

  size_t SpareCount() const { return spare_.size(); }

 private:
  void Return(std::vector<T> items) {
    items.clear();
    spare_.push_back(std::move(items));
  }

  size_t initialCapacity_;
  std::vector<std::vector<T>> spare_;
};

}  // namespace stilts
