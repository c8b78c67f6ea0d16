/*
 * Loads sound and music descriptions from JSON files and keeps one Sound for each folder and name.
 * Both kinds share the same path and differ in folder and make function: GetFrom looks in the map
 * and, on a miss, calls LoadFrom, which reads, checks and converts the file. Entries are not
 * removed, so the references handed out stay valid. No samples are rendered here; the Sound gets a
 * function to run later.
 */
#include "platform/audio/SoundLibrary.h"

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/audio/MusicScore.h"
#include "platform/audio/SoundSynth.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Error.h"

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

// The name becomes part of a path; with no dot or slash allowed, "../x" is refused before any path
// is built.
bool GoodName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

namespace {

// A description file of folder ("sounds" or "music"), made into a sound by make.
template <class Make>
Sound LoadFrom(const std::filesystem::path& contentDir, const std::string& folder,
               const std::string& name, Make make) {
  const std::string shown = folder + "/" + name + ".json";
  const std::string what = folder == "music" ? "music" : "sound";
  if (!GoodName(name))
    throw Error(what + " \"" + name + "\": a " + what +
                " name is 1 to 64 lower-case letters, digits, '-' or '_'");
  const std::filesystem::path path = contentDir / folder / (name + ".json");
  const ContentFile::Parsed in = ContentFile::ReadJson(path, SoundLibrary::kMaxFileBytes);
  if (in.file->status == BoundedFile::Status::Missing)
    throw Error(shown + ": no such " + what + " file");
  if (in.file->status == BoundedFile::Status::TooLarge) throw Error(shown + ": larger than 64 KiB");
  const std::shared_ptr<const nlohmann::json> j = in.JsonOrThrow(shown);
  try {
    // The type make returns picks the constructor, a voicing for sounds and steps for music. It
    // must not refer into j, which may be gone after the return.
    return Sound(name, make(*j));
  } catch (const Error& e) {
    throw Error(shown + ": " + e.what());
  }
}

template <class Make>
const Sound& GetFrom(const std::filesystem::path& contentDir, const std::string& folder,
                     const std::string& name, Make make) {
  std::error_code ec;
  // Different spellings of one directory, such as "content" and "./content", should share an
  // entry.
  std::filesystem::path dir = std::filesystem::weakly_canonical(contentDir, ec);
  if (ec) dir = contentDir;
  const std::string key = (dir / folder / name).string();
  Library& lib = Lib();
  // Held through the load, so a second caller for the same name waits and then finds the entry. A
  // load that throws keeps nothing, and the next call tries again.
  std::lock_guard lock(lib.mutex);
  auto it = lib.sounds.find(key);
  if (it != lib.sounds.end()) return *it->second;
  auto sound = std::make_unique<Sound>(LoadFrom(contentDir, folder, name, make));
  const Sound& kept = *sound;
  lib.sounds.emplace(key, std::move(sound));
  return kept;
}

SoundSynth::Voicing MakeSound(const nlohmann::json& j) {
  return SoundSynth::Prepare(j);
}
Sound::Steps MakeMusic(const nlohmann::json& j) {
  return MusicScore::Prepare(j);
}

}  // namespace

Sound SoundLibrary::Load(const std::filesystem::path& contentDir, const std::string& name) {
  return LoadFrom(contentDir, "sounds", name, MakeSound);
}

const Sound& SoundLibrary::Get(const std::filesystem::path& contentDir, const std::string& name) {
  return GetFrom(contentDir, "sounds", name, MakeSound);
}

Sound SoundLibrary::LoadMusic(const std::filesystem::path& contentDir, const std::string& name) {
  return LoadFrom(contentDir, "music", name, MakeMusic);
}

const Sound& SoundLibrary::GetMusic(const std::filesystem::path& contentDir,
                                    const std::string& name) {
  return GetFrom(contentDir, "music", name, MakeMusic);
}

size_t SoundLibrary::Count() {
  std::lock_guard lock(Lib().mutex);
  return Lib().sounds.size();
}

}  // namespace platform
