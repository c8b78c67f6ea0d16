// The game's sounds by name: content/sounds/<name>.json (and its music,
// content/music/<name>.json), read and checked the
// first time a scene asks for it, synthesised the first time it plays, then
// kept for the life of the process (the audio thread may be playing it;
// nothing is ever freed under it).
#pragma once

#include <filesystem>
#include <string>

#include "platform/audio/Sound.h"

namespace platform {

class SoundLibrary {
 public:
  // Description files larger than this are refused.
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  // Throws platform::Error naming the file and the problem
  // ("sounds/pickup.json: envelope.attack: expected a number, found a string").
  static const Sound& Get(const std::filesystem::path& contentDir, const std::string& name);
  // Reads one description file without keeping it; the same errors as Get.
  static Sound Load(const std::filesystem::path& contentDir, const std::string& name);
  // A score, content/music/<name>.json (see MusicScore), kept the same way.
  static const Sound& GetMusic(const std::filesystem::path& contentDir, const std::string& name);
  static Sound LoadMusic(const std::filesystem::path& contentDir, const std::string& name);
  // Sounds kept so far.
  static size_t Count();
};

}  // namespace platform
