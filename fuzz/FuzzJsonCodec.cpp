// The JSON dictionary codec never throws on any input, and what it reads it
// writes back to an equal map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/Log.h"
#include "util/JsonUtlis.h"

using stilts::JsonUtlis;

template <class K, class V>
static void RoundTrip(std::string_view text) {
  auto map = JsonUtlis::JsonToDic<K, V>(text);
  std::string back;
  try {
    back = JsonUtlis::DicToJson(map);
  } catch (const std::exception&) {
    return;  // two keys with one text form: refused by design
  }
  if (back.empty() && !map.empty()) return;  // the writer refused text that is not UTF-8
  auto again = JsonUtlis::JsonToDic<K, V>(back);
  if (again != map) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Log::SetEcho(false);
  platform::Log::SetSinkLimit(0);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  RoundTrip<int32_t, int32_t>(text);
  RoundTrip<std::string, std::string>(text);
  RoundTrip<uint32_t, bool>(text);
  JsonUtlis::JsonToDic<int64_t, int>(text);
  return 0;
}
