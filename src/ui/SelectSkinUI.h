// The skin shop (the instance side) and the skin operations of the progress
// store (the static side): chosen skin, owned skins and the price rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "ui/SkinType.h"

namespace platform {
class Node;
class Button;
class Text;
}  // namespace platform

namespace stilts {

class SelectSkinUI : public platform::Component {
 public:
  // --- skin operations
  static int GetSkin();
  static void SetSkin(int index);
  static bool IsBuySkin(int index);
  static void SetBuySkin(int index);
  // Price of a skin: index * index * 100 + 100.
  static int GetCoin(int index);

  // --- shop
  // The skin being looked at; kept across scene loads, never stored.
  static int Index;
  // Static fields as a session starts with them (called by the host).
  static void ResetStatics() { Index = 0; }
  SkinType Type = SkinType::LeftRight;
  platform::Ref<platform::Button> Back;
  platform::Ref<platform::Text> TxtCoin;
  platform::Ref<platform::Button> BtnBuy;
  platform::Ref<platform::Text> BuyCoin;
  platform::Ref<platform::Button> BtnUse;
  std::vector<platform::Ref<platform::Node>> Skins;
  // The grid cell last tapped wears this colour (and shows its "Selected" child).
  platform::Color SelectedCellColor{1, 0.88f, 0.4f, 1};

  void UpdateList();
  void UpdateShow();
  void UpdateLeftRight();
  void OnClickGrid(int i);
  void OnBuy();
  void OnUse();
  void ShowSuccess();
  void ShowSuccessHandler();

  void Start() override;
  void Update() override;

  static void Describe(platform::ComponentType<SelectSkinUI>& t);

 private:
  std::vector<platform::Color> cellColors_;  // each grid cell's own colour
};

}  // namespace stilts
