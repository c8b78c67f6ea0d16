/*
 * Turns the box shapes of the active and persistent scenes, plus live world particles, into one
 * flat array of per-instance floats, and draws that array as copies of a single unit cube. The
 * constructor builds the program, the cube buffer and the attribute layout; each Draw refills the
 * array with solid instances first and sorted see-through ones after, uploads it, and issues up to
 * two instanced calls split at that boundary. The overlay then paints over the result, and SavePng
 * reads back what both have left in the back buffer. PutInstance, PointInstances and the attribute
 * locations in the vertex shader share one float layout, so a change to it must be made in all of
 * them.
 */
#include "app/gfx/Renderer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "app/gfx/GlApi.h"
#include "app/gfx/ImGuiOverlay.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/OutputFile.h"
#include "platform/widgets/BoxBuckets.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/MeshShape.h"
#include "platform/widgets/ParticleEmitter.h"
#include "ui/SetupUI.h"

namespace stilts::app {

using namespace platform;

namespace {

// Boxes are drawn instanced: each instance brings its model matrix, its normal
// matrix (worked out on the CPU) and its colour.
// Shader bodies; the version line comes from gl::kShaderPrelude.
const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in mat3 iNormal;
layout(location = 9) in vec4 iColor;
layout(location = 10) in float iMark;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec3 vLocal;
out vec3 vFace;
flat out int vMark;
void main() {
  vec4 world = iModel * vec4(aPos, 1.0);
  gl_Position = uViewProj * world;
  vNormal = iNormal * aNormal;
  vWorld = world.xyz;
  vColor = iColor;
  vLocal = aPos;
  vFace = aNormal;
  vMark = int(iMark + 0.5);
}
)";

// The mark of a box (a ring, a cross, a dot or a bar) is worked out from where
// the fragment lies on its face of the unit cube, so it needs no texture and
// keeps its shape at every size and distance.
const char* kFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec3 vLocal;
in vec3 vFace;
flat in int vMark;
uniform vec3 uLight;
uniform vec3 uLightColor;
uniform vec3 uShade;
uniform vec3 uFog;
uniform vec3 uFogRange;
uniform vec3 uEye;
uniform int uMarks;
out vec4 fragColor;
float Inside(float edge, float aa) {
  return 1.0 - smoothstep(-aa, aa, edge);
}
float MarkOn(vec2 uv) {
  float aa = max(fwidth(uv.x), fwidth(uv.y)) * 0.75 + 1e-4;
  float r = length(uv);
  if (vMark == 1) return Inside(abs(r - 0.26) - 0.07, aa);
  if (vMark == 2) {
    float arm = min(abs(uv.x - uv.y), abs(uv.x + uv.y)) * 0.7071 - 0.075;
    return Inside(max(arm, max(abs(uv.x), abs(uv.y)) - 0.3), aa);
  }
  if (vMark == 3) return Inside(r - 0.17, aa);
  if (vMark == 4) return Inside(max(abs(uv.y) - 0.09, abs(uv.x) - 0.34), aa);
  return 0.0;
}
void main() {
  vec3 n = normalize(vNormal);
  vec3 base = vColor.rgb;
  if (uMarks != 0 && vMark != 0) {
    vec3 f = abs(vFace);
    vec2 uv = f.x > 0.5 ? vLocal.zy : (f.y > 0.5 ? vLocal.xz : vLocal.xy);
    base = mix(base, base * 0.45, MarkOn(uv));
  }
  float d = max(dot(n, -uLight), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 c = base * uLightColor * (uShade.x + uShade.y * sky + uShade.z * d);
  float dist = length(vWorld - uEye);
  float fog = clamp((dist - uFogRange.x) / uFogRange.y, 0.0, uFogRange.z);
  fragColor = vec4(mix(c, uFog, fog), vColor.a);
}
)";

// The layout used below is 16 floats of model matrix, 9 of normal matrix from 16, 4 of colour from
// 25 and the mark at 29, so an instance must hold at least 30 floats.
constexpr int kInstanceFloats = BoxBuckets::kInstanceFloats;
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

// The prelude goes in as the first of two source strings because GLSL wants its version line
// before any other code. A failed compile throws with the driver's log, cut to fit the buffer.
unsigned Compile(unsigned kind, const char* src) {
  unsigned s = glCreateShader(kind);
  const char* parts[] = {gl::kShaderPrelude, src};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader: ") + log);
  }
  return s;
}

