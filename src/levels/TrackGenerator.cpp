#include "levels/TrackGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/content/SceneFile.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Error.h"
#include "platform/widgets/MeshShape.h"

namespace stilts::app {

using Json = nlohmann::json;
using platform::Quat;
using platform::Vec3;

namespace {

constexpr float kCube = 0.5f;
constexpr float kRoadDepth = 0.5f;
constexpr float kWallPiece = 2.0f;
constexpr float kStackMargin = 0.5f;
constexpr float kWaterSurface = -0.3f;
constexpr float kBedY = -3.0f;
constexpr float kStartPad = TrackGenerator::kStartPad;
constexpr float kRoadHalfWidth = TrackGenerator::kRoadHalfWidth;
constexpr float kPairPitch = TrackGenerator::kPairPitch;

Json V(Vec3 v) {
  return Json::array({v.x, v.y, v.z});
}

const char* PrefabOf(ColorTags c) {
  switch (c) {
    case ColorTags::Blue:
      return "prefabs/cube-blue.json";
    case ColorTags::Red:
      return "prefabs/cube-red.json";
    case ColorTags::Green:
      return "prefabs/cube-green.json";
    default:
      return "prefabs/cube-yellow.json";
  }
}

Json Box(Vec3 size, Vec3 center, const std::string& color, bool water = false) {
  Json m = {{"type", "MeshShape"}, {"size", V(size)}, {"center", V(center)}, {"color", color}};
  if (water) m["kind"] = "Water";
  return m;
}

Json Collider(Vec3 size, Vec3 center, bool trigger) {
  return {
      {"type", "BoxCollider"}, {"size", V(size)}, {"center", V(center)}, {"isTrigger", trigger}};
}

// Lays pieces along the centre line: a point, a heading, and the distance
// laid since the current straight began. Each top-level node goes to the sink
// as soon as it is laid, so a long track is never held as one description.
// A cube of a stack or wall: its prefab, name and place in its group.
struct CubeSpot {
  const char* prefab;
  std::string name;
  Vec3 position;
};

Json CubeNode(const CubeSpot& c) {
  return {{"include", c.prefab}, {"name", c.name}, {"position", V(c.position)}};
}

// A tile of a road: a "Tile" node holding one box.
struct TileSpot {
  Vec3 size, center;
  const char* color;
};

Json TileNode(const TileSpot& t) {
  return {{"name", "Tile"}, {"components", Json::array({Box(t.size, t.center, t.color)})}};
}

// Children laid in numbers (a stack's or wall's cubes, a road's tiles), kept
// apart from their node's description so that a build can make them directly.
struct Spots {
  std::vector<CubeSpot> cubes;
  std::vector<TileSpot> tiles;
  void Clear() {
    cubes.clear();
    tiles.clear();
  }
};

// A top-level node and its children in numbers (a sink that wants
// descriptions only gives them to WithSpots).
using Sink = std::function<void(Json&& node, const Spots& spots)>;

Json WithSpots(Json&& node, const Spots& spots) {
  if (!spots.cubes.empty() || !spots.tiles.empty()) {
    Json children = Json::array();
    for (const CubeSpot& c : spots.cubes) children.push_back(CubeNode(c));
    for (const TileSpot& t : spots.tiles) children.push_back(TileNode(t));
    node["children"] = std::move(children);
  }
  return std::move(node);
}

float StackLength(const TrackPiece& p) {
  return kStackMargin * 2 + kPairPitch * static_cast<float>(p.count);
}

// How far a piece that keeps the heading carries the centre line.
float StraightLength(const TrackPiece& p) {
  switch (p.kind) {
    case PieceKind::Road:
    case PieceKind::Water:
      return p.length;
    case PieceKind::Stack:
      return StackLength(p);
    case PieceKind::Wall:
      return kWallPiece;
    case PieceKind::Finish:
      return TrackGenerator::kStepDepth * static_cast<float>(p.count);
    case PieceKind::Turn:
      break;
  }
  return 0;
}

// The ground a piece covers, seen from above (x, z): every heading is a
// quarter turn from the first, so each piece is an axis-aligned rectangle.
struct Footprint {
  float x0, z0, x1, z1;
  int line;  // 0: the run-up before the first piece
};

// Pieces that meet at an edge share a side exactly, up to rounding; only
// overlaps deeper than this count.
constexpr float kOverlapSlack = 0.05f;

bool Overlap(const Footprint& a, const Footprint& b) {
  return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > kOverlapSlack &&
         std::min(a.z1, b.z1) - std::max(a.z0, b.z0) > kOverlapSlack;
}

// Footprints laid so far. A long track finds those near a new piece by the
// square cells they cover, so a piece is held against the few sharing a cell
// with it rather than every one before it (the square of the pieces); a short
// one, like every shipped level, is cheaper to scan whole. A footprint too
// wide for cells (or not finite) is held against every one, as each is against it.
class FootprintGrid {
 public:
  explicit FootprintGrid(size_t pieces) : pieces_(pieces) { laid_.reserve(pieces); }

