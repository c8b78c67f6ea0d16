// The fields every widget type shares, for the Describe of each.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/widgets/Widget.h"

namespace platform {

template <class W>
void DescribeWidgetFields(ComponentType<W>& t) {
  t.Field("anchorMin", &Widget::anchorMin)
      .Field("anchorMax", &Widget::anchorMax)
      .Field("position", &Widget::position)
      .Field("size", &Widget::size)
      .Field("raycastTarget", &Widget::raycastTarget);
}

}  // namespace platform
