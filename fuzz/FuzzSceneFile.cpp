// The scene-file loader either builds a scene or raises one error; it never
// crashes and never leaves nodes behind after an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzRuntime.h"
#include "platform/content/SceneFile.h"
#include "platform/core/Runtime.h"
#include "platform/services/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Runtime& runtime = stilts::fuzz::FuzzRuntime();
  std::string text(reinterpret_cast<const char*>(data), size);
  platform::Scene& scene = runtime.CreateScene("Fuzz");
  try {
    platform::SceneFile::BuildFromText(text, "fuzz.json", scene);
  } catch (const platform::Error&) {
    if (scene.NodeCount() != 0) std::abort();
  }
  return 0;
}
