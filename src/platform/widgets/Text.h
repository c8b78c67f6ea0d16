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
  enum class Align { Left, Center, Right };
  std::string text;
  float fontSize = 28;
  Color color{1, 1, 1, 1};
  Align align = Align::Center;
  // A ring drawn round each glyph, for labels over a busy or same-coloured
  // scene; an alpha of 0 draws none (a soft shadow then).
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0.08f;  // a fraction of the font size

  Text() { look_ = Look::Text; }

  const std::string& GetText() const { return text; }
  // Moves its by-value argument, so a temporary string is not copied.
  void SetText(std::string t) { text = std::move(t); }
  static void Describe(ComponentType<Text>& t);
};

}  // namespace platform