  // The earliest footprint laid that f overlaps, or null.
  const Footprint* FirstOverlap(Footprint f) const {
    Span s;
    if (!indexed_ || !Cells(f, s)) {
      const Footprint* e = laid_.data();
      for (const Footprint* end = e + laid_.size(); e != end; ++e)
        if (Overlap(f, *e)) return e;
      return nullptr;
    }
    uint32_t first = kNone;
    auto look = [&](uint32_t i) {
      if (i < first && Overlap(f, laid_[i])) first = i;
    };
    for (int64_t cz = s.z0; cz <= s.z1; ++cz)
      for (int64_t cx = s.x0; cx <= s.x1; ++cx)
        if (auto it = cells_.find(Key(cx, cz)); it != cells_.end())
          for (uint32_t e = it->second; e != kNone; e = entries_[e].next) look(entries_[e].piece);
    for (uint32_t i : wide_) look(i);
    return first == kNone ? nullptr : &laid_[first];
  }

  void Add(const Footprint& f) {
    laid_.push_back(f);
    if (indexed_) {
      Index(laid_.size() - 1);
    } else if (laid_.size() == kIndexFrom) {
      indexed_ = true;
      cells_.reserve(pieces_ * 2);
      entries_.reserve(pieces_ * 4);
      for (size_t i = 0; i < laid_.size(); ++i) Index(i);
    }
  }

 private:
  // Where cells begin to pay for their upkeep (the shipped levels have under 80 pieces).
  static constexpr size_t kIndexFrom = 128;
  // Larger than a turn's corner, so most pieces fall in one to four cells.
  static constexpr float kCell = 16;
  static constexpr int64_t kMostCells = 1024;
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Span {
    int64_t x0, z0, x1, z1;
  };
  // The cells f covers: any ground two footprints share lies in a cell both cover.
  static bool Cells(const Footprint& f, Span& s) {
    for (float c : {f.x0, f.z0, f.x1, f.z1})
      if (!(std::fabs(c) < 1e9f)) return false;
    s = {static_cast<int64_t>(std::floor(f.x0 / kCell)),
         static_cast<int64_t>(std::floor(f.z0 / kCell)),
         static_cast<int64_t>(std::floor(f.x1 / kCell)),
         static_cast<int64_t>(std::floor(f.z1 / kCell))};
    return (s.x1 - s.x0 + 1) * (s.z1 - s.z0 + 1) <= kMostCells;
  }
  static uint64_t Key(int64_t cx, int64_t cz) {
    return (static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(cz);
  }
  void Index(size_t i) {
    Span s;
    if (!Cells(laid_[i], s)) {
      wide_.push_back(static_cast<uint32_t>(i));
      return;
    }
    for (int64_t cz = s.z0; cz <= s.z1; ++cz)
      for (int64_t cx = s.x0; cx <= s.x1; ++cx) {
        uint32_t& head = cells_.try_emplace(Key(cx, cz), kNone).first->second;
        entries_.push_back({static_cast<uint32_t>(i), head});
        head = static_cast<uint32_t>(entries_.size() - 1);
      }
  }

  size_t pieces_;
  std::vector<Footprint> laid_;
  bool indexed_ = false;
  // Each cell's footprints, a list through entries_ from its last one.
  struct Entry {
    uint32_t piece, next;
  };
  std::unordered_map<uint64_t, uint32_t> cells_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> wide_;
};

class Layout {
 public:
  explicit Layout(Sink out) : out_(std::move(out)) {}