// A unit cube centred on the origin: 6 faces, 2 triangles each, position and normal.
std::vector<float> CubeVertices() {
  struct Face {
    Vec3 n, u, v;
  };
  // In each row u x v equals n, so corners taken in the order p[0] to p[3] run counter-clockwise
  // seen from outside. A new or edited row has to keep this, or its triangles wind the other way.
  const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  std::vector<float> out;
  for (const Face& f : faces) {
    Vec3 c = f.n * 0.5f;
    Vec3 p[4] = {c - f.u * 0.5f - f.v * 0.5f, c + f.u * 0.5f - f.v * 0.5f,
                 c + f.u * 0.5f + f.v * 0.5f, c - f.u * 0.5f + f.v * 0.5f};
    // Both triangles share the diagonal from p[0] to p[2]. Six faces of 6 vertices give the 36
    // that the draw calls ask for.
    for (int i : {0, 1, 2, 0, 2, 3}) {
      out.insert(out.end(), {p[i].x, p[i].y, p[i].z, f.n.x, f.n.y, f.n.z});
    }
  }
  return out;
}

// Appends one instance and fills it in place; the pointer into the vector holds only until the
// next resize. Callers that leave out the mark get 0, for which the fragment shader draws none.
void PutInstance(std::vector<float>& out, const Mat4& model, Color col, float mark = 0) {
  size_t at = out.size();
  out.resize(at + kInstanceFloats);
  float* p = out.data() + at;
  BoxBuckets::PackMatrices(model, p);
  p[25] = col.r, p[26] = col.g, p[27] = col.b, p[28] = col.a;
  p[29] = mark;
}

// World particles as small spinning boxes that shrink as they die.
void PutParticles(std::vector<float>& out) {
  for (const ParticleEmitter* e : ParticleEmitter::EnabledEmitters()) {
    if (e->space != ParticleEmitter::Space::World) continue;
    for (int i = 0; i < e->LiveCount(); ++i) {
      const ParticleEmitter::Particle& p = e->At(i);
      // The square root keeps a particle large for most of its life and shrinks it quickly at the
      // end: at progress 0.75 it still has half its size. The max keeps a progress above 1 from
      // giving the root of a negative number.
      float s = p.size * std::sqrt(std::max(0.0f, 1 - p.Progress()));
      if (s <= 1e-4f) continue;
      Quat q = Quat::AngleAxis(p.angle, Vec3{0.3f, 1, 0.5f}.Normalized());
      PutInstance(out, Mat4::TRS(p.position, q, {s, s, s}), p.color);
    }
  }
}

}  // namespace

Renderer::Renderer() {
  unsigned vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // An attached shader is only flagged for deletion here; GL frees it once the program that uses
  // it goes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) throw std::runtime_error("cannot link the box shader");
  uViewProj_ = glGetUniformLocation(program_, "uViewProj");
  uLight_ = glGetUniformLocation(program_, "uLight");
  uFog_ = glGetUniformLocation(program_, "uFog");
  uEye_ = glGetUniformLocation(program_, "uEye");
  uLightColor_ = glGetUniformLocation(program_, "uLightColor");
  uShade_ = glGetUniformLocation(program_, "uShade");
  uFogRange_ = glGetUniformLocation(program_, "uFogRange");
  uMarks_ = glGetUniformLocation(program_, "uMarks");

  std::vector<float> v = CubeVertices();
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glGenBuffers(1, &instances_);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  // A matrix attribute takes one location per column, so the mat4 fills 2 to 5 and the mat3 6 to
  // 8. Divisor 1 moves these on once per instance, while locations 0 and 1 move on per vertex.
  for (unsigned loc = 2; loc <= 10; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  // Attribute pointers record the buffer bound at the time of the call, so instances_ must be
  // bound first. It needs no data yet, as only offsets are stored.
  PointInstances(0);
  glBindVertexArray(0);
  overlay_ = std::make_unique<ImGuiOverlay>();
}

Renderer::~Renderer() {
  // Reset by hand so the overlay goes before the GL objects below; left to the member's own
  // destructor, it would go after them.
  overlay_.reset();
  glDeleteBuffers(1, &instances_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

// The instance attributes, starting at instance `first` of the bound buffer.
void Renderer::PointInstances(size_t first) {
  // Byte offset of a float within instance `first`. With 30 floats to an instance, float 25 of
  // instance 10 lies at (10 * 30 + 25) * 4 = 1300.
  auto at = [first](int floats) {
    return reinterpret_cast<void*>((first * kInstanceFloats + static_cast<size_t>(floats)) *
                                   sizeof(float));
  };
  for (unsigned c = 0; c < 4; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          at(static_cast<int>(c) * 4));
  for (unsigned c = 0; c < 3; ++c)
    glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                          at(16 + static_cast<int>(c) * 3));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, kInstanceStride, at(25));
  glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, kInstanceStride, at(29));
}

