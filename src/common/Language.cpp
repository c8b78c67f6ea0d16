/*
 * Turns label texts into the chosen language, English or Chinese, in both directions. Translate
 * looks the current text up through FindLanguage, first in the built-in dictionary and then in the
 * phrases read from the content folder, and picks the wording by the language code kept in the
 * Store. Enabled labels register in one shared callback list, and StaticChangeLanguage walks it so
 * that they update at once. The searches and the splicing work in the shared TextScratch buffers,
 * so each of these steps overwrites what the one before left there.
 */
#include "common/Language.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/StringExtensions.h"
#include "common/TextScratch.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Device.h"
#include "platform/services/Error.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "platform/widgets/Text.h"
#include "util/StoreKeys.h"

namespace stilts {

namespace {

constexpr const char* kLanguageKey = StoreKeys::kLanguage;
constexpr int kChinese = platform::SystemLanguage::Chinese;
constexpr int kEnglish = platform::SystemLanguage::English;

// Held inside a function so that the list is built on first use, which the static initialiser of
// CallbackList already relies on.
std::vector<Language::Callback>& Callbacks() {
  // Room for the labels of a few screens, so enabling a screen does not grow it.
  static std::vector<Language::Callback> list = [] {
    std::vector<Language::Callback> v;
    v.reserve(64);
    return v;
  }();
  return list;
}

// key with its units [begin, end) replaced by `with`, into out.
void Splice(const std::string& key, int begin, int end, const std::string& with, std::string& out) {
  // Begin and end count UTF-16 units, not bytes, so the key is cut in that form. For "Restart now"
  // with 0 and 7 the result is the new text followed by " now". Out is cleared before `with` is
  // appended, so the two must be different strings.
  std::u16string& k = TextScratch::Get().key;
  StringExtensions::ToUtf16(key, k);
  const std::u16string_view units(k);
  const auto b = static_cast<size_t>(begin);
  const auto e = static_cast<size_t>(end);
  out.clear();
  StringExtensions::AppendUtf8(out, units.substr(0, b));
  out += with;
  StringExtensions::AppendUtf8(out, units.substr(e));
}

}  // namespace

// Order matters where a part of a label may match: the first entry found in the text wins.
const std::vector<Language::Entry> Language::LanguageDictionary = {
    {"Congratulations!", {"恭喜您过关！"}},
    {"Challenge fail!", {"您失败了！"}},
    {"About", {"关于我们"}},
    {"Restart", {"重新开始"}},
    {"Next", {"下一关"}},
    {"Setup", {"设置"}},
};
// Position i here selects translation i of an entry, so a new language needs its text at the same
// position in the tables.
const std::vector<int> Language::LanguageList = {kChinese};

namespace {

std::vector<Language::Entry> ReadPhrases(const std::filesystem::path& file) {
  std::vector<Language::Entry> out;
  const std::string shown = "phrases.json";
  // Bounded like every file the game reads: a link to a device or a FIFO in
  // its place is refused, not read for ever.
  const platform::ContentFile::Parsed in =
      platform::ContentFile::ReadJson(file, platform::BoundedFile::kSettingsLimit);
  if (in.file->status == platform::BoundedFile::Status::Missing)
    return out;  // no table: only the built-in phrases
  // Keeps the parsed document alive while doc, list and p refer into it.
  const std::shared_ptr<const nlohmann::json> json = in.JsonOrThrow(shown);
  const nlohmann::json& doc = *json;
  if (!doc.is_object() || !doc.contains("phrases") || !doc["phrases"].is_array())
    throw platform::Error(shown + ": expected an object with a \"phrases\" list");
  const auto& list = doc["phrases"];
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& p = list[i];
    const std::string at = shown + ": phrases[" + std::to_string(i) + "]";
    if (!p.is_object() || !p.contains("en") || !p["en"].is_string() || !p.contains("zh") ||
        !p["zh"].is_string())
      throw platform::Error(at + ": expected {\"en\": TEXT, \"zh\": TEXT}");
    // An empty English text would equal an empty label, and an empty translation would blank the
    // label it is applied to.
    if (p["en"].get<std::string>().empty() || p["zh"].get<std::string>().empty())
      throw platform::Error(at + ": an empty text");
    out.push_back({p["en"].get<std::string>(), {p["zh"].get<std::string>()}});
  }
  return out;
}

}  // namespace

