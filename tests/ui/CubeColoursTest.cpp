// Cubes anyone can tell apart. The feet's colour must stay distinguishable
// from every obstacle colour for players with the three kinds of dichromacy,
// on every theme, as the cubes are lit there.
//
// The measure: each lit face colour is put through the simulation matrix of
// Machado, Oliveira and Fernandes (2009, severity 1.0, applied to linear
// sRGB), then compared in CIELAB (D65) by CIEDE2000. We ask for a distance of
// at least kMinDistance on every face the camera sees (top, front, both sides)
// for every theme: 2 is a just-noticeable difference, 10 reads as "clearly a
// different colour"; 14 leaves room for the fog and the small size of a cube on
// a phone. The marks on the faces come on top of this.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/ShippedContent.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/widgets/Camera.h"
#include "support/TextFile.h"
#include "ui/ThemeList.h"

using namespace platform;
using stilts::ThemeList;

namespace {

using stilts::app::test::ContentDir;
using stilts::test::ReadText;

namespace fs = std::filesystem;

constexpr double kMinDistance = 14;

using Mat3 = std::array<std::array<double, 3>, 3>;
using Rgb = std::array<double, 3>;
using Lab = std::array<double, 3>;

struct Vision {
  const char* name;
  Mat3 m;
};

const Vision kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868},
       {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968},
       {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779},
       {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}}}},
};

double ToLinear(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Linear sRGB to CIELAB under D65.
Lab LabOfLinear(const Rgb& l) {
  const double x = 0.4124 * l[0] + 0.3576 * l[1] + 0.1805 * l[2];
  const double y = 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
  const double z = 0.0193 * l[0] + 0.1192 * l[1] + 0.9505 * l[2];
  auto f = [](double t) {
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
  };
  const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Lab Seen(Color c, const Vision& v) {
  const Rgb l{ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
  Rgb o{};
  for (int i = 0; i < 3; ++i)
    o[i] = std::clamp(v.m[i][0] * l[0] + v.m[i][1] * l[1] + v.m[i][2] * l[2], 0.0, 1.0);
  return LabOfLinear(o);
}

double Deg(double r) {
  return r * 180 / 3.14159265358979323846;
}
double Rad(double d) {
  return d * 3.14159265358979323846 / 180;
}

// CIEDE2000 (Sharma, Wu and Dalal 2005).
double DeltaE2000(const Lab& p, const Lab& q) {
  const double c1 = std::hypot(p[1], p[2]), c2 = std::hypot(q[1], q[2]);
  const double cb = (c1 + c2) / 2;
  const double g = 0.5 * (1 - std::sqrt(std::pow(cb, 7) / (std::pow(cb, 7) + std::pow(25, 7))));
  const double a1 = (1 + g) * p[1], a2 = (1 + g) * q[1];
  const double c1p = std::hypot(a1, p[2]), c2p = std::hypot(a2, q[2]);
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = Deg(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p[2], a1), h2 = hue(q[2], a2);
  const double dl = q[0] - p[0], dc = c2p - c1p;
  double dh = 0;
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(Rad(dh / 2));
  const double lb = (p[0] + q[0]) / 2, cbp = (c1p + c2p) / 2;
  double hb = h1 + h2;
  if (c1p * c2p != 0) {
    hb = std::fabs(h1 - h2) <= 180 ? (h1 + h2) / 2
                                   : (h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2);
  }
  const double t = 1 - 0.17 * std::cos(Rad(hb - 30)) + 0.24 * std::cos(Rad(2 * hb)) +
                   0.32 * std::cos(Rad(3 * hb + 6)) - 0.20 * std::cos(Rad(4 * hb - 63));
  const double dtheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cbp, 7) / (std::pow(cbp, 7) + std::pow(25, 7)));
  const double sl = 1 + 0.015 * std::pow(lb - 50, 2) / std::sqrt(20 + std::pow(lb - 50, 2));
  const double sc = 1 + 0.045 * cbp, sh = 1 + 0.015 * cbp * t;
  const double rt = -std::sin(Rad(2 * dtheta)) * rc;
  return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dc / sc) * (dH / sh));
}

// The colour of a cube prefab's box.
Color PrefabColour(const std::string& file) {
  const nlohmann::json j = nlohmann::json::parse(ReadText(ContentDir() / "prefabs" / file));
  for (const auto& c : j.at("components"))
    if (c.at("type") == "MeshShape") return detail::ReadColor(c.at("color"));
  ADD_FAILURE() << file << " has no box";
  return {};
}

