// The level reader either gives a track that ends in one finish, with every
// piece inside its limits and star thresholds that can be earned, or raises
// one error naming the file and a line.
// A track it accepts expands into nodes with finite placements, and small
// ones build into a scene (the cube prefabs come from the shipped content).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzRuntime.h"
#include "levels/TrackGenerator.h"
#include "levels/TrackLevel.h"
#include "platform/content/SceneFile.h"
#include "platform/core/Runtime.h"
#include "platform/services/Error.h"

using stilts::app::PieceKind;
using stilts::app::TrackGenerator;
using stilts::app::TrackLevel;

namespace {

// Pieces up to which an accepted track is also built into a scene; larger
// ones only expand, so the fuzzer keeps its pace.
constexpr size_t kBuildPieces = 24;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckFinite(const nlohmann::json& j) {
  if (j.is_number_float()) Check(std::isfinite(j.get<double>()));
  if (j.is_structured())
    for (const auto& e : j) CheckFinite(e);
}

void CheckPieces(const TrackLevel& level) {
  Check(!level.pieces.empty());
  int previousLine = 0;
  for (size_t i = 0; i < level.pieces.size(); ++i) {
    const auto& p = level.pieces[i];
    Check((p.kind == PieceKind::Finish) == (i + 1 == level.pieces.size()));
    Check(p.line > previousLine);
    previousLine = p.line;
    switch (p.kind) {
      case PieceKind::Road:
      case PieceKind::Water:
        Check(std::isfinite(p.length) && p.length > 0 && p.length <= 200);
        break;
      case PieceKind::Stack:
      case PieceKind::Wall:
        Check(p.count >= 1 && p.count <= 20 && p.color != stilts::ColorTags::None);
        break;
      case PieceKind::Finish:
        Check(p.count >= 1 && p.count <= 40);
        break;
      case PieceKind::Turn:
        break;
    }
  }
  // Star thresholds, when given, can be earned: two below three, three within the finish.
  if (level.stars.two > 0)
    Check(level.stars.two < level.stars.three && level.stars.three <= level.pieces.back().count);
  else
    Check(level.stars.three == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Runtime& runtime = stilts::fuzz::FuzzRuntime();
  std::string text(reinterpret_cast<const char*>(data), size);
  TrackLevel level;
  try {
    level = TrackLevel::Parse(text, "fuzz.track");
  } catch (const platform::Error& e) {
    std::string why = e.what();
    // "fuzz.track:LINE: problem"
    Check(why.rfind("fuzz.track:", 0) == 0);
    size_t digits = why.find_first_not_of("0123456789", 11);
    Check(digits != std::string::npos && digits > 11 && why.compare(digits, 2, ": ") == 0);
    Check(why.size() > digits + 2);
    return 0;
  }
  CheckPieces(level);
  nlohmann::json nodes = TrackGenerator::Expand(level);
  Check(nodes.is_array() && !nodes.empty());
  CheckFinite(nodes);
  if (level.pieces.size() <= kBuildPieces) {
    platform::Scene& scene = runtime.CreateScene("FuzzTrack");
    // What the generator writes, the loader must take.
    platform::SceneFile::BuildFromText(nlohmann::json{{"nodes", nodes}}.dump(), "fuzz.json", scene);
    Check(scene.NodeCount() > 0);
  }
  return 0;
}