void Renderer::DrawScene(int width, int height) {
  Camera* cam = Camera::Main();
  Color bg = cam ? cam->background : Color{0.55f, 0.78f, 0.95f, 1};
  glViewport(0, 0, width, height);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a camera or a runtime the frame is just the cleared background, and Draw still puts
  // the overlay on it.
  if (!cam || !Runtime::Exists()) return;
  Vec3 eye = cam->Eye();
  Mat4 vp =
      cam->ViewProjection(static_cast<float>(width) / static_cast<float>(std::max(height, 1)));
  const BoxBuckets::View view(vp);

  // Still boxes come packed, by the buckets the view reaches; moving ones from
  // their nodes. Solid boxes go straight into the instance data, see-through
  // ones are sorted far to near and follow them.
  instanceData_.clear();
  clear_.clear();
  Runtime& rt = Runtime::Current();
  if (Scene* active = rt.ActiveScene()) {
    // Update comes before Gather for both bucket sets, and both add to the same two lists, so
    // see-through boxes of the two scenes are sorted together.
    activeBoxes_.Update(*active);
    activeBoxes_.Gather(view, eye, instanceData_, clear_);
  }
  persistentBoxes_.Update(rt.PersistentScene());
  persistentBoxes_.Gather(view, eye, instanceData_, clear_);
  PutParticles(instanceData_);
  // Whatever is in the array at this point is drawn without blending, particles included, so their
  // alpha does not make them see-through. Anything solid must be added above this line.
  size_t solids = instanceData_.size() / kInstanceFloats;
  // Blending mixes with what is already drawn, so the farthest box has to come first.
  std::sort(
      clear_.begin(), clear_.end(),
      [](const BoxBuckets::Clear& a, const BoxBuckets::Clear& b) { return a.depth > b.depth; });
  for (const BoxBuckets::Clear& it : clear_)
    PutInstance(instanceData_, it.mesh->WorldMatrix(), it.color);
  size_t all = instanceData_.size() / kInstanceFloats;

  glEnable(GL_DEPTH_TEST);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  Vec3 light = cam->lightDirection.Normalized();
  glUniform3f(uLight_, light.x, light.y, light.z);
  glUniform3f(uLightColor_, cam->lightColor.r, cam->lightColor.g, cam->lightColor.b);
  glUniform3f(uShade_, cam->ambient, cam->skyLight, cam->diffuse);
  const Color fog = cam->Fog();
  glUniform3f(uFog_, fog.r, fog.g, fog.b);
  // The shader divides by the second value, so it is kept above zero even when fogEnd is not
  // beyond fogStart. With a start of 20 and an end of 60, a fragment 30 away gets (30 - 20) / 40 =
  // 0.25 fog, capped at fogMax.
  glUniform3f(uFogRange_, cam->fogStart, std::max(cam->fogEnd - cam->fogStart, 1e-3f), cam->fogMax);
  glUniform1i(uMarks_, SetupUI::MarksShown() ? 1 : 0);
  glUniform3f(uEye_, eye.x, eye.y, eye.z);
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, vp.m);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
               instanceData_.data(), GL_STREAM_DRAW);
  PointInstances(0);
  if (solids > 0) glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(solids));
  if (all > solids) {
    // An instanced draw in GL 3.3 has no base instance to start from, so the pointers are moved to
    // the first see-through box instead. The next frame's PointInstances(0) moves them back.
    PointInstances(solids);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // See-through boxes are still tested against the solid ones but write no depth, so they cannot
    // cut each other out.
    glDepthMask(GL_FALSE);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(all - solids));
    // Depth writes must be back on before the next frame, since glClear leaves the depth buffer
    // alone while the mask is off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
}

void Renderer::Draw(int width, int height) {
  // The scene goes first because it clears the whole back buffer, which would wipe out an overlay
  // drawn earlier.
  DrawScene(width, height);
  overlay_->Draw(width, height);
}

bool Renderer::AdCloseHit(float x, float y) const {
  return overlay_->AdCloseHit(x, y);
}

bool Renderer::SavePng(const std::string& path, int width, int height, std::string& why) {
  std::vector<unsigned char> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // OpenGL's rows run bottom-up; PNG rows top-down.
  size_t row = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> flipped(px.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(px.data() + static_cast<size_t>(height - 1 - y) * row, row,
                flipped.data() + static_cast<size_t>(y) * row);
  // Blending changes the stored alpha too: a box of alpha 0.5 over an opaque pixel leaves 0.5 *
  // 0.5 + 1 * 0.5 = 0.75. Forcing 255 keeps such spots from showing as see-through in the PNG.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  // Encoded in memory, then written whole beside the target and renamed over it.
  std::string png;
  // The lambda captures nothing so that it converts to the plain function pointer stb expects; the
  // string reaches it through the context argument.
  auto append = [](void* to, void* data, int size) {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data),
                                          static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, flipped.data(),
                              static_cast<int>(row)) ||
      png.empty()) {
    // Nothing has been written at this point, so a failed encode leaves a file already at the path
    // as it was.
    why = "cannot encode the picture as PNG";
    return false;
  }
  return platform::OutputFile::Write(path, png, why);
}

}  // namespace stilts::app
