#include "platform/services/ContentFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "platform/services/Error.h"
#include "platform/services/JsonLimits.h"

namespace platform {

namespace {

// A file changed within this long before its read may be changed again with
// the same times (file systems stamp them from a coarse clock, some to the
// second or two): such a read is not trusted, and the next one reads again.
constexpr long long kUnsettledNanos = 2'000'000'000;
// Far above the content's files; tests make many of their own.
constexpr size_t kMaxKept = 256;

long long Nanos(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         Nanos(a.st_mtim) == Nanos(b.st_mtim) && Nanos(a.st_ctim) == Nanos(b.st_ctim);
}

struct Kept {
  struct stat seen {};
  bool settled = false;  // seen is old enough to stand for the text
  std::shared_ptr<const BoundedFile::Result> file;
  bool parsed = false;
  ContentFile::Parsed parse;  // its file is left empty: the kept one is file
};

std::mutex& KeptMutex() {
  static std::mutex m;
  return m;
}

std::map<std::pair<std::string, size_t>, Kept>& KeptFiles() {
  static std::map<std::pair<std::string, size_t>, Kept> kept;
  return kept;
}

// Under the lock. Null for a file that could not be read (its result in failed).
Kept* Find(const std::filesystem::path& path, size_t limit,
           std::shared_ptr<const BoundedFile::Result>& failed) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);  // before the look: an edit after it is later
  struct stat st {};
  const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  auto& kept = KeptFiles();
  auto key = std::make_pair(path.native(), limit);
  auto it = kept.find(key);
  if (regular && it != kept.end() && it->second.settled && SameFile(st, it->second.seen))
    return &it->second;
  BoundedFile::Result r = BoundedFile::Read(path, limit);
  if (!regular || r.status != BoundedFile::Status::Ok) {
    if (it != kept.end()) kept.erase(it);
    failed = std::make_shared<const BoundedFile::Result>(std::move(r));
    return nullptr;
  }
  if (it == kept.end()) {
    if (kept.size() >= kMaxKept) kept.clear();
    it = kept.emplace(std::move(key), Kept{}).first;
  }
  Kept& k = it->second;
  if (!k.file || k.file->text != r.text) {
    k.file = std::make_shared<const BoundedFile::Result>(std::move(r));
    k.parsed = false;
    k.parse = {};
  }
  k.seen = st;
  k.settled = std::max(Nanos(st.st_mtim), Nanos(st.st_ctim)) < Nanos(now) - kUnsettledNanos;
  return &k;
}

}  // namespace

std::shared_ptr<const BoundedFile::Result> ContentFile::Read(const std::filesystem::path& path,
                                                             size_t limit) {
  std::lock_guard lock(KeptMutex());
  std::shared_ptr<const BoundedFile::Result> failed;
  Kept* k = Find(path, limit, failed);
  return k ? k->file : failed;
}

ContentFile::Parsed ContentFile::ReadJson(const std::filesystem::path& path, size_t limit) {
  std::lock_guard lock(KeptMutex());
  std::shared_ptr<const BoundedFile::Result> failed;
  Kept* k = Find(path, limit, failed);
  if (!k) {
    Parsed out;
    out.file = std::move(failed);
    return out;
  }
  if (!k->parsed) {
    k->parse.limits = JsonLimits::Check(k->file->text);
    if (k->parse.limits.empty()) {
      try {
        k->parse.json =
            std::make_shared<const nlohmann::json>(nlohmann::json::parse(k->file->text));
      } catch (const nlohmann::json::parse_error& e) {
        k->parse.invalid = e.what();
        k->parse.invalidByte = e.byte;
      } catch (const nlohmann::json::exception& e) {
        k->parse.invalid = e.what();
      }
    }
    k->parsed = true;
  }
  Parsed out = k->parse;
  out.file = k->file;
  return out;
}

std::shared_ptr<const nlohmann::json> ContentFile::Parsed::JsonOrThrow(
    const std::string& shownAs) const {
  if (file->status != BoundedFile::Status::Ok) throw Error(shownAs + ": " + file->problem);
  if (!limits.empty()) throw Error(shownAs + ": " + limits);
  if (!json) throw Error(shownAs + ": not valid JSON: " + invalid);
  return json;
}

}  // namespace platform
