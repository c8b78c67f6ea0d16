#include "platform/services/Store.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/services/Log.h"

namespace platform {

namespace {
struct StoreState {
  bool open = false;
  bool inMemory = true;
  std::filesystem::path dir;
  std::filesystem::path file;
  std::filesystem::path movedAside;
  std::map<std::string, int32_t> values;
};
StoreState& S() {
  static StoreState s;
  return s;
}

void WriteFile() {
  StoreState& s = S();
  if (s.inMemory) return;
  std::string text = Store::Serialize(s.values);
  std::filesystem::path tmp = s.file;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("Store: cannot write " + tmp.string());
    return;
  }
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), s.file.c_str()) != 0) {
    Log::Error("Store: cannot replace " + s.file.string());
    ::unlink(tmp.c_str());
    return;
  }
  // Make the rename itself durable.
  int dfd = ::open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}
}  // namespace

std::filesystem::path Store::DefaultDirectory() {
  if (const char* d = std::getenv("STILTS_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    return std::filesystem::path(x) / "stilts";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::filesystem::path(h) / ".local" / "share" / "stilts";
  return std::filesystem::current_path() / ".stilts";
}

bool Store::Parse(const std::string& text, std::map<std::string, int32_t>& out, std::string& why) {
  out.clear();
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    why = std::string("not valid JSON: ") + e.what();
    return false;
  }
  if (!j.is_object()) {
    why = "the top level is not an object";
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    if (!v.is_number_integer()) {
      why = "value of \"" + it.key() + "\" is not an integer";
      return false;
    }
    auto n = v.get<int64_t>();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
      why = "value of \"" + it.key() + "\" is out of range";
      return false;
    }
    out[it.key()] = static_cast<int32_t>(n);
  }
  return true;
}

std::string Store::Serialize(const std::map<std::string, int32_t>& values) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : values) j[k] = v;
  return j.dump(2) + "\n";
}

void Store::Open(const std::filesystem::path& dir) {
  StoreState& s = S();
  s = StoreState{};
  s.open = true;
  s.inMemory = false;
  s.dir = dir;
  s.file = dir / kFileName;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::ifstream in(s.file, std::ios::binary);
  if (!in) return;  // a fresh installation
  std::stringstream buf;
  buf << in.rdbuf();
  std::string why;
  if (Parse(buf.str(), s.values, why)) return;
  s.values.clear();
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  std::filesystem::path aside = s.file;
  aside += ".damaged-" + std::to_string(stamp);
  for (int i = 1; std::filesystem::exists(aside); ++i) {
    aside = s.file;
    aside += ".damaged-" + std::to_string(stamp) + "-" + std::to_string(i);
  }
  in.close();
  std::filesystem::rename(s.file, aside, ec);
  if (ec) {
    // Keep the damaged file where it is and write nothing over it.
    Log::Warning("Store file " + s.file.string() + " is damaged (" + why +
                 ") and could not be moved aside: " + ec.message() + "; progress is not saved");
    s.inMemory = true;
    return;
  }
  s.movedAside = aside;
  Log::Warning("Store file " + s.file.string() + " is damaged (" + why + "); moved it to " +
               aside.string() + " and started from defaults");
}

void Store::OpenInMemory() {
  S() = StoreState{};
  S().open = true;
  S().inMemory = true;
}

bool Store::IsOpen() {
  return S().open;
}
const std::filesystem::path& Store::FilePath() {
  return S().file;
}
const std::filesystem::path& Store::MovedAsidePath() {
  return S().movedAside;
}

int32_t Store::GetInt(const std::string& key, int32_t def) {
  auto it = S().values.find(key);
  return it == S().values.end() ? def : it->second;
}

void Store::SetInt(const std::string& key, int32_t value) {
  auto& v = S().values;
  auto it = v.find(key);
  if (it != v.end() && it->second == value) return;
  v[key] = value;
  WriteFile();
}

bool Store::HasKey(const std::string& key) {
  return S().values.count(key) > 0;
}

void Store::DeleteKey(const std::string& key) {
  if (S().values.erase(key)) WriteFile();
}

void Store::DeleteAll() {
  S().values.clear();
  WriteFile();
}

const std::map<std::string, int32_t>& Store::All() {
  return S().values;
}

}  // namespace platform
