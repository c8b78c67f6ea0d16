// A text label (UTF-8).
#pragma once

#include <string>

#include "platform/math/Color.h"
#include "platform/widgets/Widget.h"

namespace platform {

template <class T>
class ComponentType;

class Text : public Widget {
 public:
  // RegisterWidgetComponents repeats these as Left 0, Center 1 and Right 2, so a change of order
  // must be made there too.
  enum class Align { Left, Center, Right };
  std::string text;
  float fontSize = 28;
  Color color{1, 1, 1, 1};
  Align align = Align::Center;

  Text() { look_ = Look::Text; }

  const std::string& GetText() const { return text; }
  // Moves its by-value argument, so a temporary string is not copied.
  void SetText(std::string t) { text = std::move(t); }
  static void Describe(ComponentType<Text>& t);
};

}  // namespace platform
