/*
 * Eases the rig once a frame in LateUpdate: its local height towards the scaled rise of Target
 * since Start, and its heading towards a point further along the track. SmoothDamp makes each
 * eased step, with a velocity kept per value between frames. Once the attempt is GAME_OVER and
 * Fallen is set, FollowFall eases the world position instead and the heading is left alone. Start
 * has to read the base height before a goal is worked out, so LateUpdate calls it if it has not
 * run.
 */
#include "game/CameraFollow.h"

#include <cmath>

#include "game/LevelAttempt.h"
#include "game/SameBits.h"
#include "platform/core/Node.h"
#include "platform/math/Math.h"
#include "platform/services/Time.h"

namespace stilts {

using platform::Quat;
using platform::Vec3;

namespace {

// a - b wrapped into (-180, 180].
float DeltaAngle(float a, float b) {
  // fmod leaves a result between -360 and 360, so one correction is enough: 350 against 10 gives
  // 340, then -20.
  float d = std::fmod(a - b, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

// Degrees from +z towards +x; a forward pointing straight up or down has no heading and gives 0.
float YawOf(Vec3 forward) {
  if (std::fabs(forward.x) < 1e-6f && std::fabs(forward.z) < 1e-6f) return 0;
  return std::atan2(forward.x, forward.z) * platform::kRad2Deg;
}

}  // namespace

float CameraFollow::SmoothDamp(float current, float target, float& velocity, float smoothTime,
                               float dt) {
  if (dt <= 0) return current;
  // Too short a time would blow up the division below, so the value lands on the target at rest.
  if (smoothTime <= 1e-4f) {
    velocity = 0;
    return target;
  }
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  // Stands in for exp(-x). With smoothTime 0.3 and dt 0.03, x is 0.2 and decay about 0.819, so a
  // gap of 1 starting at rest shrinks to about 0.983.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  return target + (change + temp) * decay;
}

float CameraFollow::TargetHeight() const {
  const platform::Node* t = Target.Get();
  return t ? t->LocalPosition().y : _baseHeight;
}

float CameraFollow::ParentYaw() const {
  const platform::Node* p = GetNode()->Parent();
  if (!p) return 0;
  // The heading changes in bends only.
  const Vec3 f = p->Forward();
  if (!haveParentYaw_ || !SameBits(f, parentForward_)) {
    parentYaw_ = YawOf(f);
    parentForward_ = f;
    haveParentYaw_ = true;
  }
  return parentYaw_;
}

Quat CameraFollow::TurnOf(float yaw) {
  if (!haveTurn_ || !SameBits(yaw, turnYaw_)) {
    turn_ = Quat::Euler(0, yaw, 0);
    turnYaw_ = yaw;
    haveTurn_ = true;
  }
  return turn_;
}

float CameraFollow::YawGoal() {
  const LevelAttempt* gc = LevelAttempt::Current();
  const bool playing =
      gc && (gc->State() == GameState::GAMEING || gc->State() == GameState::GAME_END_ING);
  const platform::Node* p = GetNode()->Parent();
  // Cleared first, so TrackAhead reports false whenever a return below comes before the look point
  // is found.
  haveLook_ = false;
  if (!playing || !p || LookAhead <= 0) return ParentYaw();
  if (!trackRead_) {
    // The display has chosen the level by the first frame's end.
    track_.Build(ShownLevel ? ShownLevel() : nullptr, p->Position());
    trackRead_ = true;
    segment_ = 0;
  }
  if (track_.Empty()) return ParentYaw();
  const Vec3 at = p->Position();
  lookAt_ = track_.At(track_.Along(at, segment_) + LookAhead);
  haveLook_ = true;
  const Vec3 ahead = lookAt_ - Vec3{at.x, 0, at.z};
  // Under half a unit away (0.25 is squared), the direction to the point is too unsteady to steer
  // by.
  if (ahead.x * ahead.x + ahead.z * ahead.z < 0.25f) return ParentYaw();
  return YawOf(ahead);
}

bool CameraFollow::FollowFall(float dt) {
  const LevelAttempt* gc = LevelAttempt::Current();
  const platform::Node* body = Fallen.Get();
  if (!body || !gc || gc->State() != GameState::GAME_OVER) return false;
  platform::Node* n = GetNode();
  // The offset is taken once, on the first frame of the fall, so the first goal is where the rig
  // already stands and nothing jumps.
  if (!falling_) {
    falling_ = true;
    fallOffset_ = n->Position() - body->Position();
    fallVelocity_ = {};
  }
  // Held where the body was when it fell, relative to it: it stays where it was in the picture.
  const Vec3 goal = body->Position() + fallOffset_;
  Vec3 p = n->Position();
  p.x = SmoothDamp(p.x, goal.x, fallVelocity_.x, FallSmoothTime, dt);
  p.y = SmoothDamp(p.y, goal.y, fallVelocity_.y, FallSmoothTime, dt);
  p.z = SmoothDamp(p.z, goal.z, fallVelocity_.z, FallSmoothTime, dt);
  const Vec3 lag = p - goal;
  // Pulls the rig back along the line to the goal; a negative MaxLag turns the limit off.
  if (MaxLag >= 0 && lag.Length() > MaxLag) p = goal + lag.Normalized() * MaxLag;
  n->SetPosition(p);
  return true;
}

void CameraFollow::Snap() {
  _height = HeightScale * (TargetHeight() - _baseHeight);
  _heightVelocity = 0;
  _yaw = ParentYaw();
  _yawVelocity = 0;
  platform::Node* n = GetNode();
  Vec3 p = n->LocalPosition();
  n->SetLocalPosition({p.x, _height, p.z});
  n->SetRotation(TurnOf(_yaw));
}

void CameraFollow::Start() {
  _baseHeight = Target ? Target->LocalPosition().y : 0;
  _started = true;
  Snap();
}

void CameraFollow::LateUpdate() {
  if (!_started) Start();
  const float dt = platform::Time::DeltaTime();
  // No time has passed, so nothing moves; the speed worked out below also divides by dt.
  if (dt <= 0) return;
  if (FollowFall(dt)) return;
  const float goal = HeightScale * (TargetHeight() - _baseHeight);
  const float before = _height;
  _height = SmoothDamp(_height, goal, _heightVelocity, HeightSmoothTime, dt);
  // With MaxLag 1, a goal leaping from 0 to 5 puts the height at 4 in the same frame.
  if (MaxLag >= 0 && std::fabs(_height - goal) > MaxLag) {
    // Dragged along at the goal's pace; the ease takes over again from that speed.
    _height = goal + (_height > goal ? MaxLag : -MaxLag);
    _heightVelocity = (_height - before) / dt;
  }
  // The heading eases along the short way round from where it is.
  const float yawGoal = _yaw + DeltaAngle(YawGoal(), _yaw);
  // From 350 towards 10 the goal becomes 370, so the rig turns 20 degrees on rather than 340 back.
  _yaw = SmoothDamp(_yaw, yawGoal, _yawVelocity, TurnSmoothTime, dt);
  // Keeps the angle small over many turns; the next goal is measured from the wrapped value, so
  // the ease does not notice.
  _yaw = std::fmod(_yaw, 360.0f);
  platform::Node* n = GetNode();
  Vec3 p = n->LocalPosition();
  n->SetLocalPosition({p.x, _height, p.z});
  n->SetRotation(TurnOf(_yaw));
}

void CameraFollow::Describe(platform::ComponentType<CameraFollow>& t) {
  t.Field("Target", &CameraFollow::Target)
      .Field("HeightScale", &CameraFollow::HeightScale)
      .Field("HeightSmoothTime", &CameraFollow::HeightSmoothTime)
      .Field("TurnSmoothTime", &CameraFollow::TurnSmoothTime)
      .Field("MaxLag", &CameraFollow::MaxLag)
      .Field("LookAhead", &CameraFollow::LookAhead)
      .Field("Fallen", &CameraFollow::Fallen)
      .Field("FallSmoothTime", &CameraFollow::FallSmoothTime);
}

}  // namespace stilts
