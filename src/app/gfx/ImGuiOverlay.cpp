/*
 * Draws the flat layer over the game with Dear ImGui: texts, buttons, images and screen particles,
 * then the ad screen on top. A frame goes through the widgets twice: first to gather the
 * characters of their texts, so that the font atlas can be rebuilt before the ImGui frame begins,
 * then to turn each widget into shapes on the foreground draw list. The set of known characters is
 * kept between frames, so a rebuild happens just when a new one turns up. Drawing the ad also
 * records where its close button lies, and the hit test for taps relies on that record from the
 * last drawn frame.
 */
#include "app/gfx/ImGuiOverlay.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/AdScreenText.h"
#include "app/gfx/GlApi.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/ParticleEmitter.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Widget.h"
#include "sims/AdDisplay.h"

namespace stilts::app {

using namespace platform;

namespace {

// Packs a colour into ImGui's four bytes. Channels are clamped first, since a value above 1 would
// spill into its neighbour's bits; alpha is scaled before its clamp. The cast truncates: 0.353 *
// 255 = 90.015 gives 90.
ImU32 Col(Color c, float alphaScale = 1) {
  return IM_COL32(static_cast<int>(std::clamp(c.r, 0.f, 1.f) * 255),
                  static_cast<int>(std::clamp(c.g, 0.f, 1.f) * 255),
                  static_cast<int>(std::clamp(c.b, 0.f, 1.f) * 255),
                  static_cast<int>(std::clamp(c.a * alphaScale, 0.f, 1.f) * 255));
}

// Pads to at least four upper-case digits, as in the usual U+ notation: 0xE9 gives "00E9".
std::string Hex(unsigned cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", cp);
  return buf;
}

// Code points of a UTF-8 text (bad bytes are skipped).
void CodePoints(const std::string& s, std::set<unsigned>& out, bool& added) {
  // No step in the loop header: each branch moves i on by the bytes it used up, or leaves the
  // loop.
  for (size_t i = 0; i < s.size();) {
    // Plain char may be signed; without the cast a byte such as 0xE4 would be negative and pass
    // the ASCII test below.
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned cp = 0;
    int n = 0;
    // The lead byte's high bits give the sequence length n, and its low bits start the code point.
    // Each following byte adds six bits: E4 BD A0 starts with 4, becomes 0x13D, then 0x4F60.
    if (c < 0x80) {
      cp = c, n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, n = 4;
    } else {
      // A continuation byte with no lead, or a byte of 0xF8 and above, is passed over alone, so
      // the scan picks up again at the next lead byte.
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text ends the scan before the loop below could read
    // past it.
    if (i + static_cast<size_t>(n) > s.size()) break;
    for (int k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(n);
    // ASCII is left out because the constructor puts the printable part in the set already. Code
    // points above 0xFFFF would not fit a 16-bit ImWchar. The flag is raised but not cleared here,
    // so one flag can gather the result of many calls.
    if (cp >= 0x80 && cp <= 0xFFFF && out.insert(cp).second) added = true;
  }
}

// Icons are strokes and fills placed from the centre c in units of s, half the shorter side, so
// they scale with the box and stay undistorted in an oblong one. Screen y grows downwards, so a
// negative y offset is up. Later shapes cover earlier ones.
void Icon(ImDrawList* dl, const std::string& icon, Rect r, ImU32 col) {
  ImVec2 c{r.x + r.w / 2, r.y + r.h / 2};
  float s = std::min(r.w, r.h) / 2;
  const ImU32 dark = IM_COL32(40, 40, 50, 230);
  if (icon == "coin") {
    dl->AddCircleFilled(c, s, col);
    dl->AddCircle(c, s * 0.68f, IM_COL32(255, 255, 255, 140), 0, s * 0.12f);
  } else if (icon == "gear") {
    // Eight teeth, 45 degrees apart. Centred at 0.78 s with radius 0.2 s they reach 0.98 s, just
    // inside the box, and the body of 0.7 s drawn next hides their inner parts.
    for (int i = 0; i < 8; ++i) {
      float a = static_cast<float>(i) * kPi / 4;
      ImVec2 p{c.x + std::cos(a) * s * 0.78f, c.y + std::sin(a) * s * 0.78f};
      dl->AddCircleFilled(p, s * 0.2f, col);
    }
    dl->AddCircleFilled(c, s * 0.7f, col);
    dl->AddCircleFilled(c, s * 0.28f, dark);
  } else if (icon == "speaker" || icon == "mute") {
    dl->AddRectFilled({c.x - s * 0.7f, c.y - s * 0.3f}, {c.x - s * 0.3f, c.y + s * 0.3f}, col);
    // The speaker's cone has four corners and is made of two triangles that share the edge from
    // its upper left to its lower right corner.
    dl->AddTriangleFilled({c.x - s * 0.3f, c.y - s * 0.3f}, {c.x + s * 0.2f, c.y - s * 0.75f},
                          {c.x + s * 0.2f, c.y + s * 0.75f}, col);
    dl->AddTriangleFilled({c.x - s * 0.3f, c.y - s * 0.3f}, {c.x + s * 0.2f, c.y + s * 0.75f},
                          {c.x - s * 0.3f, c.y + s * 0.3f}, col);
    if (icon == "mute") {
      dl->AddLine({c.x + s * 0.35f, c.y - s * 0.3f}, {c.x + s * 0.85f, c.y + s * 0.3f}, col,
                  s * 0.15f);
      dl->AddLine({c.x + s * 0.85f, c.y - s * 0.3f}, {c.x + s * 0.35f, c.y + s * 0.3f}, col,
                  s * 0.15f);
    } else {
      // Angle 0 points right, so -0.9 to 0.9 radians opens the sound waves away from the cone.
      // PathStroke empties the path, so the second arc does not join onto the first.
      dl->PathArcTo({c.x + s * 0.2f, c.y}, s * 0.45f, -0.9f, 0.9f);
      dl->PathStroke(col, 0, s * 0.12f);
      dl->PathArcTo({c.x + s * 0.2f, c.y}, s * 0.75f, -0.9f, 0.9f);
      dl->PathStroke(col, 0, s * 0.12f);
    }
  } else if (icon == "note" || icon == "note-off") {
    // A quaver: head, stem and flag; struck through when the music is off.
    dl->AddCircleFilled({c.x - s * 0.25f, c.y + s * 0.5f}, s * 0.32f, col);
    dl->AddLine({c.x + s * 0.05f, c.y + s * 0.5f}, {c.x + s * 0.05f, c.y - s * 0.8f}, col,
                s * 0.14f);
    dl->AddLine({c.x + s * 0.05f, c.y - s * 0.8f}, {c.x + s * 0.55f, c.y - s * 0.35f}, col,
                s * 0.14f);
    if (icon == "note-off")
      dl->AddLine({c.x - s * 0.8f, c.y - s * 0.8f}, {c.x + s * 0.8f, c.y + s * 0.8f}, col,
                  s * 0.15f);
  } else if (icon == "play" || icon == "arrow-right") {
    dl->AddTriangleFilled({c.x - s * 0.5f, c.y - s * 0.7f}, {c.x + s * 0.7f, c.y},
                          {c.x - s * 0.5f, c.y + s * 0.7f}, col);
  } else if (icon == "arrow-down") {
    dl->AddTriangleFilled({c.x - s * 0.75f, c.y - s * 0.5f}, {c.x + s * 0.75f, c.y - s * 0.5f},
                          {c.x, c.y + s * 0.6f}, col);
  } else if (icon == "arrow-left") {
    dl->AddTriangleFilled({c.x + s * 0.5f, c.y - s * 0.7f}, {c.x + s * 0.5f, c.y + s * 0.7f},
                          {c.x - s * 0.7f, c.y}, col);
  } else if (icon == "lock") {
    dl->AddRectFilled({c.x - s * 0.6f, c.y - s * 0.1f}, {c.x + s * 0.6f, c.y + s * 0.8f}, col,
                      s * 0.15f);
    // With y growing downwards, the angles from pi to 2 pi run over the top, which makes the
    // shackle.
    dl->PathArcTo({c.x, c.y - s * 0.1f}, s * 0.4f, kPi, 2 * kPi);
    dl->PathStroke(col, 0, s * 0.18f);
  } else if (icon == "check") {
    dl->AddLine({c.x - s * 0.6f, c.y}, {c.x - s * 0.15f, c.y + s * 0.5f}, col, s * 0.25f);
    dl->AddLine({c.x - s * 0.15f, c.y + s * 0.5f}, {c.x + s * 0.7f, c.y - s * 0.55f}, col,
                s * 0.25f);
  } else if (icon == "cross") {
    dl->AddLine({c.x - s * 0.55f, c.y - s * 0.55f}, {c.x + s * 0.55f, c.y + s * 0.55f}, col,
                s * 0.25f);
    dl->AddLine({c.x + s * 0.55f, c.y - s * 0.55f}, {c.x - s * 0.55f, c.y + s * 0.55f}, col,
                s * 0.25f);
  } else if (icon == "diamond") {
    dl->AddQuadFilled({c.x, c.y - s}, {c.x + s * 0.75f, c.y}, {c.x, c.y + s},
                      {c.x - s * 0.75f, c.y}, col);
  } else if (icon == "star") {
    // Ten points, 36 degrees apart from the top, alternate between the outer and the inner radius.
    // Each even point is a tip, joined to its two inner neighbours: tip 0 uses points 1 and 9, the
    // +9 being a step back modulo 10. The disc then fills the middle that the five triangles leave
    // open.
    ImVec2 pts[10];
    for (int i = 0; i < 10; ++i) {
      float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
      float rad = i % 2 ? s * 0.42f : s;
      pts[i] = {c.x + std::cos(a) * rad, c.y + std::sin(a) * rad};
    }
    for (int i = 0; i < 10; i += 2)
      dl->AddTriangleFilled(pts[i], pts[(i + 1) % 10], pts[(i + 9) % 10], col);
    dl->AddCircleFilled(c, s * 0.42f, col);
  } else if (icon == "video") {
    dl->AddRectFilled({c.x - s * 0.8f, c.y - s * 0.5f}, {c.x + s * 0.35f, c.y + s * 0.5f}, col,
                      s * 0.12f);
    dl->AddTriangleFilled({c.x + s * 0.35f, c.y}, {c.x + s * 0.85f, c.y - s * 0.45f},
                          {c.x + s * 0.85f, c.y + s * 0.45f}, col);
  } else if (icon == "restart") {
    // A circling arrow.
    dl->PathArcTo(c, s * 0.62f, -kPi * 0.35f, kPi * 1.35f);
    dl->PathStroke(col, 0, s * 0.2f);
    // The arrow head sits where the arc starts, at -63 degrees. The arc sweeps 306 degrees from
    // there, which leaves a gap of 54 degrees beside the head.
    ImVec2 tip{c.x + std::cos(-kPi * 0.35f) * s * 0.62f, c.y + std::sin(-kPi * 0.35f) * s * 0.62f};
    dl->AddTriangleFilled({tip.x - s * 0.38f, tip.y - s * 0.12f},
                          {tip.x + s * 0.22f, tip.y - s * 0.42f},
                          {tip.x + s * 0.12f, tip.y + s * 0.3f}, col);
  } else if (icon == "home") {
    dl->AddTriangleFilled({c.x, c.y - s * 0.85f}, {c.x + s * 0.9f, c.y - s * 0.05f},
                          {c.x - s * 0.9f, c.y - s * 0.05f}, col);
    dl->AddRectFilled({c.x - s * 0.6f, c.y - s * 0.1f}, {c.x + s * 0.6f, c.y + s * 0.8f}, col);
    dl->AddRectFilled({c.x - s * 0.18f, c.y + s * 0.25f}, {c.x + s * 0.18f, c.y + s * 0.8f},
                      IM_COL32(40, 40, 50, 200));
  } else if (icon == "disc") {
    dl->AddCircleFilled(c, s, col);
  } else if (icon == "hand") {
    // A pointing hand, finger up, outlined so that it reads on the light road.
    const ImU32 edge = IM_COL32(40, 44, 60, 220);
    // Takes corners and rounding in units of s. Each part is filled and then outlined, so the
    // order of the calls matters: a later part's fill hides the edges of earlier ones where they
    // overlap, and the pointing finger comes last to lie over the palm.
    auto part = [&](float x0, float y0, float x1, float y1, float round) {
      dl->AddRectFilled({c.x + x0 * s, c.y + y0 * s}, {c.x + x1 * s, c.y + y1 * s}, col, round * s);
      dl->AddRect({c.x + x0 * s, c.y + y0 * s}, {c.x + x1 * s, c.y + y1 * s}, edge, round * s, 0,
                  s * 0.06f);
    };
    part(-0.74f, 0.0f, -0.34f, 0.46f, 0.18f);  // thumb
    part(-0.5f, -0.16f, 0.64f, 0.96f, 0.32f);  // palm
    part(0.14f, -0.32f, 0.4f, 0.08f, 0.13f);   // folded fingers
    part(0.38f, -0.24f, 0.64f, 0.12f, 0.13f);
    part(-0.27f, -1.0f, 0.17f, 0.16f, 0.22f);  // pointing finger
  } else {
    // An unknown name still shows up, as a rounded block filling the whole box.
    dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h}, col, std::min(r.w, r.h) * 0.2f);
  }
}

// Screen particles: small spinning pieces that fade in their last third.
void DrawParticles(ImDrawList* dl, const ParticleEmitter& e) {
  // Particle positions and sizes are in canvas units; the scale turns them into pixels.
  const float scale = Widget::CanvasScale();
  for (int i = 0; i < e.LiveCount(); ++i) {
    const ParticleEmitter::Particle& p = e.At(i);
    // Full strength until two thirds of the life have passed, then a straight fall: progress 0.5
    // gives 1.5, clamped to 1, and progress 0.9 gives 0.3.
    float fade = std::clamp((1 - p.Progress()) * 3, 0.0f, 1.0f);
    float a = p.angle * kDeg2Rad;
    // Half extents: a piece of size 10 is 10 wide and 6 high before scaling, so its spin can be
    // seen.
    float hw = p.size * scale * 0.5f, hh = p.size * scale * 0.3f;
    float ca = std::cos(a), sa = std::sin(a);
    ImVec2 c{p.position.x * scale, p.position.y * scale};
    // Turns an offset from the piece's centre by its angle and moves it to the screen.
    auto corner = [&](float u, float v) {
      return ImVec2{c.x + u * ca - v * sa, c.y + u * sa + v * ca};
    };
    dl->AddQuadFilled(corner(-hw, -hh), corner(hw, -hh), corner(hw, hh), corner(-hw, hh),
                      Col(p.color, fade));
  }
}

}  // namespace

// Needs a current OpenGL context, because the backend set up here makes GL calls. The backend must
// be initialised before RebuildFont, which ends by uploading the font texture through it.
ImGuiOverlay::ImGuiOverlay() {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its settings and log files to the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Checked once here, because ImGui's font loader asserts on a file it cannot open; without the
  // file RebuildFont takes the built-in font.
  haveFile_ = std::filesystem::exists(kFontPath);
  for (unsigned c = 0x20; c < 0x7F; ++c) glyphs_.insert(c);
  ImGui_ImplOpenGL3_Init(gl::kGlslVersion);
  RebuildFont();
}

ImGuiOverlay::~ImGuiOverlay() {
  // The backend keeps its state in the ImGui context, so it has to shut down before the context
  // goes.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(static_cast<ImGuiContext*>(context_));
}

// Builds the atlas afresh from all characters seen so far. Clearing it destroys the old font, so
// font_ is set again here, and this must not run between NewFrame and Render, while ImGui is using
// the atlas.
void ImGuiOverlay::RebuildFont() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // Static because the atlas keeps a pointer to these ranges instead of copying them; a local
  // array would be gone while the font still refers to it.
  static ImVector<ImWchar> ranges;
  // BuildRanges appends and closes the list with a zero, so the zero left from an earlier build
  // would hide the new ranges.
  ranges.clear();
  ImFontGlyphRangesBuilder b;
  b.AddRanges(io.Fonts->GetGlyphRangesDefault());
  for (unsigned cp : glyphs_) b.AddChar(static_cast<ImWchar>(cp));
  b.BuildRanges(&ranges);
  font_ = nullptr;
  if (haveFile_) {
    ImFontConfig cfg;
    // One sample per pixel keeps the atlas small when the texts bring in many glyphs.
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    font_ = io.Fonts->AddFontFromFileTTF(kFontPath, kAtlasSize, &cfg, ranges.Data);
  }
  // Noted before the fallback replaces a null font_, so that missing glyphs are reported for the
  // file's font alone. The missing_ set keeps later rebuilds from logging the same character
  // again.
  bool fromFile = font_ != nullptr;
  if (!font_) font_ = io.Fonts->AddFontDefault();
  io.Fonts->Build();
  // A text the font cannot show would come out as '?': say which character
  // (the browser's font holds only the glyphs found in the game's texts).
  if (fromFile)
    for (unsigned cp : glyphs_)
      if (!font_->FindGlyphNoFallback(static_cast<ImWchar>(cp)) && missing_.insert(cp).second)
        Log::Warning("font: no glyph for U+" + Hex(cp) + " in " + std::string(kFontPath));
  // The texture on the GPU still holds the old atlas; it is freed first, then the new one is
  // uploaded.
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

// The scenes list their active widgets in drawing order: a frame walks those
// alone, not the scene, and the look tells the kind without a type test.
void ImGuiOverlay::DrawWidget(const Widget& w, ImDrawList* dl) {
  // The casts below are unchecked: a widget's look must match its real type.
  switch (w.GetLook()) {
    case Widget::Look::Text: {
      const auto* t = static_cast<const Text*>(&w);
      if (t->text.empty()) return;
      Rect r = t->ScreenRect();
      float size = t->fontSize * Widget::CanvasScale();
      // A huge width limit and a wrap width of 0 measure the text without wrapping.
      ImVec2 ext = font_->CalcTextSizeA(size, 1e9f, 0, t->text.c_str());
      // For example, a text 250 wide at size 40 in a box of 200 is drawn at size 32. A box without
      // width is left alone, as it would shrink the text to nothing.
      if (ext.x > r.w && r.w > 0) {
        // A text wider than its box (a long number) shrinks to fit it.
        size *= r.w / ext.x;
        // Measured again because the alignment below needs the extent at the new size.
        ext = font_->CalcTextSizeA(size, 1e9f, 0, t->text.c_str());
      }
      float x = r.x;
      if (t->align == Text::Align::Center) x = r.x + (r.w - ext.x) / 2;
      if (t->align == Text::Align::Right) x = r.x + r.w - ext.x;
      float y = r.y + (r.h - ext.y) / 2;
      // The ring or shadow is scaled by the text's own alpha, so both fade out together with the
      // text.
      const float alpha = std::clamp(t->color.a, 0.0f, 1.0f);
      if (t->outline.a > 0) {
        // Eight copies round the glyphs make a ring that reads on any colour.
        const float d = std::max(1.0f, size * t->outlineWidth);
        const ImU32 ring = Col(t->outline, alpha);
        // Steps of 0.785398, a quarter of pi, go once round the circle.
        for (int k = 0; k < 8; ++k) {
          const float a = static_cast<float>(k) * 0.785398f;
          dl->AddText(font_, size, {x + d * std::cos(a), y + d * std::sin(a)}, ring,
                      t->text.c_str());
        }
      } else {
        // A soft shadow keeps light labels readable on the sky.
        dl->AddText(font_, size, {x + size * 0.06f, y + size * 0.06f},
                    Col({0, 0, 0, 0.353f}, alpha), t->text.c_str());
      }
      // Comes last so that the glyphs lie over their ring or shadow.
      dl->AddText(font_, size, {x, y}, Col(t->color), t->text.c_str());
      return;
    }
    case Widget::Look::Button: {
      const auto* b = static_cast<const Button*>(&w);
      // Buttons are listed from creation on: only those shown are drawn, a disabled one greyed.
      if (!b->GetNode()->ActiveInHierarchy()) return;
      Rect r = b->ScreenRect();
      float round = std::min(r.w, r.h) * 0.25f;
      Color c = b->color;
      // Halves each channel's distance to mid grey: 1 becomes 0.75 and 0 becomes 0.25. Either
      // switch, the button's own or its component's, is enough to grey it.
      if (!b->interactable || !b->Enabled())
        c = {c.r * 0.5f + 0.25f, c.g * 0.5f + 0.25f, c.b * 0.5f + 0.25f, c.a * 0.7f};
      // A darker slab lies under the face. In a button 100 high it spans 8 to 100 and the face 0
      // to 92, so the lowest 8 show as a raised edge.
      dl->AddRectFilled({r.x, r.y + r.h * 0.08f}, {r.x + r.w, r.y + r.h},
                        Col({c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a}), round);
      dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h * 0.92f}, Col(c), round);
      return;
    }
    case Widget::Look::Particles: {
      const auto* pe = static_cast<const ParticleEmitter*>(&w);
      // Emitters in any other space are not drawn by this overlay.
      if (pe->space == ParticleEmitter::Space::Screen) DrawParticles(dl, *pe);
      return;
    }
    case Widget::Look::Image: {
      const auto* im = static_cast<const Image*>(&w);
      if (im->color.a <= 0) return;  // faded out (the icons' own strokes would still show)
      Rect r = im->ScreenRect();
      if (!im->icon.empty()) {
        Icon(dl, im->icon, r, Col(im->color));
      } else {
        float round = im->rounded ? std::min(r.w, r.h) * 0.2f : 0;
        dl->AddRectFilled({r.x, r.y}, {r.x + r.w, r.y + r.h}, Col(im->color), round);
      }
      return;
    }
    case Widget::Look::Panel:
      return;
  }
}

