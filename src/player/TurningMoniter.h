// A turn zone: a trigger that carries the character around a bend.
#pragma once

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"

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

  void OnTriggerEnter(platform::Collider& other) override;

  static void Describe(platform::ComponentType<TurningMoniter>& t);

 private:
  void PlayerRotates();
};

}  // namespace stilts