  void Run(const TrackLevel& level) {
    runStart_ = -kStartPad;
    stars_ = level.stars;
    for (const TrackPiece& p : level.pieces) {
      switch (p.kind) {
        case PieceKind::Road:
          v_ += p.length;
          break;
        case PieceKind::Stack:
          Stack(p);
          break;
        case PieceKind::Wall:
          Wall(p);
          break;
        case PieceKind::Water:
          CloseRoad();
          Water(p);
          break;
        case PieceKind::Turn:
          CloseRoad();
          Turn(p);
          break;
        case PieceKind::Finish: {
          // The road runs on under the staircase: its steps are triggers, and a
          // ground check between the road's end and the first step met must
          // still find ground.
          const float under = TrackGenerator::kStepDepth * static_cast<float>(p.count);
          v_ += under;
          CloseRoad();
          v_ -= under;
          Finish(p);
          break;
        }
      }
    }
  }

 private:
  Quat Rot() const { return Quat::Euler(0, heading_, 0); }
  Vec3 At(float u, float v) const {
    Quat q = Rot();
    return origin_ + (q * Vec3::Right()) * u + (q * Vec3::Forward()) * v;
  }
  Json Node(const std::string& kind, float u, float v) {
    return {{"name", kind + std::to_string(++serial_)},
            {"position", V(At(u, v))},
            {"rotation", V({0, heading_, 0})}};
  }

  // One solid road from where the straight began to here, tiled in two shades.
  void CloseRoad() {
    float len = v_ - runStart_;
    if (len > 1e-4f) {
      Json road = Node("Road", 0, runStart_);
      Vec3 size{kRoadHalfWidth * 2, kRoadDepth, len};
      road["components"] = Json::array({Collider(size, {0, -kRoadDepth / 2, len / 2}, false),
                                        Box({kRoadHalfWidth * 2 + 0.2f, kRoadDepth - 0.02f, len},
                                            {0, -kRoadDepth / 2 - 0.02f, len / 2}, "#8d96a8")});
      spots_.Clear();
      int n = static_cast<int>(std::ceil(len / 1.0f));
      for (int i = 0; i < n; ++i) {
        float a = i * 1.0f, b = std::fmin(len, a + 1.0f);
        spots_.tiles.push_back({{kRoadHalfWidth * 2, 0.02f, b - a},
                                {0, -0.01f, (a + b) / 2},
                                i % 2 ? "#dfe4ee" : "#eef1f7"});
      }
      out_(std::move(road), spots_);
    }
    runStart_ = v_;
  }

  void Stack(const TrackPiece& p) {
    float len = StackLength(p);
    Json group = Node("Stack", 0, v_);
    float lat = p.wide ? TrackGenerator::kWideHalfSpacing : TrackGenerator::kNarrowHalfSpacing;
    spots_.Clear();
    for (int i = 0; i < p.count; ++i) {
      float z = kStackMargin + kPairPitch * static_cast<float>(i) + kCube / 2;
      std::string base = group["name"].get<std::string>() + "_" + std::to_string(i);
      spots_.cubes.push_back({PrefabOf(p.color), base + "L", {-lat, 0, z}});
      spots_.cubes.push_back({PrefabOf(p.color), base + "R", {lat, 0, z}});
    }
    out_(std::move(group), spots_);
    v_ += len;
  }

