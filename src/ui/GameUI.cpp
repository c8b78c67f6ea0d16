/*
 * Keeps the player's level, coins and stars in the store and runs the in-game display that shows
 * them. The static functions read the store on each call and limit what they write to it, so
 * scenes share progress without passing objects. Start builds the scene from that state: it pays a
 * pending reward, fills the texts and activates one level and one player. Gameover then fixes the
 * result once and moves the level on, and ShowReward credits coins through AddCoin, which raises
 * an event for listeners. UpdateCoin links the two sides: a balance change sets it, and
 * FixedUpdate rewrites the coin text while it is set.
 */
#include "ui/GameUI.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "common/Language.h"
#include "flow/GameControl.h"
#include "game/GameEvents.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Device.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"
#include "platform/services/RandomSource.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/GameoverUI.h"
#include "ui/SelectSkinUI.h"
#include "util/SceneManager1.h"
#include "util/StoreKeys.h"
#include "util/TextFormat.h"

namespace stilts {

namespace {

constexpr const char* kLevelKey = StoreKeys::kLevel;
constexpr const char* kHighestLevelKey = StoreKeys::kHighestLevel;
constexpr const char* kCoinKey = StoreKeys::kCoin;
// The balance is stored as a 32-bit int. The 64-bit type lets sums be compared with the limit
// before they are narrowed.
constexpr int64_t kMaxCoin = std::numeric_limits<int32_t>::max();

// Made at start-up and kept across scene loads for its storage.

int32_t ClampToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Null when the node is missing or carries no button, so callers simply leave that button unwired.
platform::Button* ButtonAt(const platform::Node* root, std::string_view path) {
  platform::Node* n = root->Find(path);
  return n ? n->GetComponent<platform::Button>() : nullptr;
}

// "0.#" of a positive quotient: one decimal, halves away from zero. The value
// is first written with 15 significant digits, so a quotient such as 1.05,
// which binary cannot hold exactly, rounds as the decimal it stands for.
std::string FormatOneDecimal(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  // buf: d.dddddddddddddde[+-]xx
  std::string digits;
  // Keeps digits alone, which also drops the decimal separator whatever the locale writes there.
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  // Places the decimal point: 123.456 has exponent 2, so four digits are kept, 1234, and the next
  // digit, 5, rounds them up to 1235, read as 123.5.
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  // Digits up to and including the first decimal.
  const int keep = exponent + 2;
  int64_t scaled = 0;
  bool roundUp = false;
  if (keep > 0) {
    for (int i = 0; i < keep; ++i) {
      // Places beyond the 15 written digits count as zero.
      const int d = i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] - '0' : 0;
      scaled = scaled * 10 + d;
    }
    roundUp = keep < static_cast<int>(digits.size()) && digits[static_cast<size_t>(keep)] >= '5';
  } else {
    // No digit is kept here, but the first one may still round up: 0.05 becomes 0.1.
    roundUp = keep == 0 && !digits.empty() && digits[0] >= '5';
  }
  // Rounding on the integer lets a carry run through by itself: 999.95 goes from 9999 to 10000 and
  // reads "1000".
  if (roundUp) ++scaled;
  std::string out = std::to_string(scaled / 10);
  // A zero decimal is left out, so 2.0 reads "2".
  if (scaled % 10 != 0) {
    const lconv* lc = std::localeconv();
    out += (lc && lc->decimal_point && *lc->decimal_point) ? lc->decimal_point : ".";
    out += static_cast<char>('0' + scaled % 10);
  }
  return out;
}

}  // namespace

bool GameUI::UpdateCoin = true;
platform::Ref<GameUI> GameUI::Inst;

// --- progress store

void GameUI::DeclareStoreRules() {
  platform::Store::RequireNonNegative(kLevelKey);
  platform::Store::RequireNonNegative(kCoinKey);
  platform::Store::RequireNonNegative(kHighestLevelKey);
  platform::Store::RequireNonNegative(GameoverUI::kPendingCoinKey);
  // The settings screen's sound switch and the languages ever stored.
  platform::Store::RequireOneOf(StoreKeys::kVolume, {0, 1});
  platform::Store::RequireOneOf(
      StoreKeys::kLanguage, {platform::SystemLanguage::Chinese, platform::SystemLanguage::English});
}