// Clears closeShown_ before looking for an ad, so once an ad has ended its close button can no
// longer be hit.
void ImGuiOverlay::DrawAd(ImDrawList* dl, int width, int height) {
  closeShown_ = false;
  const AdDisplay::Shown* ad = AdDisplay::Current();
  if (!ad) return;
  float w = static_cast<float>(width), h = static_cast<float>(height);
  float s = Widget::CanvasScale();
  dl->AddRectFilled({0, 0}, {w, h}, IM_COL32(18, 20, 30, 245));
  dl->AddRectFilled({w * 0.1f, h * 0.3f}, {w * 0.9f, h * 0.62f}, IM_COL32(60, 70, 110, 255),
                    24 * s);
  // Centres a line across the screen; y is the top of the text, not its middle.
  auto centred = [&](const std::string& t, float size, float y, ImU32 col) {
    ImVec2 ext = font_->CalcTextSizeA(size, 1e9f, 0, t.c_str());
    dl->AddText(font_, size, {(w - ext.x) / 2, y}, col, t.c_str());
  };
  const AdScreenText text = AdScreenText::For(*ad);
  centred(text.title, 90 * s, h * 0.34f, IM_COL32(255, 210, 60, 255));
  centred(text.kind, 34 * s, h * 0.47f, IM_COL32(255, 255, 255, 255));
  centred(text.network, 24 * s, h * 0.52f, IM_COL32(190, 200, 230, 255));
  centred(text.countdown, 26 * s, h * 0.565f, IM_COL32(190, 200, 230, 255));
  // The button's box is kept in pixels for AdCloseHit. On a screen 1080 wide at scale 1 it spans x
  // from 996 to 1060, with a margin of 20 to the right and above.
  closeW_ = closeH_ = 64 * s;
  closeX_ = w - closeW_ - 20 * s;
  closeY_ = 20 * s;
  dl->AddCircleFilled({closeX_ + closeW_ / 2, closeY_ + closeH_ / 2}, closeW_ / 2,
                      IM_COL32(240, 240, 245, 255));
  float c = closeW_ * 0.22f;
  ImVec2 m{closeX_ + closeW_ / 2, closeY_ + closeH_ / 2};
  dl->AddLine({m.x - c, m.y - c}, {m.x + c, m.y + c}, IM_COL32(30, 30, 40, 255), 6 * s);
  dl->AddLine({m.x + c, m.y - c}, {m.x - c, m.y + c}, IM_COL32(30, 30, 40, 255), 6 * s);
  closeShown_ = true;
}

