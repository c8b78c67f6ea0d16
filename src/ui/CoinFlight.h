// Coins fly to the counter when the balance is credited: a handful of coin
// images from where the reward was shown to the counter's icon, which bumps as
// each arrives while the counter counts up to the new balance (and the reward
// shown counts down). The end screens wait for it before they load the next
// level; a credit made with a load already on its way flies in the scene
// that follows.
#pragma once

#include <cstdint>
#include <vector>

#include "game/GameEvents.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {
class Image;
class Text;
class Widget;
}  // namespace platform

namespace stilts {

class CoinFlight : public platform::Component, public GameEventListener {
 public:
  std::vector<platform::Ref<platform::Image>> Coins;  // the images that fly
  platform::Ref<platform::Widget> Target;             // the counter's icon
  platform::Ref<platform::Text> Counter;              // the balance, counted up while coins fly
  // The reward labels (one per end panel): the flight sets off from the one
  // shown and counts it down. None shown: it sets off from From.
  std::vector<platform::Ref<platform::Text>> Sources;
  platform::Vec2 From{270, 470};  // reference pixels: where the reward was shown
  float Scatter = 70;             // reference pixels the coins start apart
  float Duration = 0.8f;          // seconds one coin flies
  float Stagger = 0.07f;          // seconds between two coins
  float Hold = 0.35f;             // seconds the new balance stays in view before a load

  void OnGameEvent(const GameEvent& e) override;
  bool Flying() const;
  // Coins credited that still fly, or wait to, in any scene's flight.
  static bool Busy();
  // The balance the counter shows now (the stored one when nothing flies).
  int64_t Shown() const;
  // Coins credited that no flight has shown yet (kept across scene loads).
  static int64_t Pending();
  static void ResetPending();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Describe(platform::ComponentType<CoinFlight>& t);

 private:
  void Launch();

  struct Flight {
    float wait = 0;  // seconds before it sets off
    float age = 0;
    bool on = false;
  };
  std::vector<Flight> flights_;    // one per coin image
  int64_t from_ = 0, amount_ = 0;  // the balance before the credit, and the credit
  int landed_ = 0;
  float hold_ = 0;  // left of Hold after the last coin landed
  platform::Text* source_ = nullptr;
  platform::Vec2 targetSize_{};
  float bump_ = 0;
};

}  // namespace stilts