TEST(CubeColoursTest, DistanceMatchesPublishedPairs) {
  // Pairs 1, 7 and 17 of the published CIEDE2000 test data.
  struct Pair {
    Lab a, b;
    double expected;
  };
  for (const Pair& p :
       {Pair{{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        Pair{{50, 0, 0}, {50, -1, 2}, 2.3669}, Pair{{50, 2.5, 0}, {73, 25, -18}, 27.1492}})
    EXPECT_NEAR(DeltaE2000(p.a, p.b), p.expected, 1e-4);
}

TEST(CubeColoursTest, FeetColourStandsApartFromEveryObstacleForEveryVisionOnEveryTheme) {
  const Color feet = PrefabColour("cube-yellow.json");
  const struct {
    const char* name;
    Color colour;
  } obstacles[] = {{"blue", PrefabColour("cube-blue.json")},
                   {"red", PrefabColour("cube-red.json")},
                   {"green", PrefabColour("cube-green.json")}};
  const struct {
    const char* name;
    Vec3 normal;
  } faces[] = {
      {"top", {0, 1, 0}}, {"front", {0, 0, -1}}, {"left", {-1, 0, 0}}, {"right", {1, 0, 0}}};

  const ThemeList list = ThemeList::Load(ContentDir());
  ASSERT_FALSE(list.spans.empty());
  double worst = 1e9;
  std::string worstAt;
  for (const auto& span : list.spans) {
    Camera cam;
    span.theme.ApplyTo(cam);
    for (const auto& face : faces)
      for (const Vision& v : kVisions)
        for (const auto& o : obstacles) {
          const double d = DeltaE2000(Seen(cam.Lit(feet, face.normal), v),
                                      Seen(cam.Lit(o.colour, face.normal), v));
          const std::string at = span.theme.name + ", " + face.name + " face, " + v.name +
                                 ": yellow against " + o.name;
          EXPECT_GE(d, kMinDistance) << at;
          if (d < worst) worst = d, worstAt = at;
        }
  }
  RecordProperty("worst", worstAt + " " + std::to_string(worst));
}

// Colour is not all: each colour's cubes carry a shape of their own, and the
// columns under the feet carry the mark of the feet's colour.
TEST(CubeColoursTest, EachCubeColourHasAMarkOfItsOwn) {
  auto markOf = [](const nlohmann::json& box) {
    return box.contains("mark") ? box["mark"].get<std::string>() : std::string("None");
  };
  auto boxOf = [](const std::string& file) {
    const nlohmann::json j = nlohmann::json::parse(ReadText(ContentDir() / "prefabs" / file));
    for (const auto& c : j.at("components"))
      if (c.at("type") == "MeshShape") return c;
    return nlohmann::json::object();
  };
  std::vector<std::string> marks;
  for (const char* file :
       {"cube-blue.json", "cube-red.json", "cube-yellow.json", "cube-green.json"}) {
    const std::string m = markOf(boxOf(file));
    EXPECT_NE(m, "None") << file;
    EXPECT_EQ(std::count(marks.begin(), marks.end(), m), 0) << file << " shares the mark " << m;
    marks.push_back(m);
  }
  const std::string columns = ReadText(ContentDir() / "prefabs" / "columns.json");
  EXPECT_NE(columns.find("\"mark\": \"" + marks[2] + "\""), std::string::npos)
      << "the first cubes under the feet lack the yellow mark";
}

// The measure itself must tell the hard pair apart from the easy one: the
// original green of the game sat too close to yellow for protanopes.
TEST(CubeColoursTest, MeasureCatchesTheCloseGreen) {
  Camera cam;
  const Color yellow{1.0f, 0.8f, 0.161f, 1}, oldGreen{0.247f, 0.749f, 0.373f, 1};
  const double d = DeltaE2000(Seen(cam.Lit(yellow, {1, 0, 0}), kVisions[1]),
                              Seen(cam.Lit(oldGreen, {1, 0, 0}), kVisions[1]));
  EXPECT_LT(d, kMinDistance);
  EXPECT_GT(DeltaE2000(Seen(yellow, kVisions[0]), Seen(oldGreen, kVisions[0])), kMinDistance);
}

}  // namespace
