// A button: click listeners, run in the order they were added, when it is
// clicked while active, enabled and interactable.
#pragma once

#include <functional>
#include <vector>

#include "platform/math/Color.h"
#include "platform/widgets/Widget.h"

namespace platform {

template <class T>
class ComponentType;

class Button : public Widget {
 public:
  Button() {
    raycastTarget = true;
    look_ = Look::Button;
  }

  bool interactable = true;
  Color color{0.95f, 0.75f, 0.2f, 1};

  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }
  // What a tap does; false when the button does not take clicks now.
  bool Click();
  bool Clickable() const;

  static void Describe(ComponentType<Button>& t);

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace platform