  void Wall(const TrackPiece& p) {
    std::vector<float> lanes;
    switch (p.lane) {
      case Lane::Middle:
        lanes = {-0.5f, 0, 0.5f};
        break;
      case Lane::Outside:
        lanes = {-TrackGenerator::kWideHalfSpacing, TrackGenerator::kWideHalfSpacing};
        break;
      case Lane::Left:
        lanes = {-TrackGenerator::kWideHalfSpacing};
        break;
      case Lane::Right:
        lanes = {TrackGenerator::kWideHalfSpacing};
        break;
      case Lane::Full:
        lanes = {-1.5f, -1.0f, -0.5f, 0, 0.5f, 1.0f, 1.5f};
        break;
    }
    Json group = Node("Wall", 0, v_);
    spots_.Clear();
    for (int row = 0; row < p.count; ++row)
      for (size_t i = 0; i < lanes.size(); ++i)
        spots_.cubes.push_back(
            {PrefabOf(p.color),
             group["name"].get<std::string>() + "_" + std::to_string(row) + "_" + std::to_string(i),
             {lanes[i], kCube * static_cast<float>(row), (kWallPiece - kCube) / 2}});
    out_(std::move(group), spots_);
    v_ += kWallPiece;
  }

  void Water(const TrackPiece& p) {
    float len = p.length;
    float w = kRoadHalfWidth * 2;
    Json water = Node("Water", 0, v_);
    water["layer"] = "Water";
    water["components"] = Json::array(
        {Collider({w, 0.4f, len}, {0, kWaterSurface - 0.2f, len / 2}, true),
         Box({w + 0.2f, 0.06f, len}, {0, kWaterSurface - 0.03f, len / 2}, "#2f86d6", true)});
    Json bed = {
        {"name", "Bed"},
        {"position", V({0, kBedY, 0})},
        {"components", Json::array({Collider({w + 2, 0.5f, len}, {0, -0.25f, len / 2}, false),
                                    Box({w + 2, 0.5f, len}, {0, -0.25f, len / 2}, "#2a4a6b")})}};
    // Banks on both sides, so the gap reads as a channel across the road.
    Json banks = Json::array({bed});
    for (float side : {-1.0f, 1.0f})
      banks.push_back(
          {{"name", "Bank"},
           {"components",
            Json::array({Box({0.3f, -kBedY, len},
                             {side * (kRoadHalfWidth + 0.25f), kBedY / 2, len / 2}, "#7d8799")})}});
    water["children"] = std::move(banks);
    out_(std::move(water), {});
    v_ += len;
    runStart_ = v_;
  }

  void Turn(const TrackPiece& p) {
    const float r = TrackGenerator::kTurnRadius;
    const float s = p.right ? 1.0f : -1.0f;
    const float w = kRoadHalfWidth;
    // The corner: one road square that holds the whole arc and both legs.
    float uMin = p.right ? -w : -r, uMax = p.right ? r : w;
    float vLen = r + w;
    Json corner = Node("Road", 0, v_);
    Vec3 size{uMax - uMin, kRoadDepth, vLen};
    Vec3 centre{(uMin + uMax) / 2, -kRoadDepth / 2, vLen / 2};
    corner["components"] =
        Json::array({Collider(size, centre, false), Box(size, centre, "#e6e9f1")});
    out_(std::move(corner), {});

    Json zone = Node("Turn", 0, v_);
    zone["layer"] = "Ignore Raycast";
    float newHeading = heading_ + s * 90.0f;
    zone["components"] = Json::array({Collider({w * 2, 0.4f, 0.3f}, {0, 0.25f, 0.15f}, true),
                                      {{"type", "TurningMoniter"},
                                       {"playerRotate", V({0, newHeading, 0})},
                                       {"targetPos", "./Target"},
                                       {"controlPoint", "./Control"}}});
    zone["children"] = Json::array({{{"name", "Target"}, {"position", V({s * r, 0, r})}},
                                    {{"name", "Control"}, {"position", V({0, 0, r})}}});
    out_(std::move(zone), {});

    origin_ = At(s * r, v_ + r);
    heading_ = newHeading;
    v_ = 0;
    runStart_ = 0;
  }

