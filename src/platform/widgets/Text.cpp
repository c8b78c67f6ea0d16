/*
 * Lists a label's fields for scene files, the ones shared by the widgets first and then the
 * label's own.
 */
#include "platform/widgets/Text.h"

#include "platform/widgets/WidgetFields.h"

namespace platform {

void Text::Describe(ComponentType<Text>& t) {
  DescribeWidgetFields(t);
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("align", &Text::align)
      .Field("outline", &Text::outline)
      .Field("outlineWidth", &Text::outlineWidth);
}

}  // namespace platform
