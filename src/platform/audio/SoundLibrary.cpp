/*
 * Turns a sound name into a checked Sound and keeps one copy per content folder and name in a
 * process-wide map. Get looks in the map under a mutex and calls Load only on a miss, with the
 * lock still held, so two threads asking for the same sound read it once. A Load that throws
 * leaves the map unchanged, and a later Get tries the file again.
 */
#include "platform/audio/SoundLibrary.h"

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/audio/SoundSynth.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/Error.h"
#include "platform/services/JsonLimits.h"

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
  // Checked before the path is built: with no dot or slash accepted, a name such as "../x" cannot
  // lead out of the sounds folder.
  if (!GoodName(name))
    throw Error("sound \"" + name +
                "\": a sound name is 1 to 64 lower-case letters, digits, '-' or '_'");
  const std::filesystem::path path = contentDir / "sounds" / (name + ".json");
  BoundedFile::Result text = BoundedFile::Read(path, kMaxFileBytes);
  if (text.status == BoundedFile::Status::Missing) throw Error(shown + ": no such sound file");
  if (text.status == BoundedFile::Status::TooLarge) throw Error(shown + ": larger than 64 KiB");
  if (text.status != BoundedFile::Status::Ok) throw Error(shown + ": " + text.problem);
  if (std::string problem = JsonLimits::Check(text.text); !problem.empty())
    throw Error(shown + ": " + problem);
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text.text);
  } catch (const nlohmann::json::exception& e) {
    throw Error(shown + ": not valid JSON: " + e.what());
  }
  try {
    return Sound(name, SoundSynth::Prepare(j));
  } catch (const Error& e) {
    throw Error(shown + ": " + e.what());
  }
}

const Sound& SoundLibrary::Get(const std::filesystem::path& contentDir, const std::string& name) {
  std::error_code ec;
  // Different spellings of one folder, such as "content" and "./content", should share a key; if
  // resolving fails, the folder is used as given.
  std::filesystem::path dir = std::filesystem::weakly_canonical(contentDir, ec);
  if (ec) dir = contentDir;
  const std::string key = (dir / "sounds" / name).string();
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  auto it = lib.sounds.find(key);
  if (it != lib.sounds.end()) return *it->second;
  auto sound = std::make_unique<Sound>(Load(contentDir, name));
  // Taken before the move below empties the pointer; the Sound itself stays where it is.
  const Sound& kept = *sound;
  lib.sounds.emplace(key, std::move(sound));
  return kept;
}

size_t SoundLibrary::Count() {
  std::lock_guard lock(Lib().mutex);
  return Lib().sounds.size();
}

}  // namespace platform