// Tests the square around the round button, edges included, so taps just outside the disc at its
// corners count too. The point must be in the same pixels as the size given to Draw.
bool ImGuiOverlay::AdCloseHit(float x, float y) const {
  return closeShown_ && x >= closeX_ && x <= closeX_ + closeW_ && y >= closeY_ &&
         y <= closeY_ + closeH_;
}

void ImGuiOverlay::Draw(int width, int height) {
  if (!Runtime::Exists()) return;
  Runtime& rt = Runtime::Current();
  bool changed = false;
  // First pass: collects characters only. The active scene may be null, hence the test in the
  // loop.
  for (Scene* s : {rt.ActiveScene(), &rt.PersistentScene()})
    if (s)
      for (const Component* c : Widget::InDrawOrder(*s))
        if (static_cast<const Widget*>(c)->GetLook() == Widget::Look::Text)
          CodePoints(static_cast<const Text*>(c)->text, glyphs_, changed);
  // The ad's lines are not widgets, so the same four strings that DrawAd shows are gathered here.
  if (const AdDisplay::Shown* ad = AdDisplay::Current()) {
    const AdScreenText text = AdScreenText::For(*ad);
    for (const std::string* t : {&text.title, &text.kind, &text.network, &text.countdown})
      CodePoints(*t, glyphs_, changed);
  }
  // Has to happen before NewFrame, which locks the atlas until the frame is rendered.
  if (changed) RebuildFont();

  ImGuiIO& io = ImGui::GetIO();
  // The display size is the drawing size in pixels, so shapes are given in pixels from the top
  // left.
  io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
  // ImGui wants a time step above zero; a fixed one makes its clock independent of real time.
  io.DeltaTime = 1.0f / 60.0f;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  // The persistent scene follows the active one and so lies over it.
  for (Scene* s : {rt.ActiveScene(), &rt.PersistentScene()})
    if (s)
      for (const Component* c : Widget::InDrawOrder(*s))
        DrawWidget(*static_cast<const Widget*>(c), dl);
  // Drawn after both scenes, so that the ad covers every widget.
  DrawAd(dl, width, height);
  // Closes the ImGui frame and prepares the draw data that the backend then sends to OpenGL.
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace stilts::app
