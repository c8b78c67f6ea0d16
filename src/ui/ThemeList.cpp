/*
 * Builds the list of level spans and looks levels up in it. Load reads the track shades first,
 * then walks the spans in order, loading each theme and checking its track against those shades;
 * the first problem throws and no list comes back. Shipped keeps one such list for the current
 * content folder, and For picks a theme by level.
 */
#include "ui/ThemeList.h"

#include <nlohmann/json.hpp>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Runtime.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Error.h"

namespace stilts {

using Json = nlohmann::json;

const Theme* ThemeList::For(int level) const {
  if (spans.empty()) return nullptr;
  // Load makes this at least 1, as the remainder below needs.
  const int last = spans.back().to;
  // 64-bit: level - 1 must not wrap for the lowest int.
  const int64_t l = level < 1 ? 1 : level;
  // Counting from 0 keeps the last level in its own span: with spans ending at 20, level 20 stays
  // 20, 21 becomes 1 and 25 becomes 5.
  const int wrapped = static_cast<int>((l - 1) % last) + 1;
  for (const Span& s : spans)
    if (wrapped >= s.from && wrapped <= s.to) return &s.theme;
  // Load leaves no gaps, so this serves only spans filled in some other way.
  return &spans.back().theme;
}

ThemeList ThemeList::Load(const std::filesystem::path& contentDir) {
  const std::string shown = "themes/themes.json";
  const std::shared_ptr<const Json> file =
      platform::ContentFile::ReadJson(contentDir / "themes" / "themes.json",
                                      platform::BoundedFile::kSettingsLimit)
          .JsonOrThrow(shown);
  const Json& doc = *file;
  // contains comes before each lookup by key, because a const Json must not be indexed by a
  // missing one.
  if (!doc.is_object() || !doc.contains("themes") || !doc["themes"].is_array() ||
      doc["themes"].empty())
    throw platform::Error(shown + ": expected an object with a non-empty \"themes\" list");

  ThemeList list;
  if (doc.contains("trackShades")) {
    const Json& shades = doc["trackShades"];
    if (!shades.is_object()) throw platform::Error(shown + ": trackShades: expected an object");
    for (auto it = shades.begin(); it != shades.end(); ++it) {
      if (it.key() == "//") continue;
      try {
        list.trackShades[it.key()] = platform::detail::ReadColor(it.value());
      } catch (const std::exception& e) {
        throw platform::Error(shown + ": trackShades: \"" + it.key() + "\": " + e.what());
      }
    }
  }

  int next = 1;
  const Json& themes = doc["themes"];
  for (size_t i = 0; i < themes.size(); ++i) {
    const Json& e = themes[i];
    const std::string at = shown + ": themes[" + std::to_string(i) + "]";
    if (!e.is_object() || !e.contains("levels") || !e["levels"].is_array() ||
        e["levels"].size() != 2 || !e["levels"][0].is_number_integer() ||
        !e["levels"][1].is_number_integer() || !e.contains("theme") || !e["theme"].is_string())
      throw platform::Error(at + ": expected {\"levels\": [FIRST, LAST], \"theme\": NAME}");
    const int64_t from = e["levels"][0].get<int64_t>(), to = e["levels"][1].get<int64_t>();
    // One comparison refuses both a gap and an overlap: after a span from 1 to 10, next is 11.
    if (from != next)
      throw platform::Error(at + ": starts at level " + std::to_string(from) + ", expected " +
                            std::to_string(next) + " (spans follow each other from level 1)");
    // The cap also keeps next and the casts to int within range.
    if (to < from || to > 1000000)
      throw platform::Error(at + ": the last level must be from " + std::to_string(from) +
                            " to 1000000");
    const std::string name = e["theme"].get<std::string>();
    // The name becomes part of a path, so separators and dots are refused to keep it from stepping
    // out of the themes folder.
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos)
      throw platform::Error(at + ": a theme is named by a plain file name, not " + name);
    Theme theme = Theme::Load(contentDir, name);
    for (const auto& [shade, colour] : theme.track)
      if (!list.trackShades.count(shade))
        throw platform::Error("themes/" + name + ".json: track: \"" + shade +
                              "\" is no shade of the track (see trackShades in " + shown + ")");
    list.spans.push_back({static_cast<int>(from), static_cast<int>(to), std::move(theme)});
    next = static_cast<int>(to) + 1;
  }
  return list;
}

const ThemeList& ThemeList::Shipped() {
  static std::filesystem::path loadedFrom;
  static bool loaded = false;
  static ThemeList list;
  const std::filesystem::path dir = platform::Runtime::Exists()
                                        ? platform::Runtime::Current().ContentDir()
                                        : std::filesystem::path{};
  // A reload replaces the list in place, so pointers that For gave out do not outlive a change of
  // folder.
  if (!loaded || dir != loadedFrom) {
    list = {};
    loadedFrom = dir;
    if (!dir.empty()) list = Load(dir);
    loaded = true;
  }
  return list;
}

}  // namespace stilts
