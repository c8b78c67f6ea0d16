// The device language read from a locale name and from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/services/Device.h"

using platform::Device;
namespace SystemLanguage = platform::SystemLanguage;

namespace {

// Rows are checked with EXPECT, so one wrong mapping does not hide the others, and the locale name
// is printed with each failure.
TEST(DeviceTest, LocaleNamesMapToTheirLanguage) {
  struct Case {
    const char* locale;
    int language;
  };
  // Between them the rows fix that the territory or script picks the kind of Chinese, that letter
  // case does not matter and that a codeset changes nothing: "ZH_tw.big5" gives the same answer as
  // "zh_TW".
  const Case cases[] = {
      {"zh", SystemLanguage::Chinese},
      {"zh.UTF-8", SystemLanguage::Chinese},
      {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
      {"zh_SG", SystemLanguage::ChineseSimplified},
      {"zh_TW", SystemLanguage::ChineseTraditional},
      {"zh_HK", SystemLanguage::ChineseTraditional},
      {"zh-Hant", SystemLanguage::ChineseTraditional},
      {"ZH_tw.big5", SystemLanguage::ChineseTraditional},
      {"en_US", SystemLanguage::English},
      {"en_GB.UTF-8", SystemLanguage::English},
      {"C", SystemLanguage::English},
      {"C.UTF-8", SystemLanguage::English},
      {"POSIX", SystemLanguage::English},
      {"fr_FR", SystemLanguage::French},
      {"de_DE", SystemLanguage::German},
      {"ja_JP", SystemLanguage::Japanese},
      {"", SystemLanguage::Unknown},
      {"xx_TW", SystemLanguage::Unknown},  // "TW" alone is not Chinese
      {"cn", SystemLanguage::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Device::LanguageFromLocale(c.locale), c.language) << c.locale;
}

// The first variable that is set and not empty decides, in the order the C
// library reads them; none at all is English.
TEST(DeviceTest, TheEnvironmentsFirstNonEmptyLocaleDecides) {
  // One index ties a name here to its saved value and to its new one, so this order must match the
  // parameters of set below.
  const char* kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  // An empty optional means the variable was unset, which the restore at the end must tell apart
  // from set but empty.
  std::optional<std::string> saved[4];
  // The text is copied because later setenv calls may invalidate the pointer getenv returned.
  for (int i = 0; i < 4; ++i)
    if (const char* v = std::getenv(kVars[i])) saved[i] = v;
  // Null unsets a variable and "" sets it to empty. All four are written on each call, so nothing
  // carries over from the case before.
  auto set = [&](const char* language, const char* all, const char* messages, const char* lang) {
    const char* values[] = {language, all, messages, lang};
    for (int i = 0; i < 4; ++i) {
      if (values[i])
        ::setenv(kVars[i], values[i], 1);
      else
        ::unsetenv(kVars[i]);
    }
  };
  set(nullptr, nullptr, nullptr, "zh_TW.UTF-8");
  EXPECT_EQ(Device::LanguageFromEnvironment(), SystemLanguage::ChineseTraditional);
  set("", "", "", "zh_CN");
  EXPECT_EQ(Device::LanguageFromEnvironment(), SystemLanguage::ChineseSimplified)
      << "empty ones skipped";
  set("en_US", nullptr, nullptr, "zh_CN");
  EXPECT_EQ(Device::LanguageFromEnvironment(), SystemLanguage::English);
  set(nullptr, "zh", "fr_FR", "de_DE");
  // LC_ALL comes ahead of LC_MESSAGES and LANG, so the answer is neither French nor German.
  EXPECT_EQ(Device::LanguageFromEnvironment(), SystemLanguage::Chinese);
  set(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Device::LanguageFromEnvironment(), SystemLanguage::English);
  // The checks above are EXPECTs, which do not return early, so this restore runs even after a
  // failure; an ASSERT there could leave a changed locale to later tests.
  for (int i = 0; i < 4; ++i) {
    if (saved[i])
      ::setenv(kVars[i], saved[i]->c_str(), 1);
    else
      ::unsetenv(kVars[i]);
  }
}

}  // namespace
