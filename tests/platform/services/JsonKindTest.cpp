// The readers of scenes and of sounds name a value of the wrong kind with the
// same words, so one content file's errors read alike wherever they come from.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/audio/SoundSynth.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/services/Error.h"
#include "platform/services/JsonKind.h"

namespace {

using nlohmann::json;

std::string SceneError(const json& value) {
  try {
    platform::detail::ReadFloat(value);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string SoundError(const json& attack) {
  try {
    platform::SoundSynth::Render(json{
        {"wave", "sine"}, {"duration", 0.1}, {"pitch", 300}, {"envelope", {{"attack", attack}}}});
  } catch (const platform::Error& e) {
    return e.what();
  }
  return "";
}

TEST(JsonKind, EveryKindHasItsWordsAndBothReadersUseThem) {
  const struct {
    json value;
    const char* words;
  } cases[] = {
      {nullptr, "null"},
      {true, "true or false"},
      {"x", "a string"},
      {json::array({1}), "a list"},
      {json::object({{"a", 1}}), "an object"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::JsonKind::Of(c.value), c.words);
    const std::string found = std::string("found ") + c.words;
    EXPECT_NE(SceneError(c.value).find(found), std::string::npos) << SceneError(c.value);
    EXPECT_NE(SoundError(c.value).find(found), std::string::npos) << SoundError(c.value);
  }
  for (const json& n : {json(1), json(-1), json(2.5)})
    EXPECT_EQ(platform::JsonKind::Of(n), "a number");
}

}  // namespace
