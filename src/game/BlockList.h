// A column of cubes under one foot, top cube first. New cubes come in at the
// bottom, lost cubes leave from the bottom.
#pragma once

#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace stilts {

class BlockData;

class BlockList : public platform::Component {
 public:
  static const platform::Vec3 AddOffset;
  static constexpr float ParentRatio = 1.0f;
  static constexpr float AnimDuration = 0.1f;

  platform::Vec3 BottomOffset{0, 0, 0};
  platform::Vec3 BottomPosition{0, 0, 0};

  void InitAddItem(BlockData* item);
  void PushItemList(const std::vector<BlockData*>& item);
  // The removed cubes, bottom-most first; the list is valid until the next pop.
  const std::vector<BlockData*>& PopItemList(int num, bool setBottom);
  void ItemMove(platform::Vec3 bottomPosition);
  void SetIsKinematic(bool value);
  void ResetBottomPosition();
  platform::Vec3 GetBottomOffset(float y) const;
  platform::Vec3 GetTop() const;
  float GetTopY() const;
  platform::Vec3 GetBottom() const;
  float GetBottomY() const;
  bool CheckCubeNum(int num) const;
  int GetCubeNum() const;
  const std::vector<BlockData*>& Items() const;

  void Awake() override;
  void FixedUpdate() override;

  static void Describe(platform::ComponentType<BlockList>& t);

 private:
  // Vertical distance between neighbouring cubes.
  static platform::Vec3 Step();
  // True when ResetBottomPosition would leave BottomPosition as it is, to the bit.
  bool ResetIsNoOp() const;

  std::vector<BlockData*> _items;
  std::vector<BlockData*> _popped;  // result of the last pop, kept for its storage
};

}  // namespace stilts
