// Pages of the level-select screen: the tiles under this node (MissionButtons,
// in child order) show one page of levels at a time, from the page holding
// the current level on; Prev and Next turn pages, up to the page of the
// highest level reached, so the screen serves any number of levels.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

namespace stilts {

class MissionPage : public platform::Component {
 public:
  platform::Ref<platform::Button> Prev;
  platform::Ref<platform::Button> Next;
  platform::Ref<platform::Text> Caption;  // "21-40"

  int Page() const { return page_; }
  int LastPage() const;
  int PerPage() const;
  void ShowPage(int page);

  void Start() override;
  static void Describe(platform::ComponentType<MissionPage>& t);

 private:
  int page_ = 0;
};

}  // namespace stilts
