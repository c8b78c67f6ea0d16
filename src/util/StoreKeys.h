// Every key the game keeps in the persistent store, named here once: the code
// that reads or writes a key takes its name from here, and All() is what a
// sweep of the store (a test of every key at its extremes) walks. A new key
// goes in as a constant and in kFixed, or as a numbered stem with its maker.
#pragma once

#include <string>
#include <vector>

namespace stilts {

struct StoreKeys {
  static constexpr const char* kLevel = "Level";  // the level to play next
  static constexpr const char* kHighestLevel = "MaxLevel";
  static constexpr const char* kCoin = "0Coin";
  static constexpr const char* kPendingCoin = "pendingCoin";  // a reward held over an ad
  static constexpr const char* kSkin = "skin";                // the chosen skin
  static constexpr const char* kLanguage = "language";
  static constexpr const char* kVolume = "volume";  // the settings' switches: 0 on
  static constexpr const char* kVibrate = "Vibrate";
  static constexpr const char* kMarks = "marks";
  static constexpr const char* kMusic = "music";
  static constexpr const char* kTutorialSeen = "tutorialSeen";

  static constexpr const char* kFixed[] = {kLevel, kHighestLevel, kCoin,        kPendingCoin,
                                           kSkin,  kLanguage,     kVolume,      kVibrate,
                                           kMarks, kMusic,        kTutorialSeen};

  // Keys that carry a number: a skin owned, a level's best stars.
  static std::string BuySkin(int index) { return "buySkin" + std::to_string(index); }
  static std::string Stars(int level) { return "stars" + std::to_string(level); }

  // Every fixed key, and each numbered one made with `number`.
  static std::vector<std::string> All(int number) {
    std::vector<std::string> all(std::begin(kFixed), std::end(kFixed));
    all.push_back(BuySkin(number));
    all.push_back(Stars(number));
    return all;
  }
};

}  // namespace stilts
