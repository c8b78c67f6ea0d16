/*
 * Converts between float samples, 16-bit integers and the bytes of a RIFF file. Append fills
 * samples, Write builds the whole file in one string before handing it to OutputFile, and Read
 * loads a whole file and walks its chunks up to the sound data. The small helpers at the top fix
 * the byte order as low byte first, whatever the machine uses.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/services/BoundedFile.h"
#include "platform/services/Error.h"
#include "platform/services/OutputFile.h"

namespace platform {

namespace {

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xffff));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
uint32_t Get16(const std::string& s, size_t at) {
  // Through unsigned char, because a plain char may be signed: byte 0x80 would then widen to
  // 0xffffff80 and spoil the high bits. The caller makes sure that at + 1 is inside the string.
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}
uint32_t Get32(const std::string& s, size_t at) {
  return Get16(s, at) | Get16(s, at + 2) << 16;
}

}  // namespace

void WavFile::Append(const float* data, size_t count) {
  // Grows by doubling, so a long capture costs linear time, not quadratic.
  if (samples.capacity() < samples.size() + count)
    samples.reserve(std::max(samples.size() + count, 2 * samples.capacity()));
  for (size_t i = 0; i < count; ++i) {
    const float v = std::clamp(data[i], -1.0f, 1.0f);
    // The clamp keeps the product within 16 bits: 1 gives 32767 and -1 gives -32767, so -32768 is
    // never produced.
    samples.push_back(static_cast<int16_t>(std::lrint(v * 32767.0f)));
  }
}

void WavFile::Write(const std::filesystem::path& path) const {
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + bytes);
  out += "RIFF";
  // Counts what follows this field: the 44-byte header less its first 8 bytes, plus the data.
  // Three samples give 6 data bytes and 42 here.
  Put32(out, 36 + bytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(sampleRate));
  Put32(out, static_cast<uint32_t>(sampleRate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, bytes);
  for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
  std::string why;
  if (!OutputFile::Write(path, out, why)) throw Error("no sound file written: " + why);
}

WavFile WavFile::Read(const std::filesystem::path& path) {
  const std::string name = path.string();
  // A regular file of at most 256 MiB (over half an hour of sound).
  const std::string s = BoundedFile::ReadOrThrow(path, name, 256u << 20);
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
    throw Error(name + ": not a WAV file");
  WavFile w;
  bool format = false;
  for (size_t at = 12; at + 8 <= s.size();) {
    const std::string id = s.substr(at, 4);
    const uint32_t size = Get32(s, at + 4);
    const size_t body = at + 8;
    // Subtracting cannot wrap, since the loop condition keeps body within the string.
    if (size > s.size() - body) throw Error(name + ": chunk \"" + id + "\" runs past the end");
    if (id == "fmt ") {
      // The size test comes first, so that the reads up to body + 15 stay inside the chunk.
      if (size < 16 || Get16(s, body) != 1 || Get16(s, body + 2) != 1 || Get16(s, body + 14) != 16)
        throw Error(name + ": not mono 16-bit PCM");
      w.sampleRate = static_cast<int>(Get32(s, body + 4));
      format = true;
    } else if (id == "data") {
      if (!format) throw Error(name + ": data before the format");
      // An odd last byte is dropped.
      w.samples.resize(size / 2);
      for (size_t i = 0; i < w.samples.size(); ++i)
        w.samples[i] = static_cast<int16_t>(Get16(s, body + 2 * i));
      return w;
    }
    // Chunks start at even offsets, so one of 5 bytes is followed by a padding byte and moves at
    // on by 6. Unknown chunks are skipped this way too.
    at = body + size + (size & 1);
  }
  throw Error(name + ": no sound data");
}

}  // namespace platform