namespace {
// A level played in place of the stored one. It lives in memory, so it outlasts scene loads but
// not the program.
struct Unstored {
  std::optional<int> level;
  int storedWhenSet = 0;  // a change of the stored level (a pick) ends it
};
Unstored& UnstoredLevel() {
  static Unstored u;
  return u;
}
}  // namespace

void GameUI::PlayUnstored(std::optional<int> level) {
  // The stored level is noted as well, since GetLevel spots a later change by comparing with it.
  UnstoredLevel() = {level, platform::Store::GetInt(kLevelKey, 1)};
}

int GameUI::GetLevel() {
  const int stored = platform::Store::GetInt(kLevelKey, 1);
  Unstored& u = UnstoredLevel();
  // With 5 stored and 3 set by PlayUnstored this returns 3. Once the store holds 7, the override
  // is dropped and 7 comes back.
  if (u.level && stored == u.storedWhenSet) return *u.level;
  u.level.reset();
  return stored;
}

void GameUI::AddLevel() {
  if (Unstored& u = UnstoredLevel(); u.level && GetLevel() == *u.level) {
    const int next = ClampToInt32(static_cast<int64_t>(*u.level) + 1);
    // With 10 stored and 4 played, a win moves the override to 5 and leaves the store alone. With
    // 10 played, 11 exceeds the stored level and is written.
    if (next <= u.storedWhenSet) {
      u.level = next;
      return;
    }
    // Ended before SettleHighestLevel, which reads the level through GetLevel and needs the one
    // just written.
    u.level.reset();
    platform::Store::BeginBatch();
    platform::Store::SetInt(kLevelKey, next);
    SettleHighestLevel();
    platform::Store::EndBatch();
    return;
  }
  // The next level and the highest one reach the file together, in one write.
  platform::Store::BeginBatch();
  // Added in 64 bits and then limited, so the largest level stays where it is instead of wrapping
  // to a negative one.
  platform::Store::SetInt(kLevelKey, ClampToInt32(static_cast<int64_t>(GetLevel()) + 1));
  SettleHighestLevel();
  platform::Store::EndBatch();
}

int GameUI::GetHighestLevel() {
  // The level to play counts too, as it may have been stored without the highest one being
  // updated.
  return std::max(platform::Store::GetInt(kHighestLevelKey, 1),
                  platform::Store::GetInt(kLevelKey, 1));
}

const char* GameUI::HighestLevelKey() {
  return kHighestLevelKey;
}

void GameUI::SettleHighestLevel() {
  const int level = GetLevel();
  if (platform::Store::GetInt(kHighestLevelKey, 1) < level)
    platform::Store::SetInt(kHighestLevelKey, level);
}

std::string GameUI::StarsKey(int level) {
  return StoreKeys::Stars(level);
}

int GameUI::GetBestStars(int level) {
  // The star keys have no rule in DeclareStoreRules, so a stored value out of range is limited
  // here on reading.
  return std::clamp(platform::Store::GetInt(StarsKey(level), 0), 0, 3);
}

void GameUI::RecordStars(int level, int stars) {
  stars = std::clamp(stars, 0, 3);
  if (level < 1 || stars <= GetBestStars(level)) return;
  platform::Store::SetInt(StarsKey(level), stars);
}

// GameoverUI calls this after the reward is credited. GetGameRewardCoin works from GetLevel, so
// moving the level earlier would change the amount.
void GameUI::ResumeHighestLevel() {
  const int highest = GetHighestLevel();
  if (GetLevel() < highest) platform::Store::SetInt(kLevelKey, highest);
}

std::string GameUI::GetCoinStr() {
  return kCoinKey;
}

int GameUI::GetCoin() {
  return platform::Store::GetInt(GetCoinStr(), 0);
}

void GameUI::AddCoin(int64_t value) {
  UpdateCoin = true;
  if (value > kMaxCoin) value = kMaxCoin;
  // A negative amount must not wrap the balance below zero.
  if (value < -kMaxCoin) value = -kMaxCoin;
  const int64_t before = GetCoin();
  int64_t sum = before + value;
  if (sum > kMaxCoin) sum = kMaxCoin;
  if (sum < 0) sum = 0;
  platform::Store::SetInt(GetCoinStr(), static_cast<int32_t>(sum));
  // Raised after the write, so listeners read the new balance. The count is what was really added:
  // at 2147483000, a credit of 1000 reports 647.
  if (sum > before) {
    GameEvent e;
    e.kind = GameEventKind::CoinsCredited;
    e.count = static_cast<int>(sum - before);
    GameEvents::Raise(e);
  }
}

