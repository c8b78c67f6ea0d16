// The text buffers that the localization's comparisons and translations reuse
// between calls: kept for their storage and made at start-up, so translating a
// label during play allocates nothing. One set for the process; only the game
// thread translates and compares, and no user of one set calls another.
#pragma once

#include <string>

namespace stilts {

struct TextScratch {
  std::u16string hay, needle;  // StringExtensions::Contains
  std::u16string key, other;   // Language's comparisons and splices
  std::string spliced;         // a label's translation (Language::OnTextUpdate)

  static TextScratch& Get() { return instance_; }

 private:
  TextScratch();
  static TextScratch instance_;
};

}  // namespace stilts
