// Registers the component types of the widgets (widgets, buttons, text, images, cameras, mesh
// shapes) for scene files.
#pragma once

namespace platform {

class ComponentRegistry;

void RegisterWidgetComponents(ComponentRegistry& registry);

}  // namespace platform
