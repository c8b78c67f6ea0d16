/*
 * Gives the registry the names by which scene content refers to the game's component types and
 * enum values.
 */
#include "game/GameplayComponents.h"

#include "game/BlockData.h"
#include "game/BlockList.h"
#include "game/BlockPicker.h"
#include "game/CameraFollow.h"
#include "game/ColorTags.h"
#include "game/FollowTarget.h"
#include "game/GameCamera.h"
#include "game/LastStep.h"
#include "game/SoundCues.h"
#include "game/Tags.h"
#include "platform/content/ComponentRegistry.h"

namespace stilts {

void RegisterGameplayComponents(platform::ComponentRegistry& registry) {
  // Names and numbers are written out by hand and must match the Tags enum: "End" has to stay 2,
  // like Tags::End.
  registry.RegisterEnum<Tags>({{"None", 0}, {"Block", 1}, {"End", 2}, {"Max", 3}});
  registry.RegisterEnum<ColorTags>(
      {{"None", 0}, {"Blue", 1}, {"Red", 2}, {"Yellow", 3}, {"Green", 4}, {"Max", 5}});
  registry.Register<BlockData>("BlockData");
  registry.Register<BlockList>("BlockList");
  registry.Register<BlockPicker>("BlockPicker");
  registry.Register<CameraFollow>("CameraFollow");
  // TrackGenerator writes this name on a finish's top step, so both must change together.
  registry.Register<LastStep>("LastStep");
  registry.Register<SoundCues>("SoundCues");
  registry.Register<GameCamera>("GameCamera");
  registry.Register<FollowTarget>("FollowTarget");
}

}  // namespace stilts
