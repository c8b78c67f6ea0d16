#include "platform/services/Store.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/services/JsonLimits.h"
#include "platform/services/Log.h"
#include "platform/services/QuotedText.h"
#include "platform/services/StoreFile.h"

namespace platform {

namespace {
struct StoreState {
  bool open = false;
  bool inMemory = true;
  std::filesystem::path dir;
  std::filesystem::path file;
  std::filesystem::path movedAside;
  std::map<std::string, int32_t> values;
  std::string saveError;  // why the last save failed; empty when it succeeded
  std::string text;       // the file's text as last written; its storage is kept
  int batch = 0;          // open batches (Store::BeginBatch)
  bool batchChanged = false;
};
StoreState& S() {
  static StoreState s;
  return s;
}
std::function<void()>& WrittenHook() {
  static std::function<void()> hook;
  return hook;
}
void Written() {
  if (WrittenHook()) WrittenHook()();
}
// Keys whose values can never be negative; a file that holds one is damaged.
std::set<std::string>& NonNegative() {
  static std::set<std::string> keys;
  return keys;
}

void WriteFile() {
  StoreState& s = S();
  if (s.inMemory) return;
  if (s.batch > 0) {
    s.batchChanged = true;
    return;
  }
  std::string why;
  Store::SerializeInto(s.values, s.text);
  if (StoreFile::Write(s.file, s.text, why)) {
    s.saveError.clear();
    Written();
    return;
  }
  // Kept in memory; the next change writes everything again.
  s.saveError = why;
  Log::Error("Store: cannot save " + s.file.string() + ": " + why +
             "; will try again on the next change");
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
  if (std::string problem = JsonLimits::Check(text, 8); !problem.empty()) {
    why = problem;
    return false;
  }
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
    const std::string key = QuotedText::Of(it.key());
    if (!v.is_number_integer()) {
      why = "value of " + key + " is not an integer";
      return false;
    }
    // Read by kind: a value past int64 (18446744073709551615) is unsigned and
    // would wrap to -1 if read as a signed number.
    bool fits = v.is_number_unsigned()
                    ? v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                    : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
    if (!fits) {
      why = "value of " + key + " is out of range";
      return false;
    }
    auto n = static_cast<int32_t>(v.get<int64_t>());
    if (n < 0 && NonNegative().count(it.key())) {
      why = "value of " + key + " is negative";
      return false;
    }
    out[it.key()] = n;
  }
  return true;
}

std::string Store::Serialize(const std::map<std::string, int32_t>& values) {
  std::string out;
  SerializeInto(values, out);
  return out;
}

namespace {

// Keys as the JSON library writes them: quotes, backslashes and control
// characters escaped, everything else as it is. False for bytes past ASCII,
// which the library checks as UTF-8.
bool AppendPlainKey(std::string& out, const std::string& key) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : key) {
    auto u = static_cast<unsigned char>(ch);
    if (u >= 0x80) return false;
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return true;
}

}  // namespace

void Store::SerializeInto(const std::map<std::string, int32_t>& values, std::string& out) {
  // Written by hand into the caller's storage, so a save allocates nothing once
  // that storage has grown; the same text as the JSON library's dump(2).
  out.clear();
  if (values.empty()) {
    out += "{}\n";
    return;
  }
  out += "{\n";
  bool first = true;
  for (const auto& [k, v] : values) {
    if (!first) out += ",\n";
    first = false;
    out += "  ";
    if (!AppendPlainKey(out, k)) {
      nlohmann::json j = nlohmann::json::object();
      for (const auto& [key, value] : values) j[key] = value;
      out = j.dump(2) + "\n";
      return;
    }
    char num[16];
    int n = std::snprintf(num, sizeof num, ": %d", static_cast<int>(v));
    out.append(num, static_cast<size_t>(n));
  }
  out += "\n}\n";
}

void Store::BeginBatch() {
  ++S().batch;
}

void Store::EndBatch() {
  StoreState& s = S();
  if (s.batch == 0 || --s.batch > 0 || !s.batchChanged) return;
  s.batchChanged = false;
  WriteFile();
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
  StoreFile::RemoveLeftovers(s.file);
  StoreFile::ReadResult r = StoreFile::Read(s.file);
  std::string why = r.problem;
  switch (r.status) {
    case StoreFile::Status::Missing:
      return;  // a fresh installation
    case StoreFile::Status::NotRegular:
    case StoreFile::Status::Unreadable:
      // Not a file the game wrote, or not one it can read: leave it be and save nothing over it.
      Log::Warning("Store file " + s.file.string() + " " + why +
                   "; left it alone and started from defaults; progress is not saved");
      s.inMemory = true;
      return;
    case StoreFile::Status::Ok:
      if (Parse(r.text, s.values, why)) return;
      break;
    case StoreFile::Status::Damaged:
      break;
  }
  s.values.clear();
  std::string moveWhy;
  std::filesystem::path aside = StoreFile::MoveAside(s.file, moveWhy);
  if (aside.empty()) {
    // Keep the damaged file where it is and write nothing over it.
    Log::Warning("Store file " + s.file.string() + " is damaged (" + why +
                 ") and could not be moved aside: " + moveWhy + "; progress is not saved");
    s.inMemory = true;
    return;
  }
  s.movedAside = aside;
  Written();
  Log::Warning("Store file " + s.file.string() + " is damaged (" + why + "); moved it to " +
               aside.string() + " and started from defaults");
}

void Store::SetWrittenHook(std::function<void()> hook) {
  WrittenHook() = std::move(hook);
}

void Store::RequireNonNegative(const std::string& key) {
  NonNegative().insert(key);
}

bool Store::LastSaveFailed() {
  return !S().saveError.empty();
}

const std::string& Store::LastSaveError() {
  return S().saveError;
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
