// stilts-level-report: plays every level of the game scene headless, once
// with the autoplay bot and once with each strategy of a family of blind
// players (no reading of the track at all) and of other blind players kept
// apart (blind play in general must fail too), in parallel worker processes,
// then prints one row per level and checks the pack's rules:
//
//   - the bot wins every level;
//   - play lasts 20 to 40 s from the first press to the last finish step
//     (the first three levels, which teach, may be shorter);
//   - blind play stops winning: from level 6 on at most a quarter of the
//     family (and of the others) wins a level, from level 20 on at most one
//     in fifteen;
//   - the level's three stars are reachable: its threshold is at most the
//     steps the level allows and the bot earns all three;
//   - the curve: from level 6 on no level is easier, by the difficulty
//     figure below, than the mean of the five before it by more than
//     kCurveMargin of that mean.
//
// Usage: stilts-level-report [--content DIR] [--jobs N] [--work DIR] [--levels A-B]
// Exit status 0 when every rule holds, 1 when one fails, 2 on bad usage.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "flow/GameControl.h"
#include "game/BlockList.h"
#include "levels/TrackLevel.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/services/Store.h"
#include "player/PLAYER_MOVE_STATE.h"
#include "player/PlayerMover.h"
#include "ui/GameUI.h"
#include "ui/StarRating.h"
#include "util/StoreKeys.h"

namespace fs = std::filesystem;
using stilts::app::AutoplayBot;
using stilts::app::GameSession;
using stilts::app::Lane;
using stilts::app::Options;
using stilts::app::PieceKind;
using stilts::app::TrackLevel;
using stilts::app::TrackPiece;

