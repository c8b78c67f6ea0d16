// The first-run lesson: until a level has been won, an animated hand shows
// the drag while the first obstacle comes near, drag right to spread the
// legs and left to close them, with a line of text in the player's language.
// Once the character is past that obstacle it fades out and is stored as
// seen, so it never comes back. It sits below the character and its starting
// cubes, and never takes the pointer.
#pragma once

#include <string>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {
class Node;
class Text;
class Widget;
}  // namespace platform

namespace stilts {

class TutorialHand : public platform::Component {
 public:
  enum class Phase { Waiting, Showing, Leaving, Gone };

  platform::Ref<platform::Widget> Hand;
  platform::Ref<platform::Text> Label;
  platform::Ref<platform::Node> Player;
  // In English; shown in the player's language through the phrase table.
  std::string SpreadText = "Drag right to spread your legs";
  std::string CloseText = "Drag left to close them";
  float Sweep = 120;    // reference pixels the hand travels
  float Period = 1.8f;  // seconds of one spread and close
  float PassBy = 1.5f;  // units past the obstacle's far side that end the lesson
  std::string SeenKey = "tutorialSeen";

  bool Wanted() const;  // no level won yet, and not seen to its end
  Phase CurrentPhase() const { return phase_; }
  // The obstacle the lesson is about (nullptr when the level has none).
  platform::Node* Obstacle() const { return obstacle_.Get(); }

  void Start() override;
  void Update() override;

  static void Describe(platform::ComponentType<TutorialHand>& t);

 private:
  void FindObstacle();
  bool Passed() const;
  void Place(float x, float scale, float alpha);

  platform::Ref<platform::Node> obstacle_;
  std::string spread_, close_;  // the texts in the language they were made for
  int language_ = 0;
  platform::Vec2 home_{};
  platform::Vec2 handSize_{};
  float clock_ = 0;
  float leave_ = 0;
  Phase phase_ = Phase::Waiting;
};

}  // namespace stilts
