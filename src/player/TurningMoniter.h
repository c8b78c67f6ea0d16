// A turn zone: a trigger that carries the character around a bend.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "player/GameState.h"
#include "util/TextFormat.h"

namespace platform {
class Node;
class Collider;
}  // namespace platform

namespace stilts {

class TurningMoniter : public platform::Component {
 public:
  platform::Vec3 playerRotate;
  platform::Ref<platform::Node> targetPos;
  platform::Ref<platform::Node> controlPoint;

  // The state of the level attempt being played (NONE while there is none); the
  // flow controller's folder, above this one, fills it in.
  static inline GameState (*AttemptState)() = nullptr;

  void OnTriggerEnter(platform::Collider& other) override;

  static void Describe(platform::ComponentType<TurningMoniter>& t);

 private:
  void PlayerRotates();
  std::string line_ = TextFormat::Reserved(64);  // the log line, kept for its storage
};

}  // namespace stilts