namespace {

constexpr double kMinSeconds = 20, kMaxSeconds = 40;
constexpr int kTeachingLevels = 3;
constexpr double kCurveMargin = 0.15;
constexpr int kMaxColumn = 20;      // a column resting on the road holds at most this many
constexpr float kCheckStep = 0.7f;  // travel between two ground checks of a foot
constexpr float kFootDepth = 0.5f;  // a column's cube: its rays reach this far along the road
constexpr int64_t kFrameLimit = 60 * 90;

// A blind player: the finger's horizontal place as a function of time only.
struct Blind {
  enum Kind { None, Spread, Closed, Square, Sine, Hold, Random } kind;
  double period = 0;  // seconds
  double phase = 0;   // fraction of the period; Hold: the leg weight held; Random: the seed
  double amp = 1;     // Square: the share of the full swing
  std::string Name() const {
    char buf[64];
    switch (kind) {
      case None:
        return "none";
      case Spread:
        return "spread";
      case Closed:
        return "closed";
      case Square:
        std::snprintf(buf, sizeof buf, "%sdrag%.2gs@%.2g", amp < 1 ? "half-" : "", period, phase);
        return buf;
      case Sine:
        std::snprintf(buf, sizeof buf, "sweep%.2gs@%.2g", period, phase);
        return buf;
      case Hold:
        std::snprintf(buf, sizeof buf, "hold%.2g", phase);
        return buf;
      case Random:
        std::snprintf(buf, sizeof buf, "random%g", phase);
        return buf;
    }

    return "?";
  }
};

std::vector<Blind> Family() {
  std::vector<Blind> f = {{Blind::None}, {Blind::Spread}, {Blind::Closed}};
  for (double p : {0.5, 0.8, 1.2, 1.8, 2.6, 4.0})
    for (double ph : {0.0, 0.5}) f.push_back({Blind::Square, p, ph});
  for (double p : {1.0, 3.0})
    for (double ph : {0.25, 0.75}) f.push_back({Blind::Sine, p, ph});
  return f;
}

// Other blind players, to see that the levels stop blind play in general and
// not only the family above: legs held part-spread, drags much quicker or
// slower, drags of half the swing, and drags at random moments.
std::vector<Blind> Others() {
  std::vector<Blind> f;
  for (double w : {0.25, 0.5, 0.75}) f.push_back({Blind::Hold, 0, w});
  for (double p : {0.3, 6.0}) f.push_back({Blind::Square, p, 0.25});
  for (double p : {1.0, 2.0}) f.push_back({Blind::Square, p, 0.0, 0.5});
  for (int seed = 1; seed <= 8; ++seed) f.push_back({Blind::Random, 0, static_cast<double>(seed)});
  return f;
}

constexpr float kPressX = 270, kPressY = 748;
constexpr float kSwing = 320;  // pixels: more than closed to spread (250 at 0.004 a pixel)
constexpr int kPressFrame = 2;

// The finger of a blind strategy on frame `frame` (the press comes first).
platform::FrameInput BlindInput(const Blind& b, int64_t frame) {
  platform::FrameInput in;
  in.pointer = {kPressX, kPressY};
  if (frame < kPressFrame) return in;
  in.pointerHeld = true;
  in.pointerDown = frame == kPressFrame;
  if (b.kind == Blind::None) {
    in.pointerHeld = frame == kPressFrame;
    in.pointerUp = frame == kPressFrame + 1;
    return in;
  }
  const double t = static_cast<double>(frame - kPressFrame) / 60.0;
  double x = kPressX;
  switch (b.kind) {
    case Blind::Spread:
      x += kSwing * std::min(1.0, t / 0.15);
      break;
    case Blind::Closed:
      x -= kSwing * std::min(1.0, t / 0.15);
      break;
    case Blind::Square: {
      // Half a period spread, half closed; each change is a quick drag.
      double u = t / b.period + b.phase;
      double half = b.period / 2;
      double into = (u - std::floor(u)) * b.period;
      bool spread = into < half;
      double blend = std::min(1.0, into < half ? into / 0.12 : (into - half) / 0.12);
      double from = spread ? -0.5 : 0.5, to = spread ? 0.5 : -0.5;
      if (t < 0.12 && b.phase == 0) from = 0;
      x += kSwing * b.amp * (from + (to - from) * blend);
      break;
    }
    case Blind::Sine:
      x += 0.5 * kSwing * std::sin(2 * M_PI * (t / b.period + b.phase));
      break;
    case Blind::Hold:
      x += kSwing * b.phase * 0.78 * std::min(1.0, t / 0.15);  // 250 of the 320 pixels: weight 1
      break;
    case Blind::Random: {
      // Waits of 0.3 to 2.5 s, each ending in a quick drag to a new place.
      uint32_t state = static_cast<uint32_t>(b.phase) * 2654435761u + 1;
      auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
      };
      double at = 0, from = 0, to = 0;
      while (true) {
        double wait = 0.3 + 2.2 * next();
        double place = next() - 0.5;
        if (at + wait > t) break;
        at += wait;
        from = to;
        to = place;
      }
      double blend = std::min(1.0, (t - at) / 0.12);
      x += kSwing * (from + (to - from) * blend);
      break;
    }
    case Blind::None:
      break;
  }
  in.pointer.x = static_cast<float>(x);
  return in;
}

struct Outcome {
  std::string outcome = "none";
  int steps = 0;
  double seconds = 0;  // from the first press to the end
  int switches = 0;    // the bot: changes between closed and spread it made
  int stars = -1;      // lit on the end screen (the bot's runs)
};

bool g_trace = false;

