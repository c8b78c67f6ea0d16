/*
 * Describes the common widget fields first, then the button's own two.
 */
#include "platform/widgets/Button.h"

#include "platform/widgets/WidgetFields.h"

namespace platform {

void Button::Describe(ComponentType<Button>& t) {
  DescribeWidgetFields(t);
  t.Field("interactable", &Button::interactable).Field("color", &Button::color);
}

}  // namespace platform
