// The simulated analytics library: started with the game's application key and
// its distribution channel. It keeps what it was started with so tests and
// tools can check it; the key is never written to the log.
#pragma once

#include <string>

namespace platform {

class AnalyticsClient {
 public:
  static void Start(const std::string& appKey, const std::string& channel);
  // The library's own log lines (on until switched off).
  static void SetLogEnabled(bool enabled);
  static bool LogEnabled();

  static int StartCount();
  static bool Started();
  static const std::string& AppKey();
  static const std::string& Channel();
  // An application key the service accepts: 24 lowercase hexadecimal characters.
  static bool IsValidAppKey(const std::string& appKey);
  static void Reset();
};

}  // namespace platform