// Plays one attempt of `level` with the bot (blind == nullptr) or a blind player.
Outcome PlayOne(const Options& base, int level, const Blind* blind) {
  Options o = base;
  o.level = level;
  GameSession s(o);
  AutoplayBot bot;
  Outcome out;
  int64_t startFrame = -1;
  bool spreadNow = false;
  while (s.Frames() < kFrameLimit && !s.AttemptEnded()) {
    int64_t frame = s.Frames() + 1;
    platform::FrameInput in = blind ? BlindInput(*blind, frame) : bot.Next(s.Rt());
    s.Frame(in, GameSession::kFrameSeconds);
    auto* mover = stilts::PlayerMover::inst.Get();
    if (startFrame < 0 && mover && mover->_stPlayer == stilts::PLAYER_MOVE_STATE::MOVING)
      startFrame = s.Frames();
    if (g_trace && mover && s.Frames() % 5 == 0) {
      auto* gc = stilts::GameControl::Inst.Get();
      platform::Vec3 p = mover->GetNode()->Position();
      std::printf("frame %lld pos %.2f %.2f %.2f target %.2f steps %d cubes %d\n",
                  static_cast<long long>(s.Frames()), p.x, p.y, p.z, bot.TargetWeight(),
                  gc ? gc->GameWinCount : -1,
                  gc && gc->BlockListLeft ? gc->BlockListLeft->GetCubeNum() : -1);
    }
    if (!blind && startFrame >= 0) {
      bool spread = bot.TargetWeight() > 0.5f;
      if (spread != spreadNow) ++out.switches;
      spreadNow = spread;
    }
  }
  out.outcome = s.Result().outcome;
  out.steps = stilts::GameControl::Inst ? stilts::GameControl::Inst->GameWinCount : 0;
  if (startFrame >= 0) out.seconds = static_cast<double>(s.Frames() - startFrame) / 60.0;
  if (!blind && s.AttemptEnded()) {
    // The stars the end screen lights (it starts on the frame after the end).
    for (int i = 0; i < 3; ++i) s.Frame({}, GameSession::kFrameSeconds);
    std::vector<stilts::StarRating*> ratings;
    if (platform::Scene* scene = s.Rt().ActiveScene())
      for (platform::Node* top : scene->TopLevelNodes()) {
        top->GetComponentsInChildren(ratings);
        for (stilts::StarRating* r : ratings)
          if (r->GetNode()->ActiveInHierarchy()) out.stars = std::max(out.stars, r->Lit());
      }
  }
  return out;
}

// What a level is, read from its file alone.
struct Shape {
  std::string file;
  std::set<std::string> pieces;
  int finishSteps = 0;
  int reachable = 0;                 // finish steps with every pair picked up and no obstacle met
  int twoStars = 0, threeStars = 0;  // the level's thresholds (0: the global ones)
  int hazards = 0;                   // walls, obstacle stacks and water
  bool endable = true;               // the unavoidable costs leave a cube
};

Shape ShapeOf(const fs::path& content, const std::string& file) {
  Shape sh;
  sh.file = file;
  TrackLevel t = TrackLevel::Load(content / file, file);
  int c = 1;  // each column starts on one cube
  for (const TrackPiece& p : t.pieces) {
    switch (p.kind) {
      case PieceKind::Road:
        sh.pieces.insert("road");
        break;
      case PieceKind::Stack:
        if (p.color == stilts::ColorTags::Yellow) {
          sh.pieces.insert(p.wide ? "wide" : "stack");
          c = std::min(c + p.count, kMaxColumn);
        } else {
          sh.pieces.insert(std::string(TrackLevel::ColorName(p.color)) + "-stack");
          ++sh.hazards;
        }
        break;
      case PieceKind::Wall:
        sh.pieces.insert(std::string("wall-") + TrackLevel::LaneName(p.lane));
        sh.pieces.insert(TrackLevel::ColorName(p.color));
        ++sh.hazards;
        // The first foot pays the whole height; the other can still meet the
        // rows above the first in its own lane once its column has dropped.
        if (p.lane == Lane::Full) c -= 2 * p.count - 1;
        break;
      case PieceKind::Water: {
        sh.pieces.insert("water");
        ++sh.hazards;
        // Each foot checks every kCheckStep; a check finds no ground once its
        // column's rays are all over the water. The fewest checks that can fall there:
        int checks = static_cast<int>(std::floor((p.length - kFootDepth) / kCheckStep + 1e-4));
        c -= 2 * std::max(0, checks);
        break;
      }
      case PieceKind::Turn:
        sh.pieces.insert("turn");
        break;
      case PieceKind::Finish:
        sh.finishSteps = p.count;
        break;
    }
    if (c < 1) sh.endable = false;
  }
  if (t.stars.two > 0) {
    sh.twoStars = t.stars.two;
    sh.threeStars = t.stars.three;
  }
  sh.reachable = std::clamp(c, 0, sh.finishSteps);
  return sh;
}

