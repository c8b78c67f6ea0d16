// stilts: the program as it starts. Headless runs play here, in a program that
// links no window, OpenGL or sound library, so a run loads none of them. What
// needs the window front end (the window itself, or a screenshot) runs the
// full program, stilts-window beside this one, in this process's place.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "platform/services/FolderLock.h"
#include "platform/services/Store.h"

using stilts::app::HeadlessRunner;
using stilts::app::Options;

namespace {

int RunWindowProgram(char** argv) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path full =
      (ec ? std::filesystem::path(argv[0]).parent_path() : self.parent_path()) / "stilts-window";
  std::vector<char*> args(argv, argv + 1);
  for (char** a = argv + 1; *a; ++a) args.push_back(*a);
  args.push_back(nullptr);
  execv(full.c_str(), args.data());
  std::cerr << "stilts: cannot start the window front end " << full.string() << ": "
            << std::strerror(errno) << " (headless runs without --screenshot need none)"
            << std::endl;
  return 1;
}

// A headless run ends the process once its result lines are out: taking the
// session apart (a long track's nodes, bodies and lists) is left to the exit.
// Sanitizer builds take it apart, so that their leak check reads what is left.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kQuickExit = false;
#else
constexpr bool kQuickExit = true;
#endif

// A long track is tens of thousands of small blocks; touched page by page the
// fresh heap costs more in page faults than building the track. The heap is
// taken in one large step and offered to the kernel for huge pages (where it
// allows them; elsewhere this changes nothing). Sanitizer builds keep their
// own allocator.
void UseLargeHeapPages() {
#if !defined(__SANITIZE_ADDRESS__)
  constexpr size_t kHuge = size_t{2} << 20;
  constexpr size_t kReserve = size_t{64} << 20;
  mallopt(M_MMAP_THRESHOLD, 16 << 20);  // big lists from the heap too
  mallopt(M_TOP_PAD, static_cast<int>(kReserve));
  auto* lo = static_cast<char*>(sbrk(0));
  void* volatile grow = malloc(kHuge);  // grows the heap by the pad; freeing keeps it
  free(grow);
  auto* hi = static_cast<char*>(sbrk(0));
  auto up = [](char* p) {
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1));
  };
  char* from = up(lo);
  char* to = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(hi) & ~(kHuge - 1));
  if (to > from) madvise(from, static_cast<size_t>(to - from), MADV_HUGEPAGE);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  UseLargeHeapPages();
  Options o;
  int rc = Options::Parse(argc, argv, o, std::cout, std::cerr);
  if (rc >= 0) return rc;
  if (!o.headless || !o.screenshot.empty()) return RunWindowProgram(argv);
  // Held until the process ends; the window program takes its own.
  platform::FolderLock lock;
  std::string why;
  if (lock.Take(stilts::app::GameSession::DataDirectory(o), why) ==
      platform::FolderLock::Outcome::Busy) {
    std::cerr << "stilts: " << why << std::endl;
    return 1;
  }
  platform::Store::SaveInBackground(true);
  HeadlessRunner::LeaveSessionsStanding(kQuickExit);
  rc = HeadlessRunner::Run(o, std::cout, std::cerr);
  if (kQuickExit) {
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(rc);
  }
  return rc;
}
