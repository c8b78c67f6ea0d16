// The first-run lesson: until a level has been won, an animated hand shows
// the drag the next piece of track needs (right to spread the legs before a
// wall in the middle or cubes out wide, left to close them before cubes in
// the middle or walls at the sides), with a line of text in the player's
// language. Just before the first obstacle the game slows down until the
// player drags. Once the character is past that obstacle the lesson fades out
// and is stored as seen, so it never comes back. It sits below the character
// and its starting cubes, and never takes the pointer.
#pragma once

#include <string>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "util/StoreKeys.h"

namespace platform {
class Node;
class Text;
class Widget;
}  // namespace platform

namespace stilts {

class TutorialHand : public platform::Component {
 public:
  enum class Phase { Waiting, Showing, Leaving, Gone };
  enum class Drag { None, Spread, Close };

  platform::Ref<platform::Widget> Hand;
  platform::Ref<platform::Text> Label;
  platform::Ref<platform::Node> Player;
  // In English; shown in the player's language through the phrase table.
  std::string SpreadText = "Drag right to spread your legs";
  std::string CloseText = "Drag left to close them";
  float Sweep = 120;    // reference pixels the hand travels
  float Period = 1.2f;  // seconds of one stroke of the hand
  float PassBy = 1.5f;  // units past the obstacle's far side that end the lesson
  std::string SeenKey = StoreKeys::kTutorialSeen;
  // Sideways distance of a foot from the middle with the legs closed and spread.
  float ClosedLane = 0.3f;
  float SpreadLane = 1.2f;
  // The game runs at SlowScale from SlowBefore units before the first
  // obstacle until the player drags, or for SlowMost real seconds at most.
  float SlowScale = 0.35f;
  float SlowBefore = 4.5f;
  float SlowMost = 6;

  bool Wanted() const;  // no level won yet, and not seen to its end
  Phase CurrentPhase() const { return phase_; }
  // The obstacle the lesson is about (nullptr when the level has none).
  platform::Node* Obstacle() const { return obstacle_.Get(); }
  // What the hand shows now.
  Drag Shown() const { return shown_; }
  // The game is slowed down for the lesson.
  bool Slowing() const { return slowing_; }
  // The drag a piece of track (a stack or a wall) asks for.
  Drag Needs(const platform::Node& piece) const;

  void Start() override;
  void Update() override;
  void OnDisable() override;

  static void Describe(platform::ComponentType<TutorialHand>& t);

 private:
  void FindObstacle();
  bool Passed() const;
  void Place(float x, float scale, float alpha);
  Drag NextNeed();
  void Slow(bool wanted, float dt);
  void Show(Drag d);

  platform::Ref<platform::Node> obstacle_;
  platform::Ref<platform::Node> level_;
  int cursor_ = 0;              // the first piece of the level not yet passed
  std::string spread_, close_;  // the texts in the language they were made for
  int language_ = 0;
  platform::Vec2 home_{};
  platform::Vec2 handSize_{};
  float clock_ = 0;
  float leave_ = 0;
  Phase phase_ = Phase::Waiting;
  Drag shown_ = Drag::None;
  bool slowing_ = false;    // the time scale is ours, below 1
  bool slowDone_ = false;   // the player dragged (or waited long enough): never again
  float slowFor_ = 0;       // real seconds slowed so far
  float weightAtSlow_ = 0;  // the legs' weight when the slow-down began
};

}  // namespace stilts
