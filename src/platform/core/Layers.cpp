/*
 * Keeps one table of 32 layer names and answers lookups in both directions from whatever it holds
 * at that moment. LoadNames writes a settings file's entries over the table through SetName.
 */
#include "platform/core/Layers.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Error.h"

namespace platform {

namespace {
std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> n = [] {
    std::array<std::string, Layers::kCount> a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    return a;
  }();
  return n;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so with the built-in names an empty name would otherwise
  // match layer 3.
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (Names()[static_cast<size_t>(i)] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  static const std::string none;
  if (layer < 0 || layer >= kCount) return none;
  return Names()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < kCount) Names()[static_cast<size_t>(layer)] = std::move(name);
}

// A missing file leaves the names as they are. A key that is no number, a value that is no string,
// or a key such as "32" throws inside the try, and the message gains the file's name there.
void Layers::LoadNames(const std::filesystem::path& file) {
  const ContentFile::Parsed in = ContentFile::ReadJson(file, BoundedFile::kSettingsLimit);
  if (in.file->status == BoundedFile::Status::Missing) return;
  const std::shared_ptr<const nlohmann::json> j = in.JsonOrThrow(file.string());
  try {
    for (auto it = j->begin(); it != j->end(); ++it) {
      int layer = std::stoi(it.key());
      if (layer < 0 || layer >= kCount) throw Error("layer " + it.key() + " is out of range 0..31");
      SetName(layer, it.value().get<std::string>());
    }
  } catch (const Error& e) {
    throw Error(file.string() + ": " + e.what());
  } catch (const std::exception& e) {
    throw Error(file.string() + ": " + e.what());
  }
}

}  // namespace platform
