/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * add to one atomic counter before allocating, so a caller reads AllocationCount before and after
 * some work and subtracts. While TraceAllocations is on, the same path also prints call stacks
 * until the budget from the environment is spent. Deletes leave the counter alone.
 */
#include "CountingAllocator.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define STILTS_HAVE_BACKTRACE 1
#endif
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_count{0};
std::atomic<int> g_traceLeft{0};
thread_local bool t_inTrace = false;

// With STILTS_BENCH_ALLOC_TRACE=N, the first N allocations made while tracing is
// on print their call stacks to standard error (symbolise with addr2line).
void MaybeTrace() {
  if (g_traceLeft.load(std::memory_order_relaxed) <= 0 || t_inTrace) return;
  // Two threads may both pass the check above with one trace left; the atomic decrement gives it
  // to one, and the other sees 0 and returns.
  if (g_traceLeft.fetch_sub(1) <= 0) return;
  // An operator new reached from the tracing below is still counted but not traced, which stops
  // endless recursion.
  t_inTrace = true;
  static const char kHead[] = "-- allocation in a measured frame\n";
  (void)!write(2, kHead, sizeof kHead - 1);
#ifdef STILTS_HAVE_BACKTRACE
  void* frames[24];
  int n = backtrace(frames, 24);
  backtrace_symbols_fd(frames, n, 2);
#endif
  t_inTrace = false;
}

void* Allocate(std::size_t n) {
  g_count.fetch_add(1, std::memory_order_relaxed);
  MaybeTrace();
  // malloc(0) may return null, which would look like exhaustion, so zero bytes become one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
  g_count.fetch_add(1, std::memory_order_relaxed);
  MaybeTrace();
  std::size_t align = static_cast<std::size_t>(a);
  // aligned_alloc wants a multiple of the alignment: 40 bytes at 32 become 64.
  std::size_t size = (n + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, size ? size : align)) return p;
  throw std::bad_alloc();
}
}  // namespace

namespace stilts::bench {
uint64_t AllocationCount() {
  return g_count.load(std::memory_order_relaxed);
}

void TraceAllocations(bool on) {
  static const int budget = [] {
    const char* env = std::getenv("STILTS_BENCH_ALLOC_TRACE");
    return env ? std::atoi(env) : 0;
  }();
  static int left = budget;
  if (on) {
    g_traceLeft.store(left);
  } else {
    // Keeps the unspent budget for the next on: 5 with 2 printed leaves 3. Racing decrements can
    // go below zero, hence the clamp.
    left = std::max(0, g_traceLeft.exchange(0));
  }
}
}  // namespace stilts::bench

void* operator new(std::size_t n) {
  return Allocate(n);
}
void* operator new[](std::size_t n) {
  return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_count.fetch_add(1, std::memory_order_relaxed);
  MaybeTrace();
  // Failure comes back as null here, not as bad_alloc.
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  g_count.fetch_add(1, std::memory_order_relaxed);
  MaybeTrace();
  return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
