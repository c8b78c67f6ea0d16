#include "platform/audio/SoundLibrary.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/audio/SoundSynth.h"
#include "platform/core/Error.h"

namespace platform {

namespace {

struct Library {
  std::mutex mutex;  // scene loads run on the game thread; tests may load from several
  std::map<std::string, std::unique_ptr<Sound>> sounds;
};

Library& Lib() {
  static Library lib;
  return lib;
}

bool GoodName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

Sound SoundLibrary::Load(const std::filesystem::path& contentDir, const std::string& name) {
  const std::string shown = "sounds/" + name + ".json";
  if (!GoodName(name))
    throw Error("sound \"" + name +
                "\": a sound name is 1 to 64 lower-case letters, digits, '-' or '_'");
  const std::filesystem::path path = contentDir / "sounds" / (name + ".json");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw Error(shown + ": no such sound file");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw Error(shown + ": cannot read it (" + ec.message() + ")");
  if (size > kMaxFileBytes) throw Error(shown + ": larger than 64 KiB");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) throw Error(shown + ": cannot read it");
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    throw Error(shown + ": not valid JSON: " + e.what());
  }
  try {
    return Sound(name, SoundSynth::Render(j));
  } catch (const Error& e) {
    throw Error(shown + ": " + e.what());
  }
}

const Sound& SoundLibrary::Get(const std::filesystem::path& contentDir, const std::string& name) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::weakly_canonical(contentDir, ec);
  if (ec) dir = contentDir;
  const std::string key = (dir / "sounds" / name).string();
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  auto it = lib.sounds.find(key);
  if (it != lib.sounds.end()) return *it->second;
  auto sound = std::make_unique<Sound>(Load(contentDir, name));
  const Sound& kept = *sound;
  lib.sounds.emplace(key, std::move(sound));
  return kept;
}

size_t SoundLibrary::Count() {
  std::lock_guard lock(Lib().mutex);
  return Lib().sounds.size();
}

}  // namespace platform
