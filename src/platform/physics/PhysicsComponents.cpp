#include "platform/anim/BipedIK.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/PlatformComponents.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RagdollController.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

void RegisterPhysicsComponents(ComponentRegistry& r) {
  r.Register<BoxCollider>("BoxCollider")
      .Field("isTrigger", &Collider::isTrigger)
      .Field("size", &BoxCollider::size)
      .Field("center", &BoxCollider::center);
  r.Register<Rigidbody>("Rigidbody")
      .Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("freezeRotation", &Rigidbody::freezeRotation)
      .Custom("isKinematic", [](Rigidbody& rb, const Json& j, LoadContext& ctx) {
        bool k = false;
        ReadField(j, k, ctx);
        rb.SetIsKinematic(k);
      });
  r.Register<BipedIK>("BipedIK")
      .Field("bodyEffector", &BipedIK::bodyEffector)
      .Field("leftHandEffector", &BipedIK::leftHandEffector)
      .Field("rightHandEffector", &BipedIK::rightHandEffector)
      .Field("leftFootEffector", &BipedIK::leftFootEffector)
      .Field("rightFootEffector", &BipedIK::rightFootEffector);
  r.Register<RagdollController>("RagdollController")
      .Field("muscles", &RagdollController::muscles)
      .Field("blendTime", &RagdollController::blendTime);
}

}  // namespace platform
