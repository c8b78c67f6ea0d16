// The scripted input reader either gives frames the runner can play or raises
// one error naming the file and a line; no script makes it crash or take
// memory without bound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/InputScript.h"
#include "platform/services/Error.h"

using stilts::app::InputScript;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  InputScript script;
  try {
    script = InputScript::Parse(text, "fuzz.txt");
  } catch (const platform::Error& e) {
    std::string why = e.what();
    // "fuzz.txt:LINE: problem"
    Check(why.rfind("fuzz.txt:", 0) == 0);
    size_t digits = why.find_first_not_of("0123456789", 9);
    Check(digits != std::string::npos && digits > 9 && why.compare(digits, 2, ": ") == 0);
    Check(why.size() > digits + 2);
    return 0;
  }
  int64_t last = script.LastFrame();
  Check(last >= 0);
  Check(last == 0 || script.Has(last));
  Check(!script.Has(0) && !script.Has(last + 1));
  // The first frames and those around the end play as the runner reads them:
  // idle where the script says nothing, and at finite places.
  for (int64_t f : {int64_t{1}, int64_t{2}, last - 1, last, last + 1}) {
    if (f < 1) continue;
    platform::FrameInput in = script.At(f);
    if (!script.Has(f)) Check(!in.pointerDown && !in.pointerHeld && !in.pointerUp);
    Check(std::isfinite(in.pointer.x) && std::isfinite(in.pointer.y));
    Check(std::isfinite(in.wheel.x) && std::isfinite(in.wheel.y));
  }
  return 0;
}
