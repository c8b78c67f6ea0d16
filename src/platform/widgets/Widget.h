// On-screen widgets are nodes with a Widget component: a rectangle placed by
// anchors inside its parent widget's rectangle (or the screen). Layout is in
// reference pixels of a 540 x 960 portrait screen, scaled to the real one.
// Screen coordinates have their origin top-left, y down, like the pointer.
//
// Module widgets: stands on content and core; never includes physics, anim or
// audio. The front end only draws them.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

class Scene;
template <class T>
class ComponentType;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

class Widget : public Component {
 public:
  static constexpr float kReferenceWidth = 540;
  static constexpr float kReferenceHeight = 960;

  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle, y from the top
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 position{};             // offset of the centre, reference pixels
  Vec2 size{100, 40};          // added to the anchored extent, reference pixels
  bool raycastTarget = false;  // blocks the pointer (buttons, panels)

  // What the front end draws for it; set by the kind of widget, so drawing
  // needs no type test.
  enum class Look { Panel, Text, Button, Image, Particles };
  Look GetLook() const { return look_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The scene's active widgets in drawing order (depth first, a node's
  // widgets in their order on it), sorted again only after a change. Buttons
  // are listed from creation on, enabled or not, so a disabled one is drawn
  // greyed: the caller skips those whose node is not active.
  static const std::vector<Component*>& InDrawOrder(Scene& scene);

  Rect ScreenRect() const;
  static float CanvasScale();

  // Is the pointer over an active control that takes the pointer?
  static bool IsPointerOverControl(Vec2 screenPoint);
  // The topmost active pointer target at the point, or nullptr.
  static Widget* TopmostAt(Vec2 screenPoint);
  // Presses and releases on buttons: called by the runtime with each frame's input.
  static void ProcessPointer(bool down, bool up, Vec2 point);
  static const std::vector<Widget*>& Targets();
  static void Describe(ComponentType<Widget>& t);

 protected:
  Look look_ = Look::Panel;

 private:
  // The screen's rectangle and the canvas scale, read from the runtime once
  // for a whole chain of parents (and a whole pointer test).
  static Rect Screen();
  Rect ScreenRectIn(const Rect& screen, float scale) const;
};

}  // namespace platform