// The layouts of the game scene, in order: entry i is level i.
std::vector<std::string> LevelFiles(const fs::path& content) {
  std::ifstream in(content / "scenes" / "Game.json");
  if (!in) throw std::runtime_error("cannot read " + (content / "scenes/Game.json").string());
  nlohmann::json scene = nlohmann::json::parse(in);
  std::vector<std::string> files;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
    if (node.is_object()) {
      if (node.value("name", "") == "Levels" && node.contains("children")) {
        for (const auto& c : node["children"])
          if (c.contains("generate")) files.push_back(c["generate"].value("file", ""));
        return;
      }
      for (auto it = node.begin(); it != node.end(); ++it) walk(it.value());
    } else if (node.is_array()) {
      for (const auto& c : node) walk(c);
    }
  };
  walk(scene);
  return files;
}

struct Job {
  int level;
  int strategy;  // -1: the bot
};

std::string Row(const Job& j, const Outcome& o) {
  std::ostringstream s;
  s << j.level << ' ' << j.strategy << ' ' << o.outcome << ' ' << o.steps << ' ' << o.seconds << ' '
    << o.switches << ' ' << o.stars << '\n';
  return s.str();
}

// One worker: its own data folder (the tutorial already seen), its share of the jobs.
void Work(const fs::path& dir, const fs::path& content, const std::vector<Job>& jobs, int worker,
          int workers, const std::vector<Blind>& family) {
  fs::create_directories(dir);
  Options base;
  base.headless = true;
  base.echoLog = false;
  base.seed = 1;
  base.dataDir = dir.string();
  base.contentDir = content.string();
  base.lang = "en";
  {
    Options first = base;
    first.level = 1;
    GameSession s(first);
    platform::Store::SetInt(stilts::StoreKeys::kTutorialSeen, 1);
  }
  std::ofstream out(dir / "rows.txt");
  for (size_t i = static_cast<size_t>(worker); i < jobs.size(); i += static_cast<size_t>(workers)) {
    const Job& j = jobs[i];
    Outcome o;
    try {
      o = PlayOne(base, j.level,
                  j.strategy < 0 ? nullptr : &family[static_cast<size_t>(j.strategy)]);
    } catch (const std::exception& e) {
      std::cerr << "level " << j.level << ": " << e.what() << "\n";
      o.outcome = "error";
    }
    out << Row(j, o) << std::flush;
  }
}

struct LevelRow {
  Shape shape;
  Outcome bot;
  int blindWins = 0, blindPlayed = 0;
  int otherWins = 0, otherPlayed = 0;  // the other blind players
  std::vector<std::string> blindWinners;
  double difficulty = 0;
  std::vector<std::string> faults;
};

