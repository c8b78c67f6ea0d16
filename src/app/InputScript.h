// Scripted input: what the finger and the keys do on given frames. The text
// format (one command per line, frames counted from 1) is in docs/INPUT.md:
//
//   1 tap 270 700            press on frame 1, release on frame 2
//   30-60 drag 270 700 420 700   press, move evenly, release on frame 60
//   90 key W
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/services/Input.h"

namespace stilts::app {

class InputScript {
 public:
  // Throws platform::Error naming shownAs and the line of the first problem.
  static InputScript Parse(const std::string& text, const std::string& shownAs);
  static InputScript Load(const std::filesystem::path& file);

  // Whether the script says anything about this frame.
  bool Has(int64_t frame) const { return frames_.count(frame) != 0; }
  // The frame's input; frames the script leaves out are idle, with the pointer
  // where it was last put.
  platform::FrameInput At(int64_t frame) const;
  int64_t LastFrame() const { return frames_.empty() ? 0 : frames_.rbegin()->first; }

 private:
  platform::FrameInput& Frame(int64_t frame);
  std::map<int64_t, platform::FrameInput> frames_;
};

}  // namespace stilts::app
