/*
 * Keeps the device's facts in one state shared by the process and turns locale names into language
 * codes. LanguageFromEnvironment only returns a code; it takes effect when a caller passes it to
 * SetSystemLanguage. The two volumes are atomic, while the language and the vibrator are plain
 * fields that must not be set while another thread reads them.
 */
#include "platform/services/Device.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace platform {

namespace {
struct DeviceState {
  int language = SystemLanguage::English;
  std::atomic<float> volume{1.0f};  // also read by the audio thread
  Device::Vibrator vibrator;
  std::atomic<float> music{1.0f};
};
DeviceState& State() {
  static DeviceState s;
  return s;
}
}  // namespace

int Device::GetSystemLanguage() {
  return State().language;
}
void Device::SetSystemLanguage(int code) {
  State().language = code;
}

int Device::LanguageFromLocale(std::string_view loc) {
  std::string l(loc);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto starts = [&](std::string_view p) { return l.rfind(p, 0) == 0; };
  // Region or script decides first: "zh_CN.UTF-8" is lowered to "zh_cn.utf-8" and gives
  // ChineseSimplified, while a bare "zh" gives Chinese.
  if (starts("zh")) {
    if (l.find("tw") != std::string::npos || l.find("hk") != std::string::npos ||
        l.find("hant") != std::string::npos)
      return SystemLanguage::ChineseTraditional;
    if (l.find("cn") != std::string::npos || l.find("sg") != std::string::npos ||
        l.find("hans") != std::string::npos)
      return SystemLanguage::ChineseSimplified;
    return SystemLanguage::Chinese;
  }
  // A bare "c" is compared whole, as a prefix test would also take "cs_CZ" for English.
  if (starts("en") || l == "c" || l == "posix" || starts("c.")) return SystemLanguage::English;
  if (starts("fr")) return SystemLanguage::French;
  if (starts("de")) return SystemLanguage::German;
  if (starts("ja")) return SystemLanguage::Japanese;
  return SystemLanguage::Unknown;
}

int Device::LanguageFromEnvironment() {
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // The first variable that is set and not empty decides, even when its locale gives Unknown.
    if (v && *v) return LanguageFromLocale(v);
  }
  return SystemLanguage::English;
}

float Device::MasterVolume() {
  return State().volume.load(std::memory_order_relaxed);
}
void Device::SetMasterVolume(float v) {
  State().volume.store(v, std::memory_order_relaxed);
}
float Device::MusicVolume() {
  return State().music.load(std::memory_order_relaxed);
}
void Device::SetMusicVolume(float v) {
  State().music.store(v, std::memory_order_relaxed);
}

void Device::SetVibrator(Vibrator v) {
  State().vibrator = v;
}

bool Device::CanVibrate() {
  const Vibrator& v = State().vibrator;
  // Both pointers are tested before available is called, so a half-filled Vibrator counts as none.
  return v.available && v.vibrate && v.available();
}

void Device::Vibrate(int milliseconds) {
  if (milliseconds > 0 && CanVibrate()) State().vibrator.vibrate(milliseconds);
}

}  // namespace platform
