#include "app/gfx/Renderer.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/gfx/ImGuiOverlay.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/MeshShape.h"

namespace stilts::app {

using namespace platform;

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  gl_Position = uMvp * vec4(aPos, 1.0);
  vNormal = transpose(inverse(mat3(uModel))) * aNormal;
  vWorld = (uModel * vec4(aPos, 1.0)).xyz;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLight;
uniform vec3 uFog;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float d = max(dot(n, -uLight), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 c = uColor.rgb * (0.38 + 0.17 * sky + 0.55 * d);
  float dist = length(vWorld - uEye);
  float fog = clamp((dist - 28.0) / 45.0, 0.0, 0.85);
  fragColor = vec4(mix(c, uFog, fog), uColor.a);
}
)";

unsigned Compile(unsigned kind, const char* src) {
  unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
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
  const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  std::vector<float> out;
  for (const Face& f : faces) {
    Vec3 c = f.n * 0.5f;
    Vec3 p[4] = {c - f.u * 0.5f - f.v * 0.5f, c + f.u * 0.5f - f.v * 0.5f,
                 c + f.u * 0.5f + f.v * 0.5f, c - f.u * 0.5f + f.v * 0.5f};
    for (int i : {0, 1, 2, 0, 2, 3}) {
      out.insert(out.end(), {p[i].x, p[i].y, p[i].z, f.n.x, f.n.y, f.n.z});
    }
  }
  return out;
}

struct Item {
  Mat4 model;
  Color color;
  float depth;
};

void Collect(Node* n, std::vector<Item>& solid, std::vector<Item>& clear, Vec3 eye) {
  if (!n->ActiveSelf()) return;
  for (const auto& c : n->Components()) {
    auto* m = dynamic_cast<MeshShape*>(c.get());
    if (!m || !m->Enabled()) continue;
    Mat4 model = n->LocalToWorld() * Mat4::TRS(m->center, Quat{}, m->size);
    Color col = m->color;
    bool transparent = m->kind == MeshShape::Kind::Water || col.a < 0.999f;
    if (m->kind == MeshShape::Kind::Water && col.a >= 0.999f) col.a = 0.78f;
    Vec3 p = model.TransformPoint({0, 0, 0});
    (transparent ? clear : solid).push_back({model, col, (p - eye).SqrLength()});
  }
  for (int i = 0; i < n->ChildCount(); ++i) Collect(n->GetChild(i), solid, clear, eye);
}

}  // namespace

Renderer::Renderer() {
  unsigned vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) throw std::runtime_error("cannot link the box shader");
  uMvp_ = glGetUniformLocation(program_, "uMvp");
  uModel_ = glGetUniformLocation(program_, "uModel");
  uColor_ = glGetUniformLocation(program_, "uColor");
  uLight_ = glGetUniformLocation(program_, "uLight");
  uFog_ = glGetUniformLocation(program_, "uFog");
  uEye_ = glGetUniformLocation(program_, "uEye");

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
  glBindVertexArray(0);
  overlay_ = std::make_unique<ImGuiOverlay>();
}

Renderer::~Renderer() {
  overlay_.reset();
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

void Renderer::DrawScene(int width, int height) {
  Camera* cam = Camera::Main();
  Color bg = cam ? cam->background : Color{0.55f, 0.78f, 0.95f, 1};
  glViewport(0, 0, width, height);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!cam || !Runtime::Exists()) return;
  Node* cn = cam->GetNode();
  Vec3 eye = cn->Position();
  Mat4 vp =
      cam->ViewProjection(static_cast<float>(width) / static_cast<float>(std::max(height, 1)));
  std::vector<Item> solid, clear;
  auto scan = [&](Scene* s) {
    if (!s) return;
    for (Node* top : s->TopLevelNodes()) Collect(top, solid, clear, eye);
  };
  scan(Runtime::Current().ActiveScene());
  scan(&Runtime::Current().PersistentScene());

  glEnable(GL_DEPTH_TEST);
  glUseProgram(program_);
  glBindVertexArray(vao_);
  Vec3 light = Vec3{0.35f, -1.0f, 0.45f}.Normalized();
  glUniform3f(uLight_, light.x, light.y, light.z);
  glUniform3f(uFog_, bg.r, bg.g, bg.b);
  glUniform3f(uEye_, eye.x, eye.y, eye.z);
  auto draw = [&](const Item& it) {
    Mat4 mvp = vp * it.model;
    glUniformMatrix4fv(uMvp_, 1, GL_FALSE, mvp.m);
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, it.model.m);
    glUniform4f(uColor_, it.color.r, it.color.g, it.color.b, it.color.a);
    glDrawArrays(GL_TRIANGLES, 0, 36);
  };
  for (const Item& it : solid) draw(it);
  std::sort(clear.begin(), clear.end(),
            [](const Item& a, const Item& b) { return a.depth > b.depth; });
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const Item& it : clear) draw(it);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
}

void Renderer::Draw(int width, int height) {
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
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(row))) {
    why = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace stilts::app
