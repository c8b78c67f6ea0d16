// One foot: rides at the bottom of its column, collects cube pairs of its
// colour, loses pairs at obstacles, over water and on the finish steps.
#pragma once

#include <vector>

#include "game/ColorTags.h"
#include "game/GameEvents.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "util/ScratchPool.h"
#include "util/TextFormat.h"

namespace platform {
class Collider;
class Node;
}  // namespace platform

namespace stilts {

class BlockData;
class BlockList;

class BlockPicker : public platform::Component {
 public:
  static constexpr float Height = 0.25f;
  // The picker created last.
  static platform::Ref<BlockPicker> Inst;

  ColorTags Tag = ColorTags::Yellow;
  platform::Ref<stilts::BlockList> BlockList;
  std::vector<platform::Ref<platform::Node>> RayList;
  float CubeInterval = 0.7f;

  void AddCube(BlockData* left, BlockData* right);
  void CollidedBlock(platform::Collider& other);
  void PushItem(BlockData* block);
  bool IsRayCast(BlockData* block);
  void UpdateCameraZooming();
  int CollideObstacle(BlockData* block);
  void PopItem(int num, bool setBottom);
  void PopItem();
  void CheckGround();

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerEnter(platform::Collider& other) override;

  static void Describe(platform::ComponentType<BlockPicker>& t);

 private:
  void FinishStep(platform::Node* step);
  // Pops num pairs (below 0: all) and tells the listeners what left.
  void PopPairs(int num, bool setBottom, LossCause cause);

  bool _offTheGround = false;
  platform::Vec3 _preCheckGround{0, 0, 0};
  // Made with the component and kept for their storage, so play never grows
  // them: the ground line, and the lists gathered by pick-ups and obstacles
  // (each lease is a vector of its own).
  std::string groundLine_ = TextFormat::Reserved(128);
  ScratchPool<BlockData*> lists_{32, 4};
};

}  // namespace stilts
