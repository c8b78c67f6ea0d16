/*
 * Fills a ComponentRegistry with the widget, camera, mesh and animation component types, giving
 * each member the key that scene files use for it. RegisterPlatformComponents is the entry point;
 * widget kinds also pass through WidgetFields, and the physics types join the same registry at the
 * end. The scene loader refuses a key that a type does not list here, so renaming or dropping a
 * key makes files that use it fail to load.
 */
#include "platform/content/PlatformComponents.h"

#include "platform/anim/Animator.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/MeshShape.h"
#include "platform/widgets/Text.h"

namespace platform {

void AnimState::Describe(RecordType<AnimState>& t) {
  t.Field("name", &AnimState::name)
      .Field("clip", &AnimState::clip)
      .Field("duration", &AnimState::duration)
      .Field("amplitude", &AnimState::amplitude)
      .Field("loop", &AnimState::loop)
      .Field("whileBool", &AnimState::whileBool);
}

// A template because each widget kind has its own ComponentType<W>. W must be Widget or derive
// from it, since the member pointers are Widget's.
template <class W>
static void WidgetFields(ComponentType<W>& t) {
  t.Field("anchorMin", &Widget::anchorMin)
      .Field("anchorMax", &Widget::anchorMax)
      .Field("position", &Widget::position)
      .Field("size", &Widget::size)
      .Field("raycastTarget", &Widget::raycastTarget);
}

void RegisterPlatformComponents(ComponentRegistry& r) {
  // The numbers are written out by hand, so they must agree with the enumerators' values.
  r.RegisterEnum<MeshShape::Kind>({{"Box", 0}, {"Water", 1}});
  r.RegisterEnum<Text::Align>({{"Left", 0}, {"Center", 1}, {"Right", 2}});

  r.Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClip", &Camera::nearClip)
      .Field("farClip", &Camera::farClip)
      .Field("background", &Camera::background);
  r.Register<MeshShape>("MeshShape")
      .Field("kind", &MeshShape::kind)
      .Field("size", &MeshShape::size)
      .Field("center", &MeshShape::center)
      .Field("color", &MeshShape::color);
  // Kept in a variable because WidgetFields takes it by reference. Listing the shared fields is a
  // separate call for each widget kind.
  auto widget = r.Register<Widget>("Widget");
  WidgetFields(widget);
  auto button = r.Register<Button>("Button");
  WidgetFields(button);
  button.Field("interactable", &Button::interactable).Field("color", &Button::color);
  auto text = r.Register<Text>("Text");
  WidgetFields(text);
  text.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("align", &Text::align);
  auto image = r.Register<Image>("Image");
  WidgetFields(image);
  image.Field("color", &Image::color).Field("icon", &Image::icon).Field("rounded", &Image::rounded);
  r.Register<Animator>("Animator")
      .Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState)
      .Field("speed", &Animator::speed);

  RegisterPhysicsComponents(r);
}

}  // namespace platform
