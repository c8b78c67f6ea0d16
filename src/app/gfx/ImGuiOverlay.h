// The widgets of the scene and the ad on screen, drawn with Dear ImGui's draw
// lists: images and buttons as filled rectangles, text labels in UTF-8 with
// the CJK font. The font atlas holds the glyphs of the texts actually shown
// and is rebuilt when a new one appears.
#pragma once

#include <set>
#include <string>

struct ImFont;
struct ImDrawList;

namespace platform {
class Node;
class Widget;
}  // namespace platform

namespace stilts::app {

class ImGuiOverlay {
 public:
#ifdef __EMSCRIPTEN__
  // The page packs the glyphs the game shows, cut out of the same font.
  static constexpr const char* kFontPath = "/fonts/stilts-ui.ttf";
#else
  static constexpr const char* kFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
#endif
  static constexpr float kAtlasSize = 36;

  ImGuiOverlay();
  ~ImGuiOverlay();
  ImGuiOverlay(const ImGuiOverlay&) = delete;
  ImGuiOverlay& operator=(const ImGuiOverlay&) = delete;

  void Draw(int width, int height);
  bool AdCloseHit(float x, float y) const;

 private:
  void RebuildFont();
  void DrawWidget(const platform::Widget& w, ImDrawList* dl);
  void DrawAd(ImDrawList* dl, int width, int height);

  void* context_ = nullptr;
  ImFont* font_ = nullptr;
  bool haveFile_ = false;
  std::set<unsigned> glyphs_;
  std::set<unsigned> missing_;  // reported once each
  float closeX_ = 0, closeY_ = 0, closeW_ = 0, closeH_ = 0;
  bool closeShown_ = false;
};

}  // namespace stilts::app
