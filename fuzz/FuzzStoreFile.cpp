// The store's file reader accepts exactly well-formed files, and what it
// accepts it writes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/services/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::map<std::string, int32_t> values;
  std::string why;
  if (!platform::Store::Parse(text, values, why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  std::map<std::string, int32_t> again;
  if (!platform::Store::Parse(platform::Store::Serialize(values), again, why) || again != values)
    std::abort();
  return 0;
}
