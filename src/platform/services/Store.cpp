#include "platform/services/Store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <condition_variable>
#include <mutex>
#include <thread>
#define STILTS_STORE_THREAD 1
#endif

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
  std::string saveError;  // why the progress is not on disk; empty when it is
  bool cannotSave = false;
  std::string text;      // the file's text as last handed out; its storage is kept
  int batch = 0;         // open batches (Store::BeginBatch)
  uint64_t version = 0;  // changes so far
  uint64_t saved = 0;    // the version last written (at once) or handed to the writer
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

// What a key may hold.
struct Rule {
  int32_t min = std::numeric_limits<int32_t>::min();
  int32_t max = std::numeric_limits<int32_t>::max();
  std::vector<int32_t> oneOf;  // empty: any value from min to max
};
std::map<std::string, Rule>& Rules() {
  static std::map<std::string, Rule> rules;
  return rules;
}

// Why n does not fit key, empty when it does.
std::string Misfit(const std::string& key, int32_t n) {
  auto it = Rules().find(key);
  if (it == Rules().end()) return {};
  const Rule& r = it->second;
  if (!r.oneOf.empty()) {
    if (std::find(r.oneOf.begin(), r.oneOf.end(), n) != r.oneOf.end()) return {};
    std::string why = "is not one of ";
    for (size_t i = 0; i < r.oneOf.size(); ++i) why += (i ? ", " : "") + std::to_string(r.oneOf[i]);
    return why;
  }
  if (n >= r.min && n <= r.max) return {};
  return "is outside " + std::to_string(r.min) + " to " + std::to_string(r.max);
}

void SaveFailed(const std::string& why) {
  StoreState& s = S();
  s.saveError = why;
  // Kept in memory; the next change writes everything again.
  Log::Error("Store: cannot save " + s.file.string() + ": " + why +
             "; will try again on the next change");
}

// Writes the store now, on this thread.
void WriteNow() {
  StoreState& s = S();
  std::string why;
  Store::SerializeInto(s.values, s.text);
  s.saved = s.version;
  if (StoreFile::Write(s.file, s.text, why)) {
    s.saveError.clear();
    Written();
    return;
  }
  SaveFailed(why);
}

#ifdef STILTS_STORE_THREAD
// The thread that writes the store in the background. The game thread hands
// it the text of each state; it writes the latest one handed over, one write
// at a time, so a state is never written after a later one. It never logs
// (the log belongs to the game thread): what it did is read back by Poll.
class Writer {
 public:
  ~Writer() { Stop(); }

