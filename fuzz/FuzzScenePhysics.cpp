// A fuzzed scene of bodies and colliders is loaded, started and stepped for a
// few frames: whatever numbers it holds, the loader or the physics world
// refuses what Bullet cannot take, so nothing crashes or corrupts the heap.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzRuntime.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/SceneFile.h"
#include "platform/services/Error.h"
#include "platform/core/Runtime.h"

namespace {

// Only host physics takes part: game components expect the game around them.
void CheckTypes(const platform::Node* n) {
  static const std::set<std::string> kAllowed = {"Rigidbody", "BoxCollider", "MeshShape"};
  for (const auto& c : n->Components())
    if (!kAllowed.count(platform::ComponentRegistry::Instance().NameOf(c.get())))
      throw platform::Error("not a physics scene");
  for (int i = 0; i < n->ChildCount(); ++i) CheckTypes(n->GetChild(i));
}

std::string g_text;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Runtime& runtime = stilts::fuzz::FuzzRuntime();
  static const bool registered = [&runtime] {
    runtime.RegisterSceneBuilder("FuzzPhysics", [](platform::Scene& scene) {
      platform::SceneFile::BuildFromText(g_text, "fuzz.json", scene);
      for (platform::Node* n : scene.TopLevelNodes()) CheckTypes(n);
    });
    return true;
  }();
  (void)registered;
  g_text.assign(reinterpret_cast<const char*>(data), size);
  try {
    runtime.LoadSceneNow("FuzzPhysics");
  } catch (const platform::Error&) {
    return 0;
  }
  for (int i = 0; i < 4; ++i) runtime.Frame(1.0f / 30);
  return 0;
}