// The table is cached per content folder and read again when the folder changes. Without a runtime
// the path is empty and so is the table. FindLanguage hands out pointers into this vector, so they
// must not be kept across a reload.
const std::vector<Language::Entry>& Language::ContentPhrases() {
  static std::filesystem::path loadedFrom;
  static bool loaded = false;
  static std::vector<Entry> phrases;
  const std::filesystem::path dir = platform::Runtime::Exists()
                                        ? platform::Runtime::Current().ContentDir()
                                        : std::filesystem::path{};
  if (!loaded || dir != loadedFrom) {
    phrases.clear();
    // Marked loaded only once read: a table that failed is read (and refused) again.
    if (!dir.empty()) phrases = ReadPhrases(dir / "phrases.json");
    loaded = true;
    loadedFrom = dir;
  }
  return phrases;
}
// A reference to the live list, not a snapshot: it shows labels as they come and go.
const std::vector<Language::Callback>& Language::CallbackList = Callbacks();

bool Language::IsChinese() {
  return platform::Store::GetInt(kLanguageKey, kChinese) == kChinese;
}

// A stored choice wins over the device. The three Chinese device codes become the single one
// LanguageList holds, and other languages become English.
void Language::InitLanguage() {
  if (platform::Store::HasKey(kLanguageKey)) return;
  const int device = platform::Device::GetSystemLanguage();
  if (device == platform::SystemLanguage::Chinese ||
      device == platform::SystemLanguage::ChineseSimplified ||
      device == platform::SystemLanguage::ChineseTraditional)
    StaticChangeLanguage(kChinese);
  else
    StaticChangeLanguage(kEnglish);
}

void Language::StaticChangeLanguage(int language) {
  // Stored before the callbacks run, because Translate reads the code back from the Store.
  platform::Store::SetInt(kLanguageKey, language);
  // A copy: a label's update must not be able to disturb the walk.
  const std::vector<Callback> list = Callbacks();
  for (const auto& cb : list) cb();
}

// Gives the match as a half-open range of UTF-16 units: "Please Restart" searched for "restart"
// gives 7 and 14.
bool Language::Compare(const std::string& key, const std::string& str, int& begin, int& end) {
  // Contains with the invariant culture ignoring case is this same search.
  std::u16string& hay = TextScratch::Get().key;
  std::u16string& needle = TextScratch::Get().other;
  StringExtensions::ToUtf16(key, hay);
  StringExtensions::ToUtf16(str, needle);
  const int at = StringExtensions::IndexOf(hay, needle, true);
  if (at < 0) {
    begin = -1;
    end = -1;
    return false;
  }
  begin = at;
  end = at + static_cast<int>(needle.size());
  return true;
}

namespace {
// Equal as whole texts, ignoring case.
bool SameText(const std::string& x, const std::string& y) {
  std::u16string& a = TextScratch::Get().key;
  std::u16string& b = TextScratch::Get().other;
  StringExtensions::ToUtf16(x, a);
  StringExtensions::ToUtf16(y, b);
  return StringExtensions::EqualsIgnoreCase(a, b);
}
}  // namespace

