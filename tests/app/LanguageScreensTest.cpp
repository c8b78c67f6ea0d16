// Every text a player sees on the shipped screens is in the chosen language:
// with Chinese chosen no label shows English words (the language button's
// offer of English aside), the ad on screen included; switching to English
// brings the English texts back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/AdScreenText.h"
#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "common/Language.h"
#include "platform/core/Node.h"
#include "platform/services/Store.h"
#include "platform/widgets/Text.h"
#include "support/ScratchDir.h"

namespace stilts::app {
namespace {

using platform::Node;

// Numbers, the short coin form, a level number, the close cross and the
// language button's offer of English are not words to translate.
bool Untranslatable(const std::string& text, const std::string& path) {
  // An optional plus, digits, at most one decimal and at most one suffix letter: "7", "+50" and
  // "1.2K" match, "1.25K" and "Level 7" don't.
  static const std::regex number(R"(^\+?[0-9]+(\.[0-9])?[KMBTPE]?$)");
  if (std::regex_match(text, number)) return true;
  if (text == "X") return true;
  // Both path and text must fit, so "English" on another label, or other Latin text on this one,
  // is still caught.
  return path.find("btnLanguage/txtEnglish") != std::string::npos && text == "English";
}

// Looks at single bytes. In UTF-8 the bytes of a Chinese character are all 0x80 or higher, so none
// can be mistaken for an ASCII letter.
bool HasLatinLetter(const std::string& s) {
  for (char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

// Walks the tree depth first and collects pairs of path and text. An inactive node ends its whole
// branch, so a closed panel adds nothing until Show has activated it. Node names are joined with
// slashes, as in "Canvas/Setup/btnSound/Label"; labels with empty text are left out.
void ShownTexts(Node* n, const std::string& path,
                std::vector<std::pair<std::string, std::string>>& out) {
  if (!n->ActiveInHierarchy()) return;
  const std::string here = path.empty() ? n->Name() : path + "/" + n->Name();
  if (auto* t = n->GetComponent<platform::Text>())
    if (!t->text.empty()) out.emplace_back(here, t->text);
  for (int i = 0; i < n->ChildCount(); ++i) ShownTexts(n->GetChild(i), here, out);
}

class LanguageScreens : public ::testing::Test {
 protected:
  void Open(const std::string& scene, const std::string& lang) {
    Options o = test::HeadlessOptions(dir_.Path());
    o.lang = lang;
    o.scene = scene;
    session_ = std::make_unique<GameSession>(o);
    Step(2);
  }
  void Step(int n) {
    for (int i = 0; i < n; ++i) session_->Frame({}, GameSession::kFrameSeconds);
  }
  // Shows the given children of the scene (panels that open later in play).
  void Show(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
      if (Node* n = session_->Rt().ActiveScene()->Find(p)) n->SetActive(true);
    Step(2);
  }
  std::vector<std::pair<std::string, std::string>> Texts() {
    std::vector<std::pair<std::string, std::string>> out;
    for (Node* top : session_->Rt().ActiveScene()->TopLevelNodes()) ShownTexts(top, "", out);
    return out;
  }
  stilts::test::ScratchDir dir_;
  std::unique_ptr<GameSession> session_;
};

TEST_F(LanguageScreens, InChineseNoShippedScreenShowsEnglish) {
  struct Case {
    std::string scene;
    std::vector<std::string> panels;
  };
  const Case cases[] = {
      {"Game", {"Canvas/Setup", "Canvas/GameWin", "Canvas/GameFail"}},
      {"Shop", {"Shop/CallSuccess"}},
      {"ShopGrid", {}},
      {"GameMission", {}},
      {"Sandbox", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    Open(c.scene, "zh");
    Show(c.panels);
    auto texts = Texts();
    // A screen that showed no labels would pass the loop below without a single check.
    EXPECT_GT(texts.size(), 1u);
    for (const auto& [path, text] : texts) {
      if (Untranslatable(text, path)) continue;
      EXPECT_FALSE(HasLatinLetter(text)) << path << ": " << text;
    }
    // Ends this session before the next Open. The assignment there builds the new GameSession
    // first and only then drops the old one, so two would otherwise be alive together.
    session_.reset();
  }
}

// Id 10 selects English and 6 Chinese. No frame is stepped between a switch and the checks, so
// StaticChangeLanguage itself has to update labels that already exist.
TEST_F(LanguageScreens, TheSwitchBringsTheEnglishTextsBackAndForth) {
  Open("Game", "zh");
  Show({"Canvas/Setup"});
  Node* hint = session_->Rt().ActiveScene()->Find("Canvas/Tip/Hint");
  Node* sound = session_->Rt().ActiveScene()->Find("Canvas/Setup/btnSound/Label");
  // Both nodes are dereferenced below, so a missing one must end the test here.
  ASSERT_TRUE(hint && sound);
  EXPECT_EQ(hint->GetComponent<platform::Text>()->text, "按住并左右拖动");
  EXPECT_EQ(sound->GetComponent<platform::Text>()->text, "声音");
  Language::StaticChangeLanguage(10);
  EXPECT_EQ(hint->GetComponent<platform::Text>()->text, "Hold and drag sideways");
  EXPECT_EQ(sound->GetComponent<platform::Text>()->text, "Sound");
  Language::StaticChangeLanguage(6);
  EXPECT_EQ(sound->GetComponent<platform::Text>()->text, "声音");
}

// AdScreenText is built from a plain description, so no ad has to run, but a session must be open
// first because it sets the language. The elapsed times 0 and 10 against a length of 5 cover the
// start of the countdown and a point past its end.
TEST_F(LanguageScreens, TheAdOnScreenSpeaksTheChosenLanguage) {
  Open("Game", "zh");
  for (const char* network : {"Unit network", "Placement network"})
    for (const char* kind : {"Interstitial", "Rewarded video"})
      for (double elapsed : {0.0, 10.0}) {
        platform::AdDisplay::Shown ad{network, kind, 5, elapsed};
        AdScreenText t = AdScreenText::For(ad);
        for (const std::string* s : {&t.title, &t.kind, &t.network, &t.countdown})
          EXPECT_FALSE(HasLatinLetter(*s)) << network << " " << kind << ": " << *s;
      }
  Language::StaticChangeLanguage(10);
  AdScreenText t = AdScreenText::For({"Unit network", "Interstitial", 5, 2});
  EXPECT_EQ(t.title, "AD");
  EXPECT_EQ(t.kind, "Interstitial");
  // Length 5 less 2 elapsed leaves 3.
  EXPECT_EQ(t.countdown, "3 s");
}

// A damaged phrase table stops the load with the file and what is wrong named.
TEST(LanguagePhrases, ADamagedTableNamesTheFileAndTheFault) {
  struct Case {
    const char* what;
    std::string text;
    const char* problem;
  };
  const Case cases[] = {
      {"an entry without its translation",
       R"({"phrases": [{"en": "Skins", "zh": "皮肤"}, {"en": "Use"}]})",
       "phrases.json: phrases[1]"},
      {"not JSON", R"({"phrases": [)", "phrases.json: not valid JSON"},
      {"nested too deep", R"({"phrases": )" + std::string(300, '[') + std::string(300, ']') + "}",
       "phrases.json: line 1, column 268: lists and objects nest deeper than 256 levels"},
      {"too large", std::string((1u << 20) + 1, ' '),
       "phrases.json: is larger than the limit of 1048576 bytes"},
  };
  stilts::test::ScratchDir dir;
  std::filesystem::copy(test::ContentDir(), dir.Path() / "content",
                        std::filesystem::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir.Path() / "content" / "phrases.json", std::ios::binary | std::ios::trunc)
        << c.text;
    Options o = test::HeadlessOptions(dir.Path() / "data");
    o.lang = "zh";
    o.contentDir = (dir.Path() / "content").string();
    try {
      GameSession s(o);
      ADD_FAILURE() << "the damaged table was taken";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    }
  }
}

// What stands in the table's place is looked at before it is read: a folder,
// a FIFO (which would block) or a link to an endless device (which would fill
// the memory) stops the load with the file named and the reason.
TEST(LanguagePhrases, SomethingOtherThanAFileInTheTablesPlaceIsRefusedWithoutReadingIt) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* problem;
  };
  const Case cases[] = {
      {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "phrases.json: is a directory, not a file"},
      {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "phrases.json: is a FIFO, not a regular file"},
      {"link to /dev/zero",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "phrases.json: is a device, not a regular file"},
  };
  stilts::test::ScratchDir dir;
  const std::filesystem::path content = dir.Path() / "content";
  std::filesystem::copy(test::ContentDir(), content, std::filesystem::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path table = content / "phrases.json";
    std::filesystem::remove_all(table);
    c.make(table);
    Options o = test::HeadlessOptions(dir.Path() / "data");
    o.lang = "zh";
    o.contentDir = content.string();
    try {
      GameSession s(o);
      ADD_FAILURE() << "the game started";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace stilts::app
