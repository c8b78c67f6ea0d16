// The drawn leg runs from its foot to the hip socket, whatever the spread.
#include <gtest/gtest.h>

#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "player/LegReach.h"
#include "support/Harness.h"

using namespace platform;
using stilts::LegReach;
using stilts::test::Harness;

namespace {

// Poses a foot at several sideways distances from a hip, runs one step, and compares the drawn
// leg's top with the hip socket in world space. The leg must point at the socket in each case, but
// meets it only while the stretch limit allows.
TEST(LegReachTest, TheLegTopMeetsTheHipSocketUntilItCanStretchNoMore) {
  struct Case {
    float footX;   // sideways spread of the foot
    bool reaches;  // within MaxStretch of the rest length
  };
  // The socket is 1 above the foot and at x = -0.2. A foot at -1.2 is therefore about 1.41 away,
  // and one at -3 about 2.97, beyond the limit.
  const Case cases[] = {{-0.2f, true}, {-0.6f, true}, {-1.2f, true}, {0.5f, true}, {-3.0f, false}};
  for (const Case& c : cases) {
    Harness h;
    Scene& s = h.NewScene("Game");
    Node* model = s.CreateNode("Model");
    model->SetLocalEulerAngles({0, 30, 0});  // running round a bend
    Node* hip = model->CreateChild("Hips");
    hip->SetLocalPosition({0, 1, 0});
    Node* foot = model->CreateChild("Foot");
    foot->SetLocalPosition({c.footX, 0, 0});
    Node* mesh = foot->CreateChild("Leg")->CreateChild("Mesh");
    auto* reach = mesh->AddComponent<LegReach>();
    reach->Hip = Ref<Node>(hip);
    reach->Socket = {-0.2f, 0, 0};
    reach->RestLength = 1;
    h.Start();
    h.Step();
    Vec3 socket = hip->TransformPoint(reach->Socket);
    Vec3 top = mesh->TransformPoint({0, reach->RestLength, 0});
    Vec3 toSocket = socket - foot->Position();
    Vec3 toTop = top - foot->Position();
    SCOPED_TRACE(c.footX);
    // The cosine of the angle between leg and socket direction, which is 1 when they line up,
    // whatever their lengths.
    EXPECT_NEAR(Vec3::Dot(toTop, toSocket) / (toTop.Length() * toSocket.Length()), 1, 1e-4f)
        << "the leg points at the socket";
    if (c.reaches)
      EXPECT_NEAR(Vec3::Distance(top, socket), 0, 1e-3f);
    else
      EXPECT_NEAR(toTop.Length(), reach->RestLength * reach->MaxStretch, 1e-3f);
    // Right cross Up is the model's forward. The tolerance of 0.2 allows up to about 37 degrees of
    // tilt.
    EXPECT_NEAR(Vec3::Dot(mesh->Forward(), Vec3::Cross(model->Right(), model->Up())), 1, 0.2f)
        << "and keeps facing the way the model runs";
  }
}

}  // namespace
