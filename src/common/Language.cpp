#include "common/Language.h"

#include <algorithm>

#include "common/StringExtensions.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Store.h"
#include "platform/Text.h"

namespace stilts {

namespace {

constexpr const char* kLanguageKey = "language";
constexpr int kChinese = platform::SystemLanguage::Chinese;
constexpr int kEnglish = platform::SystemLanguage::English;

std::vector<Language::Callback>& Callbacks() {
  static std::vector<Language::Callback> list;
  return list;
}

std::string Splice(const std::string& key, int begin, int end, const std::string& with) {
  const std::u16string k = StringExtensions::ToUtf16(key);
  const auto b = static_cast<size_t>(begin);
  const auto e = static_cast<size_t>(end);
  return StringExtensions::ToUtf8(k.substr(0, b)) + with + StringExtensions::ToUtf8(k.substr(e));
}

}  // namespace

const std::vector<Language::Entry> Language::LanguageDictionary = {
    {"Congratulations!", {"恭喜您过关！"}},
    {"Challenge fail!", {"您失败了！"}},
    {"About", {"关于我们"}},
    {"Restart", {"重新开始"}},
    {"Next", {"下一关"}},
    {"Setup", {"设置"}},
};
const std::vector<int> Language::LanguageList = {kChinese};
const std::vector<Language::Callback>& Language::CallbackList = Callbacks();

bool Language::IsChinese() {
  return platform::Store::GetInt(kLanguageKey, kChinese) == kChinese;
}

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
  platform::Store::SetInt(kLanguageKey, language);
  // A copy: a label's update must not be able to disturb the walk.
  const std::vector<Callback> list = Callbacks();
  for (const auto& cb : list) cb();
}

bool Language::Compare(const std::string& key, const std::string& str, int& begin, int& end) {
  if (!StringExtensions::Contains(key, str, StringComparison::InvariantCultureIgnoreCase)) {
    begin = -1;
    end = -1;
    return false;
  }
  const std::u16string needle = StringExtensions::ToUtf16(str);
  begin = StringExtensions::IndexOf(StringExtensions::ToUtf16(key), needle, true);
  end = begin + static_cast<int>(needle.size());
  return true;
}

bool Language::FindLanguage(const std::string& key, bool allMatch,
                            const std::vector<std::string>*& languageList,
                            const std::string*& english, int& begin, int& end) {
  for (const auto& entry : LanguageDictionary) {
    english = &entry.first;
    languageList = &entry.second;
    if (allMatch) {
      begin = -1;
      end = -1;
      if (StringExtensions::EqualsIgnoreCase(StringExtensions::ToUtf16(key),
                                             StringExtensions::ToUtf16(entry.first)))
        return true;
    } else {
      if (Compare(key, entry.first, begin, end)) return true;
      for (const auto& t : entry.second)
        if (Compare(key, t, begin, end)) return true;
    }
  }
  languageList = nullptr;
  english = nullptr;
  begin = -1;
  end = -1;
  return false;
}

std::string Language::GetStr(const std::string& key, bool allMatch) {
  const std::vector<std::string>* translations = nullptr;
  const std::string* english = nullptr;
  int begin = -1;
  int end = -1;
  if (!FindLanguage(key, allMatch, translations, english, begin, end)) return key;

  int code = platform::Store::GetInt(kLanguageKey, 0);
  if (code == 0) code = platform::Device::GetSystemLanguage();

  if (code == kEnglish) return begin == -1 ? *english : Splice(key, begin, end, *english);

  const auto it = std::find(LanguageList.begin(), LanguageList.end(), code);
  if (it == LanguageList.end()) return key;
  const auto pos = static_cast<size_t>(it - LanguageList.begin());
  if (pos >= translations->size()) return key;
  const std::string& t = (*translations)[pos];
  return begin == -1 ? t : Splice(key, begin, end, t);
}

void Language::ChangeLanguage(int language) {
  platform::Log::Info("change language " + std::to_string(language));
  StaticChangeLanguage(language);
}

void Language::OnTextUpdate() {
  auto* label = GetNode() ? GetNode()->GetComponent<platform::Text>() : nullptr;
  if (!label) return;
  std::string result = GetStr(label->GetText(), AllMatch);
  if (result != label->GetText()) label->SetText(std::move(result));
}

void Language::Awake() {
  OnTextUpdate();
}

void Language::OnEnable() {
  Callbacks().push_back(Callback{this, [this] { OnTextUpdate(); }});
  OnTextUpdate();
}

void Language::OnDisable() {
  auto& list = Callbacks();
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
