// A level written in the track format: one piece per line, laid one after
// another from the start line. The format is described in docs/LEVELS.md.
//
//   road 6              straight road, 6 units
//   stack yellow 3      three pick-up pairs, spaced as closed legs (add "wide" for spread legs)
//   wall red 2 middle   obstacle wall two cubes tall; lanes middle, outside, left, right, full
//   water 2.5           water, 2.5 units
//   turn left           a 90 degree bend
//   finish 20           the finish staircase, 20 steps (the last piece)
//   stars 9 14          finish steps for two and for three stars (before the finish)
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/ColorTags.h"

namespace stilts::app {

enum class PieceKind { Road, Stack, Wall, Water, Turn, Finish };
enum class Lane { Middle, Outside, Left, Right, Full };

struct TrackPiece {
  PieceKind kind = PieceKind::Road;
  int line = 0;                       // line in the file, for messages
  float length = 0;                   // road, water
  ColorTags color = ColorTags::None;  // stack, wall
  int count = 0;                      // stack: pairs; wall: height in cubes; finish: steps
  bool wide = false;                  // stack: pairs spaced as spread legs
  Lane lane = Lane::Middle;           // wall
  bool right = false;                 // turn
};

// The finish steps a win must reach for two and for three stars (0: the
// end screen's own thresholds).
struct StarSteps {
  int two = 0;
  int three = 0;
};

class TrackLevel {
 public:
  std::vector<TrackPiece> pieces;
  StarSteps stars;

  // Reads the text; shownAs names the file in messages ("levels/03.track:12: ...").
  // Throws platform::Error on the first problem.
  static TrackLevel Parse(const std::string& text, const std::string& shownAs);
  static TrackLevel Load(const std::filesystem::path& file, const std::string& shownAs);

  static const char* ColorName(ColorTags c);
  // The word that starts the piece's line ("road", "turn", ...).
  static const char* KindName(PieceKind k);
  static const char* LaneName(Lane l);
};

}  // namespace stilts::app
