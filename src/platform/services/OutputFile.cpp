/*
 * Checks an output path by looking at what stands there, then has AtomicFile put the new bytes in
 * its place. Probe and Write both start with CheckTarget and stop at the first objection. Reasons
 * travel as text, where an empty string means none.
 */
#include "platform/services/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/services/AtomicFile.h"
#include "platform/services/QuotedText.h"

namespace platform {

namespace {

std::string Reason(int err) {
  return std::system_category().message(err);
}

std::string Shown(const std::filesystem::path& path) {
  // Cut after 400 bytes instead of the default 80, so longer paths still show whole.
  return QuotedText::Escaped(path.native(), 400);
}

}  // namespace

std::string OutputFile::CheckTarget(const std::filesystem::path& path) {
  return CheckTarget(path, Shown(path));
}

std::string OutputFile::CheckTarget(const std::filesystem::path& path, const std::string& shown) {
  if (path.empty()) return "the file name is empty";
  // Tested on the text before lstat: a missing "shots/" would give ENOENT and pass below as a free
  // name.
  if (path.native().back() == '/') return shown + " names a folder, not a file";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // A missing parent folder gives ENOENT too, so it passes here and is left to ProbeFolder or
    // Replace to report.
    if (errno == ENOENT) return {};
    return "cannot write " + shown + ": " + Reason(errno);
  }
  // A link is replaced by the new file, whatever it points at.
  if (S_ISLNK(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return shown + " is a folder, not a file";
  if (S_ISFIFO(st.st_mode)) return shown + " is a FIFO, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return shown + " is a device, not a regular file";
  if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
  // A file its owner made read-only is not replaced behind their back.
  if (::access(path.c_str(), W_OK) != 0) return "cannot write " + shown + ": " + Reason(errno);
  return {};
}

std::string OutputFile::Probe(const std::filesystem::path& path) {
  std::string problem = CheckTarget(path);
  if (!problem.empty()) return problem;
  if (int err = AtomicFile::ProbeFolder(path); err != 0)
    return "cannot write " + Shown(path) + ": " + Reason(err);
  return {};
}

bool OutputFile::Write(const std::filesystem::path& path, std::string_view bytes,
                       std::string& why) {
  // Overwrites whatever why held, so it is empty after a successful write.
  why = CheckTarget(path);
  if (!why.empty()) return false;
  // The store's replacement, with the target (not its temporary) in the message.
  int err = 0;
  std::string detail;
  if (AtomicFile::Replace(path, bytes, detail, 0666, err)) return true;
  why = "cannot write " + Shown(path) + ": " + Reason(err);
  return false;
}

}  // namespace platform