void GameUI::SubtractCoin(int64_t value) {
  UpdateCoin = true;
  // A negative price counts as zero, so subtracting cannot credit coins.
  if (value < 0) value = 0;
  if (value > kMaxCoin) value = kMaxCoin;  // more than any balance; avoids overflow
  int64_t diff = static_cast<int64_t>(GetCoin()) - value;
  // Spending more than the balance empties it without telling the caller; whoever sells something
  // has to compare with GetCoin first.
  if (diff < 0) diff = 0;
  if (diff > kMaxCoin) diff = kMaxCoin;
  platform::Store::SetInt(GetCoinStr(), static_cast<int32_t>(diff));
}

std::string GameUI::FormatNumber(int64_t num) {
  struct Row {
    int64_t atLeast;
    double divisor;
    const char* suffix;
  };
  static constexpr Row kRows[] = {
      {1000000000000000LL, 1e15, "P"}, {1000000000000LL, 1e12, "T"}, {1000000000LL, 1e9, "B"},
      {1000000LL, 1e6, "M"},           {1000LL, 1e3, "K"},
  };
  if (static_cast<double>(num) >= 1e18)
    return FormatOneDecimal(static_cast<double>(num) / 1e18) + "E";
  // Largest first, and the first row that fits wins: 1234567 gives "1.2M" and 1500 gives "1.5K".
  // Numbers below 1000, negative ones included, are written in full.
  for (const Row& r : kRows)
    if (num >= r.atLeast) return FormatOneDecimal(static_cast<double>(num) / r.divisor) + r.suffix;
  return std::to_string(num);
}

// Made at start-up, kept for its storage (the reward is worked out on the static side).
std::string GameUI::rewardLine_ = TextFormat::Reserved(96);

float GameUI::GetGameRewardCoin(bool win) {
  int64_t times = GameControl::Inst ? GameControl::Inst->GameWinCount : 0;
  if (times == 13) times = 20;
  int64_t level = GetLevel();
  // The win count adds to the level before the multiplication: level 12 with a count of 3 pays 150
  // for a win and 120 for a loss.
  if (win) level += times;
  // 64-bit: a huge stored level must not wrap into a negative reward.
  const int64_t coin = level * 10;
  std::string& line = rewardLine_;
  // Assigning into the kept string reuses its storage, so a line that fits in it allocates
  // nothing.
  line.assign("GetGameRewardCoin Level ");
  TextFormat::AppendInt(line, GetLevel());
  line += "  Win ";
  line += win ? "True" : "False";
  line += "  Coin ";
  TextFormat::AppendInt(line, coin);
  line += "  Times ";
  TextFormat::AppendInt(line, times);
  platform::Log::Info(line);
  return static_cast<float>(coin);
}

// --- in-game display

void GameUI::Awake() {
  Inst = this;
  Language::InitLanguage();
}

void GameUI::Start() {
  platform::Node* root = GetNode();

  if (auto* setup = ButtonAt(root, "btnSetup")) {
    // A Ref, not the plain pointer: the listener may be called after the node is gone, and the
    // check inside then skips it.
    platform::Ref<platform::Node> self(root);
    setup->AddListener([self] {
      // Stops the game's time while the panel is open; the close listener from BtnClose sets it
      // back to 1.
      platform::Time::SetTimeScale(0);
      if (self)
        if (platform::Node* panel = self->Find("Setup")) panel->SetActive(true);
    });
  }

  // A run that ended during the ad before a reward is paid now.
  GameoverUI::PayPendingReward();
  if (platform::Node* coin = root->Find("Coin/Text")) _coin = coin->GetComponent<platform::Text>();
  // The balance from the first picture on, not only from the first fixed step.
  if (_coin) _coin->SetText(FormatNumber(GetCoin()));

  if (platform::Node* lv = root->Find("Level/LV")) {
    if (auto* caption = lv->GetComponent<platform::Text>()) {
      const std::string n = std::to_string(GetLevel());
      caption->SetText(Language::IsChinese() ? "第" + n + "关" : "Level " + n);
    }
  }

  if (auto* shop = ButtonAt(root, "btnShop"))
    shop->AddListener([] { platform::Runtime::Current().RequestLoad("Shop"); });

  BtnClose({root->Find("Setup")});

  if (platform::Input::GetKey(platform::Key::A)) {
    // Nothing holds on to it: it lives only as long as this step.
    auto registry = std::make_unique<SceneManager1>();
  }

  // Set for the first fixed step and cleared by the routine after it. From then on FixedUpdate
  // leaves the text alone until a balance change sets it again.
  UpdateCoin = true;
  StartRoutine(ClearCoinFlagLater());

  // Remembered because GetLevel moves on as soon as Gameover records a win.
  playedLevel_ = GetLevel();
  const int count = static_cast<int>(Levels.size());
  int n = GetLevel();
  // The level number is the index itself, so level 1 shows Levels[1]. With 20 entries, levels from
  // 20 on get a random one.
  if (n >= count) n = platform::RandomSource::Range(0, count);
  for (int i = 0; i < count; ++i)
    if (auto& level = Levels[static_cast<size_t>(i)]) level->SetActive(i == n);

  const int skin = SelectSkinUI::GetSkin();
  for (size_t i = 0; i < Players.size(); ++i)
    if (auto& player = Players[i]) player->SetActive(static_cast<int>(i) == skin);
}

