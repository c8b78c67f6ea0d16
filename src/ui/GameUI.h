// The in-game display (the instance side) and the progress store (the static
// side): level, coins, the short coin form and the reward of an attempt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class Node;
class Text;
}  // namespace platform

namespace stilts {

class GameUI : public platform::Component {
 public:
  // --- progress store
  // Tells the store what the game's values may be (the level reached and the
  // coin balance never negative, the sound switch 0 or 1, the language one of
  // the two), so a stored value outside that is lost alone, back to its default.
  static void DeclareStoreRules();
  static int GetLevel();
  static void AddLevel();
  // A level to play that the store does not take as the level to play (the
  // page's address names one): it holds until the player picks a level or a
  // win moves on, and a win stores the next level only where that raises the
  // stored one. nullopt plays the stored level again.
  static void PlayUnstored(std::optional<int> level);
  // The highest level reached, kept apart from the level to play so that
  // replaying an earlier level never locks the later ones again. Never below
  // the level to play.
  static int GetHighestLevel();
  static const char* HighestLevelKey();
  // At start-up: a store from before the highest level had its own key keeps
  // its progress (the stored level to play becomes the highest reached).
  static void SettleHighestLevel();
  // The best stars won on a level (0 to 3, 0 until it is won), stored under
  // "stars" followed by the level number ("stars12"); a win only raises it.
  static int GetBestStars(int level);
  static void RecordStars(int level, int stars);
  static std::string StarsKey(int level);
  // After a win on a replayed earlier level the game goes on from the highest
  // level reached, not from the one after the replayed level.
  static void ResumeHighestLevel();
  static std::string GetCoinStr();
  static int GetCoin();
  static void AddCoin(int64_t value);
  static void SubtractCoin(int64_t value);
  static std::string FormatNumber(int64_t num);
  static float GetGameRewardCoin(bool win);
  static bool UpdateCoin;
  // Static fields as a session starts with them (called by the host).
  static void ResetStatics() { UpdateCoin = true; }

  // --- in-game display
  static platform::Ref<GameUI> Inst;
  platform::Ref<platform::Node> Tip;
  int EndState = -1;
  std::vector<platform::Ref<platform::Node>> Levels;
  std::vector<platform::Ref<platform::Node>> Players;

  // The level number this scene plays (the stored level at its start).
  int PlayedLevel() const { return playedLevel_; }
  // The entry of Levels shown now (Start activates one), or null.
  platform::Node* ShownLevel() const;

  void Init();
  void Play();
  void Gameover(bool win);
  void ShowReward(float coin);
  void HideFx();
  static void BtnClose(const std::vector<platform::Node*>& panels);

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  static void Describe(platform::ComponentType<GameUI>& t);

 private:
  platform::Routine ClearCoinFlagLater();
  platform::Ref<platform::Text> _coin;
  int playedLevel_ = 1;
  static std::string rewardLine_;  // GetGameRewardCoin's log line
};

}  // namespace stilts
