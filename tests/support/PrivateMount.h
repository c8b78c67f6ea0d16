// Real file-system failures for tests: a small tmpfs mounted in a mount
// namespace of this test process alone (it goes when the process ends), which
// can then be filled up or made read-only. Needs root; Available() says why not.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace stilts::test {

class PrivateMount {
 public:
  // Mounts a tmpfs of sizeKiB at dir (created if missing).
  PrivateMount(const std::filesystem::path& dir, int sizeKiB) : dir_(dir) {
    std::filesystem::create_directories(dir);
    if (::unshare(CLONE_NEWNS) != 0) {
      why_ = std::string("cannot make a mount namespace: ") + std::strerror(errno);
      return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_ = std::string("cannot make mounts private: ") + std::strerror(errno);
      return;
    }
    std::string opts = "size=" + std::to_string(sizeKiB) + "k";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~PrivateMount() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  PrivateMount(const PrivateMount&) = delete;
  PrivateMount& operator=(const PrivateMount&) = delete;

  bool Available() const { return mounted_; }
  const std::string& Why() const { return why_; }
  bool SetReadOnly(bool readOnly) {
    unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount(nullptr, dir_.c_str(), nullptr, flags, nullptr) == 0;
  }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace stilts::test