platform::Node* GameUI::ShownLevel() const {
  for (auto& level : Levels)
    if (level && level->ActiveSelf()) return level.Get();
  return nullptr;
}

platform::Routine GameUI::ClearCoinFlagLater() {
  co_await platform::WaitForFixedUpdate{};
  UpdateCoin = false;
}

void GameUI::FixedUpdate() {
  if (!UpdateCoin) return;
  if (_coin) _coin->SetText(FormatNumber(GetCoin()));
}

void GameUI::Init() {
  if (Tip) Tip->SetActive(false);
  if (platform::Node* shop = GetNode()->Find("btnShop")) shop->SetActive(false);
}

void GameUI::Play() {
  platform::Runtime::Current().RequestLoad("GameMission");
}

void GameUI::Gameover(bool win) {
  // EndState leaves -1 on the first call, so a later one can neither turn a loss into a win nor
  // advance the level twice.
  if (EndState != -1) return;
  platform::Log::Info(std::string("Gameover ") + (win ? "True" : "False"));
  UpdateCoin = true;
  // Set before the panel is activated, since GameoverUI reads it to work out the reward.
  EndState = win ? 1 : 0;
  if (win) {
    if (platform::Node* panel = GetNode()->Find("GameWin")) panel->SetActive(true);
    AddLevel();
  } else {
    if (platform::Node* panel = GetNode()->Find("GameFail")) panel->SetActive(true);
  }
}

void GameUI::ShowReward(float coin) {
  // Truncate toward zero; out-of-range values saturate instead of wrapping.
  int64_t whole = 0;
  // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
  // values out of range. The limits are powers of two, which a float holds exactly; 2147483647 it
  // cannot.
  if (std::isnan(coin))
    whole = 0;
  else if (coin >= 2147483648.0f)
    whole = kMaxCoin;
  else if (coin <= -2147483648.0f)
    whole = std::numeric_limits<int32_t>::min();
  else
    whole = static_cast<int32_t>(coin);
  AddCoin(whole);
}

void GameUI::HideFx() {
  if (platform::Node* fx = GetNode()->Find("FXDiamond")) fx->SetActive(false);
}

void GameUI::BtnClose(const std::vector<platform::Node*>& panels) {
  for (platform::Node* panel : panels) {
    // Find gives null for a missing panel, and that is skipped quietly; a panel without a close
    // button is logged, since it could not be closed.
    if (!panel) continue;
    platform::Node* close = panel->Find("btnClose");
    auto* button = close ? close->GetComponent<platform::Button>() : nullptr;
    if (!button) {
      platform::Log::Error(panel->Name() + " not have close");
      continue;
    }
    platform::Ref<platform::Node> target(panel);
    button->AddListener([target] {
      platform::Time::SetTimeScale(1);
      if (target) target->SetActive(false);
    });
  }
}

void GameUI::Describe(platform::ComponentType<GameUI>& t) {
  t.Field("Tip", &GameUI::Tip)
      .Field("EndState", &GameUI::EndState)
      .Field("Levels", &GameUI::Levels)
      .Field("Players", &GameUI::Players);
}

}  // namespace stilts
