// Facts of the device the game runs on: its system language (as the numeric
// codes of the host's language list), the master audio volume and the music's,
// and whether it can vibrate (in a phone's browser; never on the desktop or headless).
#pragma once

#include <string_view>

namespace platform {

// The host's system-language numbers that the game knows by name.
namespace SystemLanguage {
constexpr int Chinese = 6;
constexpr int English = 10;
constexpr int French = 14;
constexpr int German = 15;
constexpr int Japanese = 22;
constexpr int ChineseSimplified = 40;
constexpr int ChineseTraditional = 41;
constexpr int Unknown = 42;
}  // namespace SystemLanguage

class Device {
 public:
  static int GetSystemLanguage();
  static void SetSystemLanguage(int code);
  // Code of a locale name such as "zh_CN.UTF-8", "en_US", "fr"; Unknown otherwise.
  static int LanguageFromLocale(std::string_view locale);
  // Code from the LANGUAGE / LC_ALL / LC_MESSAGES / LANG environment variables.
  static int LanguageFromEnvironment();

  // 1 until something sets it; safe to read from the audio thread.
  static float MasterVolume();
  static void SetMasterVolume(float v);
  // The music's share under the master volume: 1 until something sets it.
  static float MusicVolume();
  static void SetMusicVolume(float v);

  // Vibration: what the device offers (none until something installs it: the
  // browser's front end does, tests install a double).
  struct Vibrator {
    bool (*available)() = nullptr;
    void (*vibrate)(int milliseconds) = nullptr;
  };
  static void SetVibrator(Vibrator v);
  static bool CanVibrate();
  // Does nothing where the device cannot vibrate.
  static void Vibrate(int milliseconds);
};

}  // namespace platform
