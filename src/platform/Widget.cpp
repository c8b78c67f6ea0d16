/*
 * Lays out screen widgets and routes pointer presses to buttons. Enabled widgets that accept
 * pointer hits sit in a shared registry, and hit tests pick the one latest in tree order. A press
 * remembers the button under the pointer, and the release clicks it only if it is still the
 * topmost there.
 */
#include "platform/Widget.h"

#include <algorithm>

#include "platform/Button.h"
#include "platform/Node.h"
#include "platform/Runtime.h"

namespace platform {

namespace {
std::vector<Widget*>& Registry() {
  static std::vector<Widget*> r;
  return r;
}
Ref<Button>& Pressed() {
  static Ref<Button> b;
  return b;
}

// Position of n in a depth-first walk, as a path of sibling indices.
std::vector<int> TreeKey(const Node* n) {
  // Keys compare element by element: {1} comes after {0, 5}, and a child {0, 2, 1} after its
  // parent {0, 2}, so children lie above parents.
  std::vector<int> key;
  for (; n && !n->IsSceneRoot(); n = n->RawParent()) key.push_back(n->SiblingIndex());
  std::reverse(key.begin(), key.end());
  return key;
}
}  // namespace

void Widget::OnEnable() {
  // The flag is read only here, so a later change takes effect at the next enable.
  if (raycastTarget) Registry().push_back(this);
}

void Widget::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<Widget*>& Widget::Targets() {
  return Registry();
}

float Widget::CanvasScale() {
  if (!Runtime::Exists()) return 1.0f;
  float sx = static_cast<float>(Runtime::Current().ScreenWidth()) / kReferenceWidth;
  float sy = static_cast<float>(Runtime::Current().ScreenHeight()) / kReferenceHeight;
  // The smaller ratio keeps the whole reference area on the screen.
  return std::min(sx, sy);
}

Rect Widget::ScreenRect() const {
  Rect parent{0, 0, Widget::kReferenceWidth, Widget::kReferenceHeight};
  if (Runtime::Exists())
    parent = {0, 0, static_cast<float>(Runtime::Current().ScreenWidth()),
              static_cast<float>(Runtime::Current().ScreenHeight())};
  for (Node* p = GetNode() ? GetNode()->Parent() : nullptr; p; p = p->Parent())
    if (auto* w = p->GetComponent<Widget>()) {
      // The nearest widget above is enough, since its own rectangle already includes its
      // ancestors.
      parent = w->ScreenRect();
      break;
    }
  float s = CanvasScale();
  float ax0 = parent.x + anchorMin.x * parent.w, ax1 = parent.x + anchorMax.x * parent.w;
  float ay0 = parent.y + anchorMin.y * parent.h, ay1 = parent.y + anchorMax.y * parent.h;
  // Anchors are fractions of the parent, while size and position are in reference units. With a
  // parent 1000 wide, both anchors at 0.5, size 200 and scale 0.5, the width is 100 and the left
  // edge 450.
  float w = (ax1 - ax0) + size.x * s;
  float h = (ay1 - ay0) + size.y * s;
  float cx = (ax0 + ax1) * 0.5f + position.x * s;
  float cy = (ay0 + ay1) * 0.5f + position.y * s;
  return {cx - w * 0.5f, cy - h * 0.5f, w, h};
}

Widget* Widget::TopmostAt(Vec2 p) {
  Widget* best = nullptr;
  std::vector<int> bestKey;
  for (Widget* w : Registry()) {
    if (!w->IsActiveAndEnabled() || !w->ScreenRect().Contains(p)) continue;
    std::vector<int> key = TreeKey(w->GetNode());
    if (!best || bestKey < key) {
      best = w;
      bestKey = std::move(key);
    }
  }
  return best;
}

bool Widget::IsPointerOverControl(Vec2 p) {
  return TopmostAt(p) != nullptr;
}

void Widget::ProcessPointer(bool down, bool up, Vec2 p) {
  // Null when the topmost widget is not a button, so a hit-accepting widget in front blocks the
  // button behind it.
  if (down) Pressed() = Ref<Button>(dynamic_cast<Button*>(TopmostAt(p)));
  if (up) {
    Button* b = Pressed().Get();
    Pressed().Reset();
    if (b && TopmostAt(p) == b) b->Click();
  }
}

bool Button::Clickable() const {
  return interactable && IsActiveAndEnabled();
}

bool Button::Click() {
  if (!Clickable()) return false;
  auto copy = listeners_;  // a listener may add listeners or load a scene
  for (auto& l : copy) l();
  return true;
}

}  // namespace platform
