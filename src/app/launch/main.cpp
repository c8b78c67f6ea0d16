// stilts: the program as it starts. Headless runs play here, in a program that
// links no window, OpenGL or sound library, so a run loads none of them. What
// needs the window front end (the window itself, or a screenshot) runs the
// full program, stilts-window beside this one, in this process's place.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/HeadlessRunner.h"
#include "app/Options.h"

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

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int rc = Options::Parse(argc, argv, o, std::cout, std::cerr);
  if (rc >= 0) return rc;
  if (!o.headless || !o.screenshot.empty()) return RunWindowProgram(argv);
  HeadlessRunner::LeaveSessionsStanding(kQuickExit);
  rc = HeadlessRunner::Run(o, std::cout, std::cerr);
  if (kQuickExit) {
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(rc);
  }
  return rc;
}