// On success the pointers refer to the matched entry, and begin is -1 when the whole text matched.
// With allMatch only the English texts are compared, so a label already in Chinese is not
// recognised.
bool Language::FindLanguage(const std::string& key, bool allMatch,
                            const std::vector<std::string>*& languageList,
                            const std::string*& english, int& begin, int& end) {
  for (const auto& entry : LanguageDictionary) {
    english = &entry.first;
    languageList = &entry.second;
    if (allMatch) {
      begin = -1;
      end = -1;
      if (SameText(key, entry.first)) return true;
    } else {
      if (Compare(key, entry.first, begin, end)) return true;
      // Translations are searched too, so that a label now showing Chinese can be turned back into
      // English.
      for (const auto& t : entry.second)
        if (Compare(key, t, begin, end)) return true;
    }
  }
  // The content's phrases are whole labels ("On", "Use"...), never parts of one:
  // the whole text equals the English or, unless allMatch, a translation.
  for (const auto& entry : ContentPhrases()) {
    english = &entry.first;
    languageList = &entry.second;
    begin = -1;
    end = -1;
    if (SameText(key, entry.first)) return true;
    if (!allMatch)
      for (const auto& t : entry.second)
        if (SameText(key, t)) return true;
  }
  // The loops leave both pointers on the last entry tried, so a miss must clear them.
  languageList = nullptr;
  english = nullptr;
  begin = -1;
  end = -1;
  return false;
}

namespace {

// The text GetStr gives for key: key itself, a table entry, or `spliced` filled in.
const std::string* Translate(const std::string& key, bool allMatch, std::string& spliced) {
  const std::vector<std::string>* translations = nullptr;
  const std::string* english = nullptr;
  int begin = -1;
  int end = -1;
  if (!Language::FindLanguage(key, allMatch, translations, english, begin, end)) return &key;

  // Zero stands for no stored choice, and the device language is used instead.
  int code = platform::Store::GetInt(kLanguageKey, 0);
  if (code == 0) code = platform::Device::GetSystemLanguage();

  const std::string* with = nullptr;
  if (code == kEnglish) {
    with = english;
  } else {
    const auto& list = Language::LanguageList;
    const auto it = std::find(list.begin(), list.end(), code);
    // A language without a place in the list leaves the text as it is.
    if (it == list.end()) return &key;
    const auto pos = static_cast<size_t>(it - list.begin());
    if (pos >= translations->size()) return &key;
    with = &(*translations)[pos];
  }
  // A whole match returns the table's own string without a copy. A dictionary match without
  // allMatch is always spliced, even when it covers the full label: "Restart" gives 0 and 7.
  if (begin == -1) return with;
  Splice(key, begin, end, *with, spliced);
  return &spliced;
}

}  // namespace

std::string Language::GetStr(const std::string& key, bool allMatch) {
  std::string spliced;
  // Returned by value, since the pointer may refer to the local string.
  return *Translate(key, allMatch, spliced);
}

void Language::ChangeLanguage(int language) {
  platform::Log::Info("change language " + std::to_string(language));
  StaticChangeLanguage(language);
}

void Language::OnTextUpdate() {
  // The label's present text serves as the key; the original wording is not kept anywhere here.
  auto* label = GetNode() ? GetNode()->GetComponent<platform::Text>() : nullptr;
  if (!label) return;
  // Compared in place: a label already in the right language costs no copy.
  const std::string* result = Translate(label->GetText(), AllMatch, TextScratch::Get().spliced);
  if (*result != label->GetText()) label->SetText(*result);
}

void Language::Awake() {
  OnTextUpdate();
}

void Language::OnEnable() {
  Callbacks().push_back(Callback{this, [this] { OnTextUpdate(); }});
  // Catches up with a language change made while the label was disabled and not in the list.
  OnTextUpdate();
}

void Language::OnDisable() {
  auto& list = Callbacks();
  // Removes one entry, the latest of this owner, to match the one OnEnable adds. The walk must
  // stop there, as erasing invalidates the iterator.
  for (auto it = list.end(); it != list.begin();) {
    --it;
    if (it->owner == this) {
      list.erase(it);
      break;
    }
  }
}

void Language::Describe(platform::ComponentType<Language>& t) {
  t.Field("AllMatch", &Language::AllMatch);
}

}  // namespace stilts
