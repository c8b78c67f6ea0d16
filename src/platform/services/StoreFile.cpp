/*
 * Puts file access into the store's own terms: reads go through BoundedFile and come back with the
 * store's statuses, while writes and cleanup pass straight to AtomicFile. Only moving a bad file
 * aside is worked out here. No state is kept between calls.
 */
#include "platform/services/StoreFile.h"

#include <chrono>
#include <system_error>

#include "platform/services/AtomicFile.h"
#include "platform/services/BoundedFile.h"

namespace platform {

StoreFile::ReadResult StoreFile::Read(const std::filesystem::path& file) {
  BoundedFile::Result r = BoundedFile::Read(file, kMaxBytes);
  ReadResult out;
  out.text = std::move(r.text);
  out.problem = std::move(r.problem);
  switch (r.status) {
    case BoundedFile::Status::Ok:
      out.status = Status::Ok;
      break;
    case BoundedFile::Status::Missing:
      out.status = Status::Missing;
      break;
    // Past kMaxBytes (1u << 20, or 1048576 bytes) the content is not worth parsing, so size alone
    // makes the file Damaged.
    case BoundedFile::Status::TooLarge:
      out.status = Status::Damaged;
      break;
    case BoundedFile::Status::NotRegular:
      out.status = Status::NotRegular;
      break;
    case BoundedFile::Status::Unreadable:
      out.status = Status::Unreadable;
      break;
  }
  return out;
}

bool StoreFile::Write(const std::filesystem::path& file, const std::string& text,
                      std::string& why) {
  return AtomicFile::Replace(file, text, why);
}

std::filesystem::path StoreFile::MoveAside(const std::filesystem::path& file, std::string& why) {
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  std::error_code ec;
  std::filesystem::path aside = file;
  aside += ".damaged-" + std::to_string(stamp);
  // The stamp counts whole seconds, so a second move within one second needs a suffix:
  // ".damaged-100", then ".damaged-100-1". symlink_status does not follow links, so even a
  // dangling link counts as a taken name.
  for (int i = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++i) {
    aside = file;
    aside += ".damaged-" + std::to_string(stamp) + "-" + std::to_string(i);
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    why = ec.message();
    return {};
  }
  return aside;
}

void StoreFile::RemoveLeftovers(const std::filesystem::path& file) {
  AtomicFile::RemoveLeftovers(file);
}

}  // namespace platform