  // Takes text (its storage is swapped with the writer's) as state version.
  void Hand(const std::filesystem::path& file, std::string& text, uint64_t version) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (jobFile_.native() != file.native()) jobFile_ = file;
      jobText_.swap(text);
      jobVersion_ = version;
      hasJob_ = true;
      if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    wake_.notify_one();
  }

  // Waits until version (or a later one) has been written.
  void WaitFor(uint64_t version) {
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return (!hasJob_ && !busy_) || doneVersion_ >= version; });
  }

  // What happened since the last call: writes finished, and the last one's outcome.
  struct Report {
    uint64_t writes = 0;
    bool ok = true;
    std::string why;
  };
  bool Poll(Report& out) {
    std::lock_guard<std::mutex> lock(m_);
    if (writes_ == reported_) return false;
    out.writes = writes_ - reported_;
    reported_ = writes_;
    out.ok = doneOk_;
    if (!doneOk_) out.why = doneWhy_;
    return true;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    stop_ = false;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(m_);
    std::filesystem::path file;
    std::string text, why;
    while (true) {
      wake_.wait(lock, [&] { return stop_ || hasJob_; });
      if (!hasJob_) return;  // stopping, everything written
      if (file.native() != jobFile_.native()) file = jobFile_;
      text.swap(jobText_);
      uint64_t version = jobVersion_;
      hasJob_ = false;
      busy_ = true;
      lock.unlock();
      why.clear();
      bool ok = StoreFile::Write(file, text, why);
      lock.lock();
      busy_ = false;
      doneVersion_ = version;
      doneOk_ = ok;
      doneWhy_.swap(why);
      ++writes_;
      done_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable wake_, done_;
  std::thread thread_;
  bool stop_ = false;
  bool hasJob_ = false, busy_ = false;
  std::filesystem::path jobFile_;
  std::string jobText_;
  uint64_t jobVersion_ = 0;
  uint64_t doneVersion_ = 0, writes_ = 0, reported_ = 0;
  bool doneOk_ = true;
  std::string doneWhy_;
};

Writer& TheWriter() {
  static Writer w;
  return w;
}
#endif

bool& Background() {
  static bool on = false;
  return on;
}

// The writer's news, taken in on the game thread: failures logged, the hook called.
#ifdef STILTS_STORE_THREAD
void Poll() {
  Writer::Report r;
  if (!TheWriter().Poll(r)) return;
  StoreState& s = S();
  if (r.ok) {
    s.saveError.clear();
    Written();
  } else {
    SaveFailed(r.why);
  }
}
#endif

// A change to the values: written now, at the end of the batch, or at the next commit.
void Changed() {
  StoreState& s = S();
  ++s.version;
  if (s.inMemory || s.batch > 0 || Background()) return;
  WriteNow();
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

namespace {

// "line 3, column 7" of byte at in text.
std::string PlaceOf(const std::string& text, size_t at) {
  size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
  size_t lineStart = text.rfind('\n', at);
  size_t column = lineStart == std::string::npos ? at + 1 : at - lineStart;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A member value as the warning shows it: as JSON (control bytes escaped,
// text already checked as UTF-8), long ones cut at a character's start.
std::string Shown(const nlohmann::json& v) {
  constexpr size_t kShown = 40;
  std::string text = v.dump();
  if (text.size() <= kShown) return text;
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "...";
}

}  // namespace

bool Store::Parse(const std::string& text, std::map<std::string, int32_t>& out, std::string& why,
                  std::vector<std::string>* lost) {
  out.clear();
  auto lose = [&](const std::string& line) {
    if (lost) lost->push_back(line);
  };
  // The parser would stop at a NUL as at the end of the text, and take what
  // came before it for the whole store.
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    why = "holds a NUL byte at " + PlaceOf(text, nul);
    return false;
  }
  if (std::string problem = JsonLimits::Check(text, 8); !problem.empty()) {
    why = problem;
    return false;
  }
  nlohmann::json j;
  // A key given twice keeps its first value; the later ones are lost.
  std::set<std::string> keys;
  std::string twice;  // the key given again, until its value has been seen
  auto member = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (depth != 1) return true;
    if (event == E::key) {
      const std::string& key = parsed.get_ref<const std::string&>();
      if (keys.insert(key).second) return true;
      twice = key;
      return false;
    }
    if (!twice.empty() && (event == E::value || event == E::object_end || event == E::array_end)) {
      lose(QuotedText::Of(twice) + ": " + Shown(parsed) +
           " is given again (the first value is kept)");
      twice.clear();
    }
    return true;
  };
  try {
    j = nlohmann::json::parse(text, member);
  } catch (const std::exception& e) {
    // The library's message quotes what it read, bytes and all.
    why = "not valid JSON: " + QuotedText::Escaped(e.what(), 200);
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
      lose(key + ": " + Shown(v) + " is not an integer");
      continue;
    }
    // Read by kind: a value past int64 (18446744073709551615) is unsigned and
    // would wrap to -1 if read as a signed number.
    bool fits = v.is_number_unsigned()
                    ? v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                    : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
    if (!fits) {
      lose(key + ": " + Shown(v) + " is out of the range of a 32-bit integer");
      continue;
    }
    auto n = static_cast<int32_t>(v.get<int64_t>());
    if (std::string misfit = Misfit(it.key(), n); !misfit.empty()) {
      lose(key + ": " + Shown(v) + " " + misfit);
      continue;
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
  if (s.batch == 0 || --s.batch > 0 || s.saved == s.version) return;
  if (!s.inMemory && !Background()) WriteNow();
}

void Store::Open(const std::filesystem::path& dir) {
  Flush();
  StoreState& s = S();
  // Versions go on counting: the writer knows them across stores.
  const uint64_t version = s.version;
  s = StoreState{};
  s.version = s.saved = version;
  s.open = true;
  s.inMemory = false;
  s.dir = dir;
  s.file = dir / kFileName;
  auto cannotSave = [&](const std::string& why) {
    s.inMemory = true;
    s.cannotSave = true;
    s.saveError = why;
  };
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec && !std::filesystem::is_directory(dir)) {
    // Said of the folder (a read-only disk, a file in its way), not of a
    // temporary file inside it that could never be made.
    std::string why = "cannot create the folder " + dir.string() + ": " + ec.message();
    Log::Warning("Store: " + why + "; started from defaults; progress is not saved");
    cannotSave(why);
    return;
  }
  StoreFile::RemoveLeftovers(s.file);
  StoreFile::ReadResult r = StoreFile::Read(s.file);
  std::string why = r.problem;
  std::vector<std::string> lost;
  switch (r.status) {
    case StoreFile::Status::Missing:
      return;  // a fresh installation
    case StoreFile::Status::NotRegular:
    case StoreFile::Status::Unreadable:
      // Not a file the game wrote, or not one it can read: leave it be and save nothing over it.
      Log::Warning("Store file " + s.file.string() + " " + why +
                   "; left it alone and started from defaults; progress is not saved");
      cannotSave(s.file.string() + " " + why);
      return;
    case StoreFile::Status::Ok:
      if (Parse(r.text, s.values, why, &lost) && lost.empty()) return;
      break;
    case StoreFile::Status::Damaged:
      break;
  }
  // Damaged whole, or some values lost: the file as it was goes aside first.
  const bool whole = lost.empty();
  if (whole) s.values.clear();
  std::string moveWhy;
  std::filesystem::path aside = StoreFile::MoveAside(s.file, moveWhy);
  if (aside.empty()) {
    // Keep the damaged file where it is and write nothing over it.
    for (const std::string& l : lost)
      Log::Warning("Store file " + s.file.string() + ": " + l + "; back to its default");
    std::string what = whole ? " is damaged (" + why + ")" : " holds values that do not fit";
    Log::Warning("Store file " + s.file.string() + what +
                 " and could not be moved aside: " + moveWhy + "; progress is not saved");
    cannotSave(s.file.string() + what + " and could not be moved aside: " + moveWhy);
    return;
  }
  s.movedAside = aside;
  Written();
  if (whole) {
    Log::Warning("Store file " + s.file.string() + " is damaged (" + why + "); moved it to " +
                 aside.string() + " and started from defaults");
    return;
  }
  for (const std::string& l : lost)
    Log::Warning("Store file " + s.file.string() + ": " + l +
                 "; back to its default (the file as it was is kept at " + aside.string() + ")");
  // The values that fit are on disk again at once.
  WriteNow();
}

void Store::SetWrittenHook(std::function<void()> hook) {
  WrittenHook() = std::move(hook);
}

void Store::RequireRange(const std::string& key, int32_t min, int32_t max) {
  Rules()[key] = Rule{min, max, {}};
}

void Store::RequireOneOf(const std::string& key, std::vector<int32_t> values) {
  Rules()[key] = Rule{0, 0, std::move(values)};
}

void Store::RequireNonNegative(const std::string& key) {
  RequireRange(key, 0, std::numeric_limits<int32_t>::max());
}

bool Store::CannotSave() {
  return S().cannotSave;
}

bool Store::LastSaveFailed() {
  return !S().saveError.empty();
}

const std::string& Store::LastSaveError() {
  return S().saveError;
}

void Store::OpenInMemory() {
  Flush();
  const uint64_t version = S().version;
  S() = StoreState{};
  S().version = S().saved = version;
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
  Changed();
}

bool Store::HasKey(const std::string& key) {
  return S().values.count(key) > 0;
}

void Store::DeleteKey(const std::string& key) {
  if (S().values.erase(key)) Changed();
}

void Store::DeleteAll() {
  S().values.clear();
  Changed();
}

const std::map<std::string, int32_t>& Store::All() {
  return S().values;
}

void Store::SaveInBackground(bool on) {
#ifdef STILTS_STORE_THREAD
  if (Background() == on) return;
  if (!on) {
    Flush();
    // No thread is left behind (a process forked later would copy its handle alone).
    TheWriter().Stop();
  }
  Background() = on;
#else
  (void)on;
#endif
}

void Store::Commit() {
#ifdef STILTS_STORE_THREAD
  StoreState& s = S();
  if (Background() && !s.inMemory && s.batch == 0 && s.saved != s.version) {
    Store::SerializeInto(s.values, s.text);
    TheWriter().Hand(s.file, s.text, s.version);
    s.saved = s.version;
  }
  Poll();
#endif
}

bool Store::Flush() {
#ifdef STILTS_STORE_THREAD
  if (Background()) {
    Commit();
    TheWriter().WaitFor(S().saved);
    Poll();
  }
#endif
  return !LastSaveFailed();
}

}  // namespace platform