int StarsOf(const Shape& sh, int steps) {
  // The end screen's rule: one star for a win, one more per threshold reached.
  int two = sh.twoStars > 0 ? sh.twoStars : 6, three = sh.twoStars > 0 ? sh.threeStars : 13;
  return 1 + (steps >= two) + (steps >= three);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path content = "content";
  if (const char* env = std::getenv("STILTS_CONTENT_DIR")) content = env;
  fs::path work = fs::temp_directory_path() / ("stilts-level-report-" + std::to_string(getpid()));
  int jobs = 2;
  int first = 0, last = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "stilts-level-report: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--trace") {
      // One bot run of one level, frame by frame, its log on stderr.
      g_trace = true;
      int level = std::atoi(next().c_str());
      Options o;
      o.headless = true;
      o.echoLog = true;
      o.contentDir = fs::absolute(content).string();
      o.dataDir = (fs::temp_directory_path() / "stilts-level-trace").string();
      o.lang = "en";
      Outcome out = PlayOne(o, level, nullptr);
      std::printf("%s steps=%d seconds=%.1f\n", out.outcome.c_str(), out.steps, out.seconds);
      return 0;
    }
    if (a == "--content")
      content = next();
    else if (a == "--jobs")
      jobs = std::max(1, std::atoi(next().c_str()));
    else if (a == "--work")
      work = next();
    else if (a == "--levels") {
      std::string r = next();
      size_t dash = r.find('-');
      first = std::atoi(r.substr(0, dash).c_str());
      last = dash == std::string::npos ? first : std::atoi(r.substr(dash + 1).c_str());
    } else {
      std::cerr << "usage: stilts-level-report [--content DIR] [--jobs N] [--work DIR] "
                   "[--levels A-B]\n";
      return 2;
    }
  }
  content = fs::absolute(content);

  std::vector<std::string> files;
  std::vector<LevelRow> rows;
  try {
    files = LevelFiles(content);
    if (last < 0 || last >= static_cast<int>(files.size()))
      last = static_cast<int>(files.size()) - 1;
    for (int l = first; l <= last; ++l) {
      LevelRow r;
      r.shape = ShapeOf(content, files[static_cast<size_t>(l)]);
      rows.push_back(r);
    }
  } catch (const std::exception& e) {
    std::cerr << "stilts-level-report: " << e.what() << "\n";
    return 1;
  }
  std::vector<Blind> family = Family();
  const size_t mainFamily = family.size();
  for (const Blind& b : Others()) family.push_back(b);
  std::vector<Job> all;
  for (int l = first; l <= last; ++l) {
    all.push_back({l, -1});
    for (size_t b = 0; b < family.size(); ++b) all.push_back({l, static_cast<int>(b)});
  }

  fs::remove_all(work);
  std::vector<pid_t> kids;
  for (int w = 0; w < jobs; ++w) {
    std::cout.flush();
    pid_t pid = fork();
    if (pid == 0) {
      try {
        Work(work / ("worker" + std::to_string(w)), content, all, w, jobs, family);
      } catch (const std::exception& e) {
        std::cerr << "stilts-level-report: worker " << w << ": " << e.what() << "\n";
        std::_Exit(1);
      }
      std::_Exit(0);
    }
    if (pid < 0) {
      std::cerr << "stilts-level-report: cannot start a worker\n";
      return 1;
    }
    kids.push_back(pid);
  }
  bool workersOk = true;
  for (pid_t k : kids) {
    int status = 0;
    waitpid(k, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) workersOk = false;
  }

  for (int w = 0; w < jobs; ++w) {
    std::ifstream in(work / ("worker" + std::to_string(w)) / "rows.txt");
    Job j{};
    Outcome o;
    while (in >> j.level >> j.strategy >> o.outcome >> o.steps >> o.seconds >> o.switches >>
           o.stars) {
      LevelRow& r = rows[static_cast<size_t>(j.level - first)];
      if (j.strategy < 0) {
        r.bot = o;
      } else if (static_cast<size_t>(j.strategy) < mainFamily) {
        ++r.blindPlayed;
        if (o.outcome == "win") {
          ++r.blindWins;
          r.blindWinners.push_back(family[static_cast<size_t>(j.strategy)].Name());
        }
      } else {
        ++r.otherPlayed;
        if (o.outcome == "win") {
          ++r.otherWins;
          r.blindWinners.push_back(family[static_cast<size_t>(j.strategy)].Name());
        }
      }
    }
  }
  fs::remove_all(work);

  // Difficulty: what the level asks of a player: its obstacles (walls,
  // obstacle stacks, water) and the changes of the legs the bot needed.
  for (LevelRow& r : rows) r.difficulty = r.shape.hazards + r.bot.switches;

  // The estimate of the checks over water can be one too many: what the bot
  // reached is reachable.
  for (LevelRow& r : rows)
    if (r.bot.outcome == "win") r.shape.reachable = std::max(r.shape.reachable, r.bot.steps);

  int failed = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    LevelRow& r = rows[i];
    const int level = first + static_cast<int>(i);
    const int others = static_cast<int>(family.size() - mainFamily);
    if (!workersOk && (r.blindPlayed < static_cast<int>(mainFamily) || r.otherPlayed < others))
      r.faults.push_back("not every run finished");
    if (r.bot.outcome != "win") r.faults.push_back("the bot does not win");
    if (level > kTeachingLevels && level != 0 &&
        (r.bot.seconds < kMinSeconds || r.bot.seconds > kMaxSeconds))
      r.faults.push_back("play is not 20-40 s");
    if (level == 0 && (r.bot.seconds < kMinSeconds || r.bot.seconds > kMaxSeconds))
      r.faults.push_back("play is not 20-40 s");
    for (auto [wins, of, which] : {std::tuple{r.blindWins, static_cast<int>(mainFamily), "blind"},
                                   std::tuple{r.otherWins, others, "other blind"}}) {
      if (level >= 6 && wins * 4 > of)
        r.faults.push_back(std::string(which) + " play wins more than a quarter");
      if (level >= 20 && wins * 15 > of)
        r.faults.push_back(std::string(which) + " play wins more than one in fifteen");
    }
    if (!r.shape.endable) r.faults.push_back("unavoidable costs leave no cube");
    const int three = r.shape.twoStars > 0 ? r.shape.threeStars : 13;
    if (three > r.shape.reachable) r.faults.push_back("three stars need more steps than allowed");
    if (r.bot.outcome == "win" && r.bot.stars < 3)
      r.faults.push_back("the bot does not earn three stars");
    if (r.bot.outcome == "win" && r.bot.stars != StarsOf(r.shape, r.bot.steps))
      r.faults.push_back("the end screen lights other stars than the level's thresholds give");
    if (level >= 6 && i >= 5) {
      double mean = 0;
      for (size_t k = i - 5; k < i; ++k) mean += rows[k].difficulty;
      mean /= 5;
      if (r.difficulty < mean * (1 - kCurveMargin)) {
        char buf[96];
        std::snprintf(buf, sizeof buf,
                      "easier (%.1f) than the five before (%.1f) by more than %d%%", r.difficulty,
                      mean, static_cast<int>(kCurveMargin * 100));
        r.faults.push_back(buf);
      }
    }
    if (!r.faults.empty()) ++failed;
  }

  std::printf(
      "| Level | Bot | Play (s) | Steps | Stars | Reachable | Thresholds | Blind wins | Other "
      "blind "
      "| Difficulty | Pieces |\n");
  std::printf("|---:|---|---:|---:|---:|---:|---|---:|---:|---:|---|\n");
  for (size_t i = 0; i < rows.size(); ++i) {
    const LevelRow& r = rows[i];
    std::string pieces;
    for (const std::string& p : r.shape.pieces)
      if (p != "road") pieces += (pieces.empty() ? "" : " ") + p;
    int stars = std::max(0, r.bot.stars);
    std::printf("| %d | %s | %.1f | %d | %d | %d | %d/%d | %d/%d | %d/%d | %.1f | %s |\n",
                first + static_cast<int>(i), r.bot.outcome.c_str(), r.bot.seconds, r.bot.steps,
                stars, r.shape.reachable, r.shape.twoStars, r.shape.threeStars, r.blindWins,
                r.blindPlayed, r.otherWins, r.otherPlayed, r.difficulty, pieces.c_str());
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const LevelRow& r = rows[i];
    for (const std::string& f : r.faults)
      std::printf("level %d (%s): %s\n", first + static_cast<int>(i), r.shape.file.c_str(),
                  f.c_str());
    if (!r.blindWinners.empty() && !r.faults.empty()) {
      std::printf("level %d: blind winners:", first + static_cast<int>(i));
      for (const std::string& w : r.blindWinners) std::printf(" %s", w.c_str());
      std::printf("\n");
    }
  }
  std::printf("%s: %zu levels, %d breaking a rule\n", failed ? "FAIL" : "ok", rows.size(), failed);
  return failed ? 1 : 0;
}
