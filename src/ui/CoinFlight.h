// Coins fly to the counter when the balance is credited: a handful of coin
// images from where the reward was shown to the counter's icon, which bumps as
// each arrives. A credit made just before a scene load (the end screens load
// the next level at once) flies in the scene that follows.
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
class Widget;
}  // namespace platform

namespace stilts {

class CoinFlight : public platform::Component, public GameEventListener {
 public:
  std::vector<platform::Ref<platform::Image>> Coins;  // the images that fly
  platform::Ref<platform::Widget> Target;             // the counter's icon
  platform::Vec2 From{270, 470};  // reference pixels: where the reward was shown
  float Scatter = 70;             // reference pixels the coins start apart
  float Duration = 0.8f;          // seconds one coin flies
  float Stagger = 0.07f;          // seconds between two coins

  void OnGameEvent(const GameEvent& e) override;
  bool Flying() const;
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
  std::vector<Flight> flights_;  // one per coin image
  platform::Vec2 targetSize_{};
  float bump_ = 0;
};

}  // namespace stilts
