// Chinese/English text: the phrase table, the stored language and the
// translation in place of the text label on this component's node.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"

namespace stilts {

class Language : public platform::Component {
 public:
  // A callback of an enabled component, bound to its OnTextUpdate.
  struct Callback {
    const Language* owner = nullptr;
    std::function<void()> fn;
    void operator()() const { fn(); }
  };
  using Entry = std::pair<std::string, std::vector<std::string>>;

  // English phrase -> translations, one per LanguageList code; walked in order.
  static const std::vector<Entry> LanguageDictionary;
  static const std::vector<int> LanguageList;
  // The screens' other texts, from the content's phrases.json ({"phrases": [{"en", "zh"}]}),
  // walked after the built-in table; read when first needed and again for another
  // content folder. Throws platform::Error naming the file when it is damaged.
  static const std::vector<Entry>& ContentPhrases();
  static const std::vector<Callback>& CallbackList;

  // Translate only labels whose whole text is a phrase.
  bool AllMatch = false;

  static bool IsChinese();
  static void InitLanguage();
  static void StaticChangeLanguage(int language);
  // Positions count 16-bit code units; matching ignores case.
  static bool Compare(const std::string& key, const std::string& str, int& begin, int& end);
  // languageList and english are null when nothing matches.
  static bool FindLanguage(const std::string& key, bool allMatch,
                           const std::vector<std::string>*& languageList,
                           const std::string*& english, int& begin, int& end);
  static std::string GetStr(const std::string& key, bool allMatch);

  void ChangeLanguage(int language);
  void OnTextUpdate();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(platform::ComponentType<Language>& t);
};

}  // namespace stilts
