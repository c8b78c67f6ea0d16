/*
 * Places widgets, keeps them in drawing order and routes pointer presses. Enabled pointer targets
 * sit in one shared list, from which TopmostAt picks the one drawn last at a point; ProcessPointer
 * asks it on press and again on release, so a click needs both on the same button. Drawing uses a
 * separate list in each scene, kept up by the lifecycle methods. Rectangles are worked out on
 * request, through the nearest ancestor widget.
 */
#include "platform/widgets/Widget.h"

#include <algorithm>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/WidgetFields.h"

namespace platform {

namespace {
std::vector<Widget*>& Registry() {
  static std::vector<Widget*> r;
  return r;
}
// Carries the pressed button from the frame of the press to the frame of the release.
Ref<Button>& Pressed() {
  static Ref<Button> b;
  return b;
}

// Whether a comes after b in a depth-first walk of the tree (drawn later, so on top).
bool DrawnAfter(const Node* a, const Node* b) {
  // Walk both up to their common ancestor, then compare the children below it.
  auto depth = [](const Node* n) {
    int d = 0;
    for (; n && !n->IsSceneRoot(); n = n->RawParent()) ++d;
    return d;
  };
  int da = depth(a), db = depth(b);
  const Node* x = a;
  const Node* y = b;
  while (da > db) x = x->RawParent(), --da;
  while (db > da) y = y->RawParent(), --db;
  // Meeting here means one node is the other's ancestor or the same node. If a started at depth 3
  // and b at 1, da has dropped to 1, so a is the descendant.
  if (x == y) return a != b && da < depth(a);  // a is below b: drawn after it
  while (x->RawParent() != y->RawParent()) x = x->RawParent(), y = y->RawParent();
  return x->SiblingIndex() > y->SiblingIndex();
}
}  // namespace

void Widget::Awake() {
  // A button shows whether or not it takes presses (a disabled one greyed).
  if (look_ == Look::Button)
    if (Scene* s = GetNode()->GetScene()) s->AddDrawable(Scene::kWidgets, this);
}

void Widget::OnEnable() {
  // The flag is read only on enabling, so changing it later takes effect at the next enable.
  if (raycastTarget) Registry().push_back(this);
  Scene* s = GetNode()->GetScene();
  // A button is already listed by Awake, and the check keeps it from being added twice.
  if (s && Host().drawScene != s) s->AddDrawable(Scene::kWidgets, this);
}

void Widget::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  if (look_ == Look::Button) return;  // listed until destroyed
  if (Scene* s = Host().drawScene) s->RemoveDrawable(this);
}

void Widget::OnDestroy() {
  if (Scene* s = Host().drawScene) s->RemoveDrawable(this);
}

const std::vector<Component*>& Widget::InDrawOrder(Scene& scene) {
  if (scene.DrawOrderChanged(Scene::kWidgets))
    scene.SortDrawables(Scene::kWidgets, [](const Component* a, const Component* b) {
      if (a == b) return false;
      const Node* na = a->GetNode();
      const Node* nb = b->GetNode();
      // The arguments are swapped because the sort asks whether a comes first, that is, whether b
      // is drawn after it.
      if (na != nb) return DrawnAfter(nb, na);
      for (const auto& c : na->Components()) {
        if (c.get() == a) return true;
        if (c.get() == b) return false;
      }
      return false;
    });
  return scene.Drawables(Scene::kWidgets);
}

const std::vector<Widget*>& Widget::Targets() {
  return Registry();
}

float Widget::CanvasScale() {
  if (!Runtime::Exists()) return 1.0f;
  float sx = static_cast<float>(Runtime::Current().ScreenWidth()) / kReferenceWidth;
  float sy = static_cast<float>(Runtime::Current().ScreenHeight()) / kReferenceHeight;
  // The smaller ratio lets the whole reference screen fit: 1080 x 1440 gives 2 and 1.5, so 1.5.
  return std::min(sx, sy);
}

Rect Widget::Screen() {
  if (!Runtime::Exists()) return {0, 0, Widget::kReferenceWidth, Widget::kReferenceHeight};
  const Runtime& rt = Runtime::Current();
  return {0, 0, static_cast<float>(rt.ScreenWidth()), static_cast<float>(rt.ScreenHeight())};
}

Rect Widget::ScreenRect() const {
  return ScreenRectIn(Screen(), CanvasScale());
}

Rect Widget::ScreenRectIn(const Rect& screen, float scale) const {
  Rect parent = screen;
  for (Node* p = GetNode() ? GetNode()->Parent() : nullptr; p; p = p->Parent())
    if (auto* w = p->GetComponent<Widget>()) {
      parent = w->ScreenRectIn(screen, scale);
      break;
    }
  const float s = scale;
  float ax0 = parent.x + anchorMin.x * parent.w, ax1 = parent.x + anchorMax.x * parent.w;
  float ay0 = parent.y + anchorMin.y * parent.h, ay1 = parent.y + anchorMax.y * parent.h;
  // Size adds to the anchored extent: anchors 0 to 1 in a parent 540 wide with size -20 give 520
  // at scale 1, while equal anchors leave size alone.
  float w = (ax1 - ax0) + size.x * s;
  float h = (ay1 - ay0) + size.y * s;
  float cx = (ax0 + ax1) * 0.5f + position.x * s;
  float cy = (ay0 + ay1) * 0.5f + position.y * s;
  return {cx - w * 0.5f, cy - h * 0.5f, w, h};
}

Widget* Widget::TopmostAt(Vec2 p) {
  Widget* best = nullptr;
  const Rect screen = Screen();
  const float scale = CanvasScale();
  for (Widget* w : Registry()) {
    if (!w->IsActiveAndEnabled() || !w->ScreenRectIn(screen, scale).Contains(p)) continue;
    if (!best || DrawnAfter(w->GetNode(), best->GetNode())) best = w;
  }
  return best;
}

bool Widget::IsPointerOverControl(Vec2 p) {
  return TopmostAt(p) != nullptr;
}

void Widget::ProcessPointer(bool down, bool up, Vec2 p) {
  // A topmost target that is no button casts to null, so a panel lying over a button absorbs the
  // press.
  if (down) Pressed() = Ref<Button>(dynamic_cast<Button*>(TopmostAt(p)));
  if (up) {
    Button* b = Pressed().Get();
    // Forgotten before Click runs its listeners, and also when the release lands elsewhere.
    Pressed().Reset();
    if (b && TopmostAt(p) == b) b->Click();
  }
}

// TopmostAt does not look at interactable, so a button refused here can still keep the pointer
// from what lies under it.
bool Button::Clickable() const {
  return interactable && IsActiveAndEnabled();
}

bool Button::Click() {
  if (!Clickable()) return false;
  auto copy = listeners_;  // a listener may add listeners or load a scene
  for (auto& l : copy) l();
  return true;
}

void Widget::Describe(ComponentType<Widget>& t) {
  DescribeWidgetFields(t);
}

}  // namespace platform
