/*
 * Publishes an image's colour, icon and rounding to scene content, after the shared widget fields.
 */
#include "platform/widgets/Image.h"

#include "platform/widgets/WidgetFields.h"

namespace platform {

void Image::Describe(ComponentType<Image>& t) {
  DescribeWidgetFields(t);
  t.Field("color", &Image::color).Field("icon", &Image::icon).Field("rounded", &Image::rounded);
}

}  // namespace platform
