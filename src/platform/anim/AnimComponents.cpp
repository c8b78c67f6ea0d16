/*
 * Ties the scene-file names "Animator" and "BipedIK" to their component classes.
 */
#include "platform/anim/AnimComponents.h"

#include "platform/anim/Animator.h"
#include "platform/anim/BipedIK.h"
#include "platform/content/ComponentRegistry.h"

namespace platform {

void RegisterAnimComponents(ComponentRegistry& r) {
  r.Register<Animator>("Animator");
  r.Register<BipedIK>("BipedIK");
}

}  // namespace platform
