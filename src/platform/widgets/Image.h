// A filled rectangle, optionally with a simple icon drawn on it.
#pragma once

#include <string>

#include "platform/math/Color.h"
#include "platform/widgets/Widget.h"

namespace platform {

template <class T>
class ComponentType;

class Image : public Widget {
 public:
  Color color{1, 1, 1, 1};
  std::string icon;  // "", "coin", "gear", "speaker", "mute", "note", "note-off", "play",
                     // "arrow-left", "arrow-right", ...
  bool rounded = true;

  Image() { look_ = Look::Image; }

  static void Describe(ComponentType<Image>& t);
};

}  // namespace platform
