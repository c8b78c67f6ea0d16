/*
 * Enters the widget component types and their enums into the registry, under the names that scene
 * files use for them.
 */
#include "platform/widgets/WidgetComponents.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/MeshShape.h"
#include "platform/widgets/ParticleEmitter.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Widget.h"

namespace platform {

void RegisterWidgetComponents(ComponentRegistry& r) {
  // Names are paired with enumerator values by hand, so a change to an enum's order must be
  // repeated here: Center is 1 because Align lists Left, Center, Right.
  r.RegisterEnum<MeshShape::Kind>({{"Box", 0}, {"Water", 1}});
  r.RegisterEnum<MeshShape::Mark>({{"None", 0}, {"Ring", 1}, {"Cross", 2}, {"Dot", 3}, {"Bar", 4}});
  r.RegisterEnum<Text::Align>({{"Left", 0}, {"Center", 1}, {"Right", 2}});
  r.Register<Camera>("Camera");
  r.Register<MeshShape>("MeshShape");
  r.Register<Widget>("Widget");
  r.Register<Button>("Button");
  r.Register<Text>("Text");
  r.Register<Image>("Image");
  r.RegisterEnum<ParticleEmitter::Space>({{"World", 0}, {"Screen", 1}});
  r.Register<ParticleEmitter>("ParticleEmitter");
}

}  // namespace platform
