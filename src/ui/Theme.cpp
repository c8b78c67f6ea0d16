/*
 * Turns a theme's JSON file into a Theme and copies its look onto a camera. Load starts from the
 * defaults in the class and overwrites what the file gives, so an optional key left out keeps its
 * default. Values go through At, which puts the file and key in front of whatever error the reader
 * raises, so one message says where the problem lies.
 */
#include "ui/Theme.h"

#include <nlohmann/json.hpp>

#include "platform/content/ComponentRegistry.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Error.h"
#include "platform/widgets/Camera.h"

namespace stilts {

namespace {

using Json = nlohmann::json;

// Reads one value, naming the key when it does not fit.
template <class F>
auto At(const Json& obj, const char* key, const std::string& shown, F read) {
  try {
    // A missing key throws here as well, so a required value needs no test of its own.
    return read(obj.at(key));
  } catch (const std::exception& e) {
    throw platform::Error(shown + ": \"" + key + "\": " + e.what());
  }
}

float Number(const Json& j) {
  if (!j.is_number()) throw platform::FieldError("expected a number");
  return platform::detail::ReadFloat(j);
}

void OnlyKeys(const Json& obj, std::initializer_list<const char*> keys, const std::string& shown) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    // A key "//" holds a note, since JSON has no comments of its own.
    if (it.key() == "//") continue;
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) throw platform::Error(shown + ": unknown key \"" + it.key() + "\"");
  }
}

}  // namespace

void Theme::ApplyTo(platform::Camera& camera) const {
  // sea and track are not camera settings, so they are not applied here.
  camera.background = sky;
  camera.fogColor = fog;
  camera.fogStart = fogStart;
  camera.fogEnd = fogEnd;
  camera.fogMax = fogMax;
  camera.lightDirection = lightDirection;
  camera.lightColor = lightColor;
  camera.ambient = ambient;
  camera.skyLight = skyLight;
  camera.diffuse = diffuse;
}

Theme Theme::Load(const std::filesystem::path& contentDir, const std::string& name) {
  const std::string shown = "themes/" + name + ".json";
  const std::shared_ptr<const Json> file =
      platform::ContentFile::ReadJson(contentDir / "themes" / (name + ".json"),
                                      platform::BoundedFile::kSettingsLimit)
          .JsonOrThrow(shown);
  // doc refers into the shared document, so file has to live until the end of the function.
  const Json& doc = *file;
  if (!doc.is_object()) throw platform::Error(shown + ": expected an object");
  OnlyKeys(doc, {"sky", "fog", "fogStart", "fogEnd", "fogMax", "light", "sea", "track"}, shown);

  Theme t;
  t.name = name;
  auto color = [](const Json& j) { return platform::detail::ReadColor(j); };
  // sky and sea are required; the other keys may be absent.
  t.sky = At(doc, "sky", shown, color);
  t.sea = At(doc, "sea", shown, color);
  if (doc.contains("fog")) t.fog = At(doc, "fog", shown, color);
  if (doc.contains("fogStart")) t.fogStart = At(doc, "fogStart", shown, Number);
  if (doc.contains("fogEnd")) t.fogEnd = At(doc, "fogEnd", shown, Number);
  if (doc.contains("fogMax")) t.fogMax = At(doc, "fogMax", shown, Number);
  // Tested after both are read, so one given alone is checked against the other's default: a
  // fogStart of 80 without a fogEnd fails against 73.
  if (t.fogEnd <= t.fogStart)
    throw platform::Error(shown + ": \"fogEnd\" must lie past \"fogStart\"");
  if (t.fogMax < 0 || t.fogMax > 1) throw platform::Error(shown + ": \"fogMax\" must be 0 to 1");

  if (doc.contains("light")) {
    const Json& light = doc["light"];
    const std::string at = shown + ": light";
    if (!light.is_object()) throw platform::Error(at + ": expected an object");
    OnlyKeys(light, {"direction", "color", "ambient", "sky", "diffuse"}, at);
    if (light.contains("direction")) {
      t.lightDirection =
          At(light, "direction", at, [](const Json& j) { return platform::detail::ReadVec3(j); });
      // Near zero counts as zero, since so short a vector gives no reliable direction.
      if (t.lightDirection.Length() < 1e-3f)
        throw platform::Error(at + ": \"direction\" must not be zero");
    }
    if (light.contains("color")) t.lightColor = At(light, "color", at, color);
    if (light.contains("ambient")) t.ambient = At(light, "ambient", at, Number);
    if (light.contains("sky")) t.skyLight = At(light, "sky", at, Number);
    if (light.contains("diffuse")) t.diffuse = At(light, "diffuse", at, Number);
  }

  if (doc.contains("track")) {
    const Json& track = doc["track"];
    if (!track.is_object()) throw platform::Error(shown + ": track: expected an object");
    for (auto it = track.begin(); it != track.end(); ++it) {
      if (it.key() == "//") continue;
      // Shade names are taken as they come; ThemeList::Load refuses those missing from its
      // trackShades.
      t.track[it.key()] = At(track, it.key().c_str(), shown + ": track", color);
    }
  }
  return t;
}

}  // namespace stilts
