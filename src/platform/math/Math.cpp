/*
 * Turns vectors into text, converts between Euler degrees and quaternions, blends and compares
 * rotations, and builds the matrices that place, project and view. Euler() and EulerAngles() are a
 * pair and must keep the same axis order. Matrix elements are written in column-major order,
 * straight into m or through At().
 */
#include "platform/math/Math.h"

#include <algorithm>
#include <cstdio>

namespace platform {

std::string ToString(Vec3 v) {
  std::string s;
  AppendString(s, v);
  return s;
}

void AppendString(std::string& out, Vec3 v) {
  char buf[96];
  int n = std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  // snprintf returns the length it wanted, which very large floats push past the buffer; then only
  // the 95 characters really written are appended.
  if (n > 0)
    out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

namespace {
// Inline, so that in Euler() the fixed axes are normalized by the compiler.
inline Quat TurnAbout(float degrees, Vec3 axis) {
  Vec3 a = axis.Normalized();
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}
}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  return TurnAbout(degrees, axis);
}

Quat Quat::Euler(Vec3 d) {
  // y * x * z: z is applied first, y last.
  return TurnAbout(d.y, {0, 1, 0}) * TurnAbout(d.x, {1, 0, 0}) * TurnAbout(d.z, {0, 0, 1});
}

static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle such as -1e-9 plus 360 rounds to exactly 360, which would break the
  // promised range below 360.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 Quat::EulerAngles() const {
  // Inverse of Euler() for the y-x-z order.
  Quat q = Normalized();
  float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  // With x near 90 or -90 degrees, the y and z turns act about the same axis and cannot be told
  // apart. z becomes 0 and y takes the whole turn.
  if (std::fabs(sinX) > 0.9999f) {
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) *
         kRad2Deg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * kRad2Deg;
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) *
         kRad2Deg;
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) *
         kRad2Deg;
  }
  return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
  float d = Dot(a, b);
  // q and -q are the same rotation; flipping one of them picks the shorter arc.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(th) approaches zero and the weights below would divide by it,
  // so a normalized linear blend is used.
  if (d > 0.9995f) {
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
           a.w + (b.w - a.w) * t};
    return r.Normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s;
  float wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .Normalized();
}

float Quat::Angle(Quat a, Quat b) {
  // The absolute value makes q and -q count as equal, and the cap keeps rounding above 1 from
  // turning acos into NaN.
  float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
  // The rotation matrix of a unit quaternion, columns scaled.
  const float xx = r.x * r.x, yy = r.y * r.y, zz = r.z * r.z;
  const float xy = r.x * r.y, xz = r.x * r.z, yz = r.y * r.z;
  const float wx = r.w * r.x, wy = r.w * r.y, wz = r.w * r.z;
  Mat4 o;
  o.m[0] = (1 - 2 * (yy + zz)) * s.x, o.m[1] = 2 * (xy + wz) * s.x, o.m[2] = 2 * (xz - wy) * s.x;
  o.m[3] = 0;
  o.m[4] = 2 * (xy - wz) * s.y, o.m[5] = (1 - 2 * (xx + zz)) * s.y, o.m[6] = 2 * (yz + wx) * s.y;
  o.m[7] = 0;
  o.m[8] = 2 * (xz + wy) * s.z, o.m[9] = 2 * (yz - wx) * s.z, o.m[10] = (1 - 2 * (xx + yy)) * s.z;
  o.m[11] = 0;
  o.m[12] = t.x, o.m[13] = t.y, o.m[14] = t.z, o.m[15] = 1;
  return o;
}

Mat4 Mat4::Perspective(float fovY, float aspect, float n, float f) {
  Mat4 o;
  float t = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
  for (float& v : o.m) v = 0;
  o.m[0] = t / aspect;
  o.m[5] = t;
  // Depth maps to -1 at the near plane and 1 at the far one. With n = 1 and f = 3 the terms are -2
  // and -3: z = -1 gives (2 - 3) / 1 = -1, z = -3 gives (6 - 3) / 3 = 1.
  o.m[10] = (f + n) / (n - f);
  o.m[11] = -1;
  o.m[14] = 2 * f * n / (n - f);
  return o;
}

Mat4 Mat4::View(Vec3 eye, Quat r) {
  // The game looks along +z; OpenGL's eye space looks along -z. Mirror x as well
  // so that +x stays on the right of the picture.
  Vec3 right = r * Vec3{1, 0, 0};
  Vec3 up = r * Vec3{0, 1, 0};
  Vec3 fwd = r * Vec3{0, 0, 1};
  Mat4 o;
  o.At(0, 0) = right.x, o.At(0, 1) = right.y, o.At(0, 2) = right.z;
  o.At(1, 0) = up.x, o.At(1, 1) = up.y, o.At(1, 2) = up.z;
  o.At(2, 0) = -fwd.x, o.At(2, 1) = -fwd.y, o.At(2, 2) = -fwd.z;
  o.At(0, 3) = -Vec3::Dot(right, eye);
  o.At(1, 3) = -Vec3::Dot(up, eye);
  o.At(2, 3) = Vec3::Dot(fwd, eye);
  return o;
}

Mat4 Mat4::operator*(const Mat4& b) const {
  Mat4 o;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(r, k) * b.At(k, c);
      o.At(r, c) = s;
    }
  return o;
}

}  // namespace platform
