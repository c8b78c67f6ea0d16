// A floor, cubes and trigger volumes in a fresh scene, for the physics tests.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "support/Harness.h"

namespace stilts::test {

enum class BodyKind { None, Kinematic, Dynamic };

// Records the trigger contacts its node receives.
class TriggerLog : public platform::Component {
 public:
  std::vector<std::string> entered;  // names of the other nodes
  void OnTriggerEnter(platform::Collider& other) override {
    entered.push_back(other.GetNode()->Name());
  }
};

class PhysicsTestScene {
 public:
  Harness h;  // before scene: the scene lives in its runtime
  platform::Scene& scene;

  PhysicsTestScene() : scene(h.NewScene("Physics")) {}

  // A slab whose top face is at height top.
  platform::Node* Floor(float top = 0, platform::Vec3 size = {40, 1, 40},
                        const std::string& name = "Floor") {
    platform::Node* n = scene.CreateNode(name);
    n->SetPosition({0, top - size.y * 0.5f, 0});
    n->AddComponent<platform::BoxCollider>()->size = size;
    return n;
  }

  // A game cube: edge 0.5, pivot at the centre of its bottom face.
  platform::Node* Cube(const std::string& name, platform::Vec3 at, BodyKind kind,
                       bool trigger = false, platform::Node* parent = nullptr) {
    platform::Node* n = scene.CreateNode(name, parent);
    n->SetPosition(at);
    auto* c = n->AddComponent<platform::BoxCollider>();
    c->size = {0.5f, 0.5f, 0.5f};
    c->center = {0, 0.25f, 0};
    c->isTrigger = trigger;
    if (kind != BodyKind::None)
      n->AddComponent<platform::Rigidbody>()->SetIsKinematic(kind == BodyKind::Kinematic);
    return n;
  }

  // A box volume centred on its node.
  platform::Node* Box(const std::string& name, platform::Vec3 at, platform::Vec3 size,
                      bool trigger) {
    platform::Node* n = scene.CreateNode(name);
    n->SetPosition(at);
    auto* c = n->AddComponent<platform::BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return n;
  }

  platform::PhysicsWorld* World() { return platform::PhysicsWorld::Of(&h.Scene(), false); }
};

}  // namespace stilts::test