  void Finish(const TrackPiece& p) {
    static const char* kShades[] = {"#ff6b6b", "#ffa94d", "#ffd43b", "#69db7c", "#38d9a9",
                                    "#4dabf7", "#748ffc", "#b197fc", "#f783ac"};
    Json group = Node("Finish", 0, v_);
    if (stars_.two > 0)
      group["components"] = Json::array(
          {{{"type", "LevelStars"}, {"TwoStars", stars_.two}, {"ThreeStars", stars_.three}}});
    Json steps = Json::array();
    float w = kRoadHalfWidth * 2;
    for (int k = 1; k <= p.count; ++k) {
      float h = kCube * static_cast<float>(k);
      Vec3 size{w, h, TrackGenerator::kStepDepth};
      Vec3 centre{0, h / 2, TrackGenerator::kStepDepth / 2};
      Json parts = Json::array({{{"type", "BlockData"}, {"Tag", "End"}, {"TagColor", "None"}},
                                {{"type", "Rigidbody"}, {"isKinematic", true}},
                                Collider(size, centre, true),
                                Box(size, centre, kShades[(k - 1) % 9])});
      if (k == p.count) parts.push_back({{"type", "LastStep"}});
      steps.push_back(
          {{"name", "End" + std::to_string(k)},
           {"position", V({0, 0, TrackGenerator::kStepDepth * static_cast<float>(k - 1)})},
           {"components", parts}});
    }
    group["children"] = std::move(steps);
    out_(std::move(group), {});
    v_ += TrackGenerator::kStepDepth * static_cast<float>(p.count);
  }

