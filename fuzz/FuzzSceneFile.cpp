// The scene-file loader either builds a scene or raises one error; it never
// crashes and never leaves nodes behind after an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Components.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneFile.h"
#include "platform/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<platform::Runtime> runtime = [] {
    platform::Log::SetEcho(false);
    platform::Log::SetSinkLimit(0);
    platform::Store::OpenInMemory();
    stilts::RegisterAllComponents();
    return std::make_unique<platform::Runtime>();
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  platform::Scene& scene = runtime->CreateScene("Fuzz");
  try {
    platform::SceneFile::BuildFromText(text, "fuzz.json", scene);
  } catch (const platform::Error&) {
    if (scene.NodeCount() != 0) std::abort();
  }
  return 0;
}
