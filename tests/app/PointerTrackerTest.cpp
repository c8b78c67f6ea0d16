/*
 * Feeds finger and mouse events to a PointerTracker and checks the one pointer that comes out of
 * each frame. Events gather until EndFrame writes them to a FrameInput: pointerDown and pointerUp
 * then last for that frame only, while pointerHeld and the position carry over. Whichever finger
 * or mouse presses first owns the pointer until it lifts, and the others have no effect meanwhile.
 */
#include <gtest/gtest.h>

#include "app/PointerTracker.h"

namespace stilts::app {
namespace {

using platform::FrameInput;
using platform::Vec2;

// Ends the current frame into a new FrameInput. Each call uses up the pending press or release, so
// a bare Frame(t) in the tests steps past one before the next check.
FrameInput Frame(PointerTracker& t) {
  FrameInput in;
  t.EndFrame(in);
  return in;
}

TEST(PointerTracker, FingerPressDragRelease) {
  PointerTracker t;
  t.FingerDown(7, {100, 700});
  FrameInput a = Frame(t);
  EXPECT_TRUE(a.pointerDown && a.pointerHeld && !a.pointerUp);
  EXPECT_EQ(a.pointer.x, 100);
  t.FingerMove(7, {180, 705});
  FrameInput b = Frame(t);
  EXPECT_TRUE(!b.pointerDown && b.pointerHeld && !b.pointerUp);
  EXPECT_EQ(b.pointer.x, 180);
  t.FingerUp(7, {190, 705});
  FrameInput c = Frame(t);
  EXPECT_TRUE(!c.pointerDown && !c.pointerHeld && c.pointerUp);
  EXPECT_EQ(c.pointer.x, 190);
  FrameInput d = Frame(t);
  EXPECT_TRUE(!d.pointerDown && !d.pointerHeld && !d.pointerUp);
  EXPECT_EQ(d.pointer.x, 190);  // the pointer stays where it lifted
}

TEST(PointerTracker, SecondFingerIsIgnored) {
  PointerTracker t;
  t.FingerDown(1, {100, 700});
  Frame(t);
  t.FingerDown(2, {400, 300});
  t.FingerMove(2, {450, 300});
  FrameInput a = Frame(t);
  EXPECT_FALSE(a.pointerDown);
  EXPECT_EQ(a.pointer.x, 100);
  // The second finger lifting does not release the first.
  t.FingerUp(2, {450, 300});
  FrameInput b = Frame(t);
  EXPECT_TRUE(b.pointerHeld && !b.pointerUp);
  t.FingerUp(1, {120, 700});
  EXPECT_TRUE(Frame(t).pointerUp);
  // A finger still down after the first lifted does not take over.
  t.FingerMove(2, {10, 10});
  FrameInput c = Frame(t);
  EXPECT_EQ(c.pointer.x, 120);
  EXPECT_FALSE(c.pointerHeld);
}

// Tried both ways round: a finger holds off the mouse, then the mouse holds off a finger.
TEST(PointerTracker, MouseAndTouchDoNotMix) {
  PointerTracker t;
  t.FingerDown(1, {100, 700});
  t.MouseDown({300, 300});
  t.MouseMove({310, 300});
  t.MouseUp({310, 300});
  FrameInput a = Frame(t);
  EXPECT_TRUE(a.pointerHeld && !a.pointerUp);
  EXPECT_EQ(a.pointer.x, 100);
  t.FingerUp(1, {100, 700});
  // Takes in the finger's release, so that the next frame shows the mouse press alone.
  Frame(t);
  t.MouseDown({50, 60});
  t.FingerDown(3, {400, 400});
  FrameInput b = Frame(t);
  EXPECT_TRUE(b.pointerDown);
  EXPECT_EQ(b.pointer.x, 50);
  t.FingerUp(3, {400, 400});
  t.MouseMove({70, 60});
  FrameInput c = Frame(t);
  EXPECT_TRUE(c.pointerHeld && !c.pointerUp);
  EXPECT_EQ(c.pointer.x, 70);
}

// Press and release both arrive before the frame ends. All three flags are set together, so code
// that looks only at pointerHeld still sees the tap.
TEST(PointerTracker, ShortTapStillReadsAsHeldInItsFrame) {
  PointerTracker t;
  t.MouseDown({10, 20});
  t.MouseUp({12, 20});
  FrameInput a = Frame(t);
  EXPECT_TRUE(a.pointerDown && a.pointerHeld && a.pointerUp);
  FrameInput b = Frame(t);
  EXPECT_FALSE(b.pointerDown || b.pointerHeld || b.pointerUp);
}

TEST(PointerTracker, HoverMovesThePointerAndCancelLifts) {
  PointerTracker t;
  t.MouseMove({33, 44});
  FrameInput a = Frame(t);
  EXPECT_FALSE(a.pointerHeld);
  EXPECT_EQ(a.pointer.y, 44);
  t.FingerDown(5, {1, 2});
  // Uses up the press, so the frame after Cancel holds nothing but the lift.
  Frame(t);
  t.Cancel();
  FrameInput b = Frame(t);
  EXPECT_TRUE(b.pointerUp && !b.pointerHeld);
  t.Cancel();  // nothing held: nothing happens
  EXPECT_FALSE(Frame(t).pointerUp);
}

}  // namespace
}  // namespace stilts::app