  Sink out_;
  Spots spots_;
  StarSteps stars_;
  Vec3 origin_{};
  float heading_ = 0;
  float v_ = 0;
  float runStart_ = 0;
  int serial_ = 0;
};

}  // namespace

void TrackGenerator::CheckLayout(const TrackLevel& level, const std::string& shownAs) {
  // The centre line walked as the layout lays it: where it is, which way it
  // faces (quarter turns, counted exactly), and how far along the straight.
  const float r = kTurnRadius, w = kRoadHalfWidth;
  float ox = 0, oz = 0, v = 0;
  int quarter = 0;  // 0: +z, 1: +x, 2: -z, 3: -x (a right turn adds one)
  auto forward = [&](int q, float& fx, float& fz) {
    static const float kX[] = {0, 1, 0, -1}, kZ[] = {1, 0, -1, 0};
    fx = kX[q];
    fz = kZ[q];
  };
  // The rectangle of u in [u0, u1] across and v in [v0, v1] along the line.
  auto rect = [&](float u0, float u1, float v0, float v1, int line) {
    float fx, fz, rx, rz;
    forward(quarter, fx, fz);
    forward((quarter + 1) % 4, rx, rz);
    Footprint f{0, 0, 0, 0, line};
    bool first = true;
    for (float u : {u0, u1})
      for (float vv : {v0, v1}) {
        const float x = ox + rx * u + fx * vv, z = oz + rz * u + fz * vv;
        f.x0 = first ? x : std::min(f.x0, x);
        f.x1 = first ? x : std::max(f.x1, x);
        f.z0 = first ? z : std::min(f.z0, z);
        f.z1 = first ? z : std::max(f.z1, z);
        first = false;
      }
    return f;
  };
  FootprintGrid laid(level.pieces.size() + 1);
  laid.Add(rect(-w, w, -kStartPad, 0, 0));
  for (const TrackPiece& p : level.pieces) {
    Footprint f{};
    if (p.kind == PieceKind::Turn) {
      const float s = p.right ? 1.0f : -1.0f;
      f = p.right ? rect(-w, r, v, v + r + w, p.line) : rect(-r, w, v, v + r + w, p.line);
      float fx, fz, rx, rz;
      forward(quarter, fx, fz);
      forward((quarter + 1) % 4, rx, rz);
      ox += rx * s * r + fx * (v + r);
      oz += rz * s * r + fz * (v + r);
      quarter = (quarter + (p.right ? 1 : 3)) % 4;
      v = 0;
    } else {
      const float len = StraightLength(p);
      f = rect(-w, w, v, v + len, p.line);
      v += len;
    }
    if (const Footprint* earlier = laid.FirstOverlap(f)) {
      const std::string what =
          earlier->line ? "the piece of line " + std::to_string(earlier->line) : "the run-up";
      throw platform::Error(
          shownAs + ":" + std::to_string(p.line) + ": " + TrackLevel::KindName(p.kind) +
          ": the track runs over itself here, onto " + what + " (a turn's corner takes " +
          std::to_string(static_cast<int>(std::ceil(r + w))) +
          " units each way; lay more road between turns so that no two pieces share ground)");
    }
    laid.Add(f);
  }
}

Json TrackGenerator::Expand(const TrackLevel& level) {
  Json out = Json::array();
  Layout([&out](Json&& node, const Spots& spots) {
    out.push_back(WithSpots(std::move(node), spots));
  }).Run(level);
  return out;
}

namespace {
// Every load of the game scene checks every level: keep each file's parse for
// as long as the file stays as it was read (a pack of many levels would
// otherwise be read and parsed whole at every load).
struct ParsedTrack {
  std::shared_ptr<const platform::BoundedFile::Result> file;  // what was parsed
  TrackLevel level;
  bool parsed = false;
  // Each kind of node the level lays (a key of the load's checks) and the
  // first piece that lays it: a load checks kinds, not every piece.
  std::vector<std::pair<std::string, size_t>> kinds;
};

std::string KindKey(const TrackLevel& level, const TrackPiece& p) {
  std::string key = "Track piece " + std::to_string(static_cast<int>(p.kind));
  if (p.kind == PieceKind::Stack || p.kind == PieceKind::Wall)
    key += TrackLevel::ColorName(p.color);
  if (p.kind == PieceKind::Finish && level.stars.two > 0) key += " stars";
  return key;
}

const ParsedTrack& ParsedEntry(const std::filesystem::path& file, const std::string& shownAs) {
  static std::map<std::string, ParsedTrack> cache;
  auto read = platform::ContentFile::Read(file, platform::BoundedFile::kLevelLimit);
  if (read->status != platform::BoundedFile::Status::Ok)
    throw platform::Error(shownAs + ": " + read->problem);
  ParsedTrack& entry = cache[file.string()];
  if (entry.parsed && entry.file == read) return entry;
  entry.parsed = false;
  entry.level = TrackLevel::Parse(read->text, shownAs);
  TrackGenerator::CheckLayout(entry.level, shownAs);
  entry.file = std::move(read);
  entry.kinds.clear();
  std::set<std::string> seenKinds;
  for (size_t i = 0; i < entry.level.pieces.size(); ++i) {
    std::string key = KindKey(entry.level, entry.level.pieces[i]);
    if (seenKinds.insert(key).second) entry.kinds.emplace_back(std::move(key), i);
  }
  entry.parsed = true;
  return entry;
}

const TrackLevel& ParsedFile(const std::filesystem::path& file, const std::string& shownAs) {
  return ParsedEntry(file, shownAs).level;
}

// The track's file, read and checked (throws with file and line).
const ParsedTrack& TrackOf(const Json& params) {
  for (auto it = params.begin(); it != params.end(); ++it)
    if (it.key() != "type" && it.key() != "file")
      throw platform::FieldError("unknown key \"" + it.key() + "\" of a Track");
  if (!params.contains("file") || !params["file"].is_string())
    throw platform::FieldError("a Track needs a \"file\" (a level in content/levels)");
  std::string rel = params["file"].get<std::string>();
  if (rel.empty() || rel.find("..") != std::string::npos || rel[0] == '/')
    throw platform::FieldError("a Track \"file\" must name a file inside the content folder");
  std::filesystem::path dir = platform::Runtime::Exists()
                                  ? platform::Runtime::Current().ContentDir()
                                  : std::filesystem::path("content");
  return ParsedEntry(dir / rel, rel);
}

// A short track that lays every kind of node the level lays that is new to
// this load: one piece of each kind (each colour of cube, one pair or row of
// it; the finish's ordinary and top steps), after a road. Checking its nodes
// checks the level's. Empty when the load has seen every kind already.
TrackLevel Sample(const ParsedTrack& track, platform::LoadContext& ctx) {
  const TrackLevel& level = track.level;
  TrackLevel sample;
  TrackPiece road;
  road.kind = PieceKind::Road;
  road.length = 1;
  for (const auto& [key, index] : track.kinds) {
    if (!platform::SceneFile::FirstInLoad(key, ctx)) continue;
    const TrackPiece& p = level.pieces[index];
    const bool cubes = p.kind == PieceKind::Stack || p.kind == PieceKind::Wall;
    TrackPiece piece = p;
    if (cubes) piece.count = std::min(piece.count, 1);
    if (p.kind == PieceKind::Finish) piece.count = std::min(piece.count, 2);
    if (p.kind == PieceKind::Finish && level.stars.two > 0) sample.stars = level.stars;
    if (p.kind == PieceKind::Water) piece.length = std::min(piece.length, 1.0f);
    sample.pieces.push_back(road);
    sample.pieces.push_back(piece);
  }
  return sample;
}
}  // namespace

Json TrackGenerator::ExpandedFile(const std::filesystem::path& file, const std::string& shownAs) {
  return Expand(ParsedFile(file, shownAs));
}

void TrackGenerator::Register() {
  // A layout on a node that starts inactive (one of the game scene's levels)
  // is checked at the load and built only if the scene shows it.
  platform::SceneFile::RegisterGenerator(
      "Track",
      [](const Json& params, platform::Node* node, platform::LoadContext& ctx) {
        // Tiles are made here (a road holds one per unit); their shades are read once.
        std::map<std::string, platform::Color> shades;
        Layout([&](Json&& desc, const Spots& spots) {
          platform::Node* group = platform::SceneFile::BuildNode(desc, node, ctx);
          for (const CubeSpot& c : spots.cubes)
            platform::SceneFile::BuildInclude(c.prefab, c.name, c.position, group, ctx);
          for (const TileSpot& t : spots.tiles) {
            auto shade = shades.find(t.color);
            if (shade == shades.end())
              shade = shades.emplace(t.color, platform::detail::ReadColor(t.color)).first;
            auto box = std::make_unique<platform::MeshShape>();
            box->size = t.size;
            box->center = t.center;
            box->color = shade->second;
            platform::Node* tile = group->GetScene()->CreateNode("Tile", group);
            tile->AddComponentOwned(std::move(box),
                                    platform::CallbackMaskOf<platform::MeshShape>());
          }
        }).Run(TrackOf(params).level);
      },
      [](const Json& params, platform::LoadContext& ctx) {
        // Every kind of piece once in a load: each cube prefab, and each kind
        // of node the generator writes out itself (road, tile, water, turn,
        // step: known by its components; its numbers come from the checked track).
        std::function<void(const Json&)> check = [&](const Json& desc) {
          if (desc.contains("include")) {
            if (platform::SceneFile::FirstInLoad("Track include " + desc["include"].dump(), ctx))
              platform::SceneFile::CheckNode(desc, ctx);
            return;
          }
          std::string kind = "Track node ";
          kind += desc.value("layer", "");
          if (desc.contains("components"))
            for (const Json& c : desc["components"]) {
              kind += '/';
              kind += c.value("type", "");
            }
          if (platform::SceneFile::FirstInLoad(kind, ctx)) {
            Json own = Json::object();
            for (auto it = desc.begin(); it != desc.end(); ++it)
              if (it.key() != "children") own[it.key()] = it.value();
            platform::SceneFile::CheckNode(own, ctx);
          }
          if (desc.contains("children"))
            for (const Json& child : desc["children"]) check(child);
        };
        const TrackLevel sample = Sample(TrackOf(params), ctx);
        if (!sample.pieces.empty())
          Layout([&](Json&& desc, const Spots& spots) {
            check(WithSpots(std::move(desc), spots));
          }).Run(sample);
      });
}

}  // namespace stilts::app
