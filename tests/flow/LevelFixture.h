// A minimal game scene built in code: a road, a character with feet, two
// columns that follow the feet, a picker under each column with two ray
// markers, the first cube of each column, the flow controller, the camera and
// the in-game display. Tests add pick-up stacks, obstacles, water and finish
// steps, then play it on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/GameControl.h"
#include "game/BlockData.h"
#include "game/BlockList.h"
#include "game/BlockPicker.h"
#include "game/CameraZoom.h"
#include "game/FollowTarget.h"
#include "game/GameCamera.h"
#include "platform/anim/Animator.h"
#include "platform/anim/BipedIK.h"
#include "platform/core/Layers.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RagdollController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/MeshShape.h"
#include "platform/widgets/Text.h"
#include "player/PlayerFootMoveControl.h"
#include "player/PlayerMover.h"
#include "support/Harness.h"
#include "ui/GameUI.h"

namespace stilts::test {

struct LevelOptions {
  bool road = true;         // a flat "Road" under the whole track, top at y = 0
  float footSpread = 0.5f;  // x of each foot and column, either side of the middle
  float runSpeed = 3;       // units per second once the ramp is done
  float rampTime = 0.1f;    // seconds of the speed ramp
  int32_t delayTime = 0;    // frames of death impulses
  float startZ = 0;         // where the character stands
  float cubeInterval = 0.7f;
};

class LevelFixture {
 public:
  static constexpr float kCube = BlockData::Size;

  Harness h;
  LevelOptions opt;
  platform::Scene* scene = nullptr;
  platform::Node* road = nullptr;
  platform::Node* player = nullptr;
  platform::Node* model = nullptr;
  platform::Node* body = nullptr;
  platform::Node* footL = nullptr;
  platform::Node* footR = nullptr;
  platform::Node* columnL = nullptr;
  platform::Node* columnR = nullptr;
  BlockList* left = nullptr;
  BlockList* right = nullptr;
  BlockPicker* pickerL = nullptr;
  BlockPicker* pickerR = nullptr;
  BlockData* initL = nullptr;
  BlockData* initR = nullptr;
  GameControl* control = nullptr;
  PlayerMover* mover = nullptr;
  PlayerFootMoveControl* legs = nullptr;
  platform::Animator* anim = nullptr;
  platform::Rigidbody* playerBody = nullptr;
  platform::RagdollController* ragdoll = nullptr;
  GameCamera* camera = nullptr;
  platform::Animator* cameraAnim = nullptr;
  GameUI* ui = nullptr;

  explicit LevelFixture(LevelOptions o = {}) : opt(o) {
    scene = &h.NewScene("Game");
    if (opt.road) road = AddBox("Road", {0, -0.5f, 40}, {8, 1, 100});
    BuildPlayer();
    BuildColumns();
    BuildControl();
    BuildCamera();
    BuildDisplay();
  }

  // Creation of everything, then the first frame (all starts run there).
  void Start() {
    h.Start();
    h.Step();
  }

  // --- scene pieces

  // A static box (no body), e.g. road, water, a wall; centre and full size in world units.
  platform::Node* AddBox(const std::string& name, platform::Vec3 center, platform::Vec3 size,
                         const char* layer = nullptr, platform::Node* parent = nullptr) {
    platform::Node* n = scene->CreateNode(name, parent);
    n->SetPosition(center);
    auto* col = n->AddComponent<platform::BoxCollider>();
    col->size = size;
    auto* mesh = n->AddComponent<platform::MeshShape>();
    mesh->size = size;
    if (layer) n->SetLayer(platform::Layers::NameToLayer(layer));
    return n;
  }

  // A cube with its pivot at the centre of its bottom face.
  static BlockData* MakeCube(platform::Scene& s, platform::Node* parent, const std::string& name,
                             platform::Vec3 worldPos, Tags tag, ColorTags color, bool trigger,
                             bool kinematic, int cubeNum = 1) {
    platform::Node* n = s.CreateNode(name, parent);
    n->SetPosition(worldPos);
    auto* rb = n->AddComponent<platform::Rigidbody>();
    rb->SetIsKinematic(kinematic);
    rb->isKinematicField = kinematic;
    rb->freezeRotation = true;
    auto* col = n->AddComponent<platform::BoxCollider>();
    col->size = {kCube, kCube, kCube};
    col->center = {0, kCube / 2, 0};
    col->isTrigger = trigger;
    auto* mesh = n->AddComponent<platform::MeshShape>();
    mesh->size = col->size;
    mesh->center = col->center;
    auto* b = n->AddComponent<BlockData>();
    b->Tag = tag;
    b->TagColor = color;
    b->CubeNum = cubeNum;
    return b;
  }

  BlockData* Cube(platform::Node* parent, const std::string& name, platform::Vec3 worldPos,
                  Tags tag, ColorTags color, bool trigger = true, bool kinematic = true,
                  int cubeNum = 1) {
    return MakeCube(*scene, parent, name, worldPos, tag, color, trigger, kinematic, cubeNum);
  }

  // A pick-up group of `pairs` left/right pairs one cube apart along the track,
  // the first at z, each cube in the lane of a foot.
  platform::Node* AddStack(const std::string& name, float z, int pairs,
                           ColorTags color = ColorTags::Yellow) {
    platform::Node* g = scene->CreateNode(name);
    g->SetPosition({0, 0, z});
    for (int i = 0; i < pairs; ++i) {
      float cz = z + static_cast<float>(i) * kCube;
      Cube(g, name + "L" + std::to_string(i), {-opt.footSpread, 0, cz}, Tags::Block, color);
      Cube(g, name + "R" + std::to_string(i), {opt.footSpread, 0, cz}, Tags::Block, color);
    }
    return g;
  }

  // A wall across both lanes: `rows` rows of obstacle cubes stacked at z.
  platform::Node* AddWall(const std::string& name, float z, int rows,
                          ColorTags color = ColorTags::Red) {
    platform::Node* g = scene->CreateNode(name);
    g->SetPosition({0, 0, z});
    for (int r = 0; r < rows; ++r)
      for (int side = 0; side < 2; ++side) {
        float x = side == 0 ? -opt.footSpread : opt.footSpread;
        Cube(g, name + (side == 0 ? "L" : "R") + std::to_string(r),
             {x, static_cast<float>(r) * kCube, z}, Tags::Block, color);
      }
    return g;
  }

  // Finish steps: step i starts at z + i and is (i + 1) cubes tall, across both lanes.
  std::vector<BlockData*> AddFinishSteps(float z, int count) {
    std::vector<BlockData*> steps;
    platform::Node* g = scene->CreateNode("Finish");
    for (int i = 0; i < count; ++i) {
      float h = kCube * static_cast<float>(i + 1);
      BlockData* s = Cube(g, "Step" + std::to_string(i), {0, 0, z + static_cast<float>(i)},
                          Tags::End, ColorTags::None);
      auto* col = s->GetNode()->GetComponent<platform::BoxCollider>();
      col->size = {opt.footSpread * 2 + 1, h, 0.5f};
      col->center = {0, h / 2, 0};
      steps.push_back(s);
    }
    return steps;
  }

  // Grows both columns to n cubes by pushing one pair at a time, as pick-ups do.
  void GrowColumns(int n) {
    int made = 0;
    while (left->GetCubeNum() < n) {
      platform::Vec3 pl = columnL->Position(), pr = columnR->Position();
      BlockData* cl = Cube(nullptr, "GrowL" + std::to_string(made), {pl.x, 0, pl.z}, Tags::None,
                           ColorTags::Yellow);
      BlockData* cr = Cube(nullptr, "GrowR" + std::to_string(made), {pr.x, 0, pr.z}, Tags::None,
                           ColorTags::Yellow);
      ++made;
      h.Rt().FlushStarts();
      left->PushItemList({cl});
      right->PushItemList({cr});
      h.Step(10);
    }
    h.Step(20);
  }

  // Runs the character until pred holds or the time is up; true when it held.
  template <class Pred>
  bool RunUntil(Pred pred, float seconds = 10) {
    int frames = static_cast<int>(seconds / Harness::kFrame);
    for (int i = 0; i < frames; ++i) {
      if (pred()) return true;
      h.Step();
    }
    return pred();
  }

  // The first touch, away from every on-screen control; the runner starts.
  void Touch() {
    h.PointerDown(kTouchPoint);
    h.PointerUp(kTouchPoint);
  }

  static constexpr platform::Vec2 kTouchPoint{270, 700};

 private:
  void BuildPlayer() {
    player = scene->CreateNode("Player");
    player->SetPosition({0, 0, opt.startZ});
    playerBody = player->AddComponent<platform::Rigidbody>();
    playerBody->SetIsKinematic(true);
    playerBody->isKinematicField = true;
    playerBody->useGravity = false;
    mover = player->AddComponent<PlayerMover>();
    mover->RunSpeed = opt.runSpeed;
    mover->time = opt.rampTime;

    model = player->CreateChild("Model");
    model->SetLocalPosition({0, 0.5f, 0});
    anim = model->AddComponent<platform::Animator>();
    anim->states = {{"Idle", "idle", 0.5f, 0, true, ""},
                    {"Jump", "hop", 0.3f, 0.2f, false, ""},
                    {"Down", "dip", 0.3f, 0.2f, false, ""},
                    {"Dance", "spin", 1.0f, 0, true, ""}};
    anim->defaultState = "Idle";
    mover->anmPlayer = platform::Ref<platform::Animator>(anim);

    // The one ragdoll part: above the columns, touching nothing.
    body = model->CreateChild("Body");
    body->SetLocalPosition({0, 0.6f, 0});
    auto* bodyRb = body->AddComponent<platform::Rigidbody>();
    bodyRb->SetIsKinematic(true);
    bodyRb->isKinematicField = true;
    auto* bodyCol = body->AddComponent<platform::BoxCollider>();
    bodyCol->size = {0.4f, 0.8f, 0.3f};
    body->SetLayer(platform::Layers::NameToLayer("Ignore Raycast"));
    ragdoll = player->AddComponent<platform::RagdollController>();
    ragdoll->muscles.push_back({platform::Ref<platform::Node>(body), platform::Ref(bodyRb)});
    ragdoll->blendTime = 1;

    footL = MakeFoot("FootL", -opt.footSpread);
    footR = MakeFoot("FootR", opt.footSpread);

    auto* ik = player->AddComponent<platform::BipedIK>();
    ik->leftFootEffector.bone = platform::Ref<platform::Node>(footL);
    ik->rightFootEffector.bone = platform::Ref<platform::Node>(footR);
    ik->leftFootEffector.target = platform::Ref<platform::Node>(model->Find("FootLTarget"));
    ik->rightFootEffector.target = platform::Ref<platform::Node>(model->Find("FootRTarget"));
    legs = player->AddComponent<PlayerFootMoveControl>();
    legs->footMoveBody = platform::Ref(ik);
    legs->playerModel = platform::Ref<platform::Node>(model);
  }

  platform::Node* MakeFoot(const std::string& name, float x) {
    platform::Node* foot = model->CreateChild(name);
    foot->SetLocalPosition({x, 0, 0});
    foot->SetLayer(platform::Layers::NameToLayer("Ignore Raycast"));
    auto* col = foot->AddComponent<platform::BoxCollider>();
    col->size = {0.2f, 0.2f, 0.2f};
    col->center = {0, 0.1f, 0};
    col->isTrigger = true;
    // Where the leg reaches with full weight: a step further out.
    platform::Node* target = model->CreateChild(name + "Target");
    target->SetLocalPosition({x * 3, 0, 0});
    return foot;
  }

  void BuildColumns() {
    columnL = MakeColumn("ColumnL", footL, -opt.footSpread, left, pickerL, initL);
    columnR = MakeColumn("ColumnR", footR, opt.footSpread, right, pickerR, initR);
  }

  platform::Node* MakeColumn(const std::string& name, platform::Node* foot, float x,
                             BlockList*& list, BlockPicker*& picker, BlockData*& first) {
    platform::Node* col = scene->CreateNode(name);
    col->SetPosition({x, 0, opt.startZ});
    list = col->AddComponent<BlockList>();
    auto* follow = col->AddComponent<FollowTarget>();
    follow->Target = platform::Ref<platform::Node>(foot);

    first = Cube(col, name + "First", {x, 0, opt.startZ}, Tags::None, ColorTags::Yellow,
                 /*trigger=*/false, /*kinematic=*/false);

    platform::Node* p = col->CreateChild(name + "Picker");
    p->SetLocalPosition({0, BlockPicker::Height, 0});
    auto* vol = p->AddComponent<platform::BoxCollider>();
    vol->size = {0.4f, 0.3f, 0.6f};
    vol->isTrigger = true;
    auto* prb = p->AddComponent<platform::Rigidbody>();
    prb->SetIsKinematic(true);
    prb->isKinematicField = true;
    prb->useGravity = false;
    picker = p->AddComponent<BlockPicker>();
    picker->CubeInterval = opt.cubeInterval;
    for (float mx : {-0.1f, 0.1f}) {
      platform::Node* m = p->CreateChild(name + "Ray" + (mx < 0 ? "0" : "1"));
      m->SetLocalPosition({mx, 0, 0});
    }
    return col;
  }

  void BuildControl() {
    platform::Node* n = scene->CreateNode("GameControl");
    control = n->AddComponent<GameControl>();
    control->BlockListLeft = platform::Ref(left);
    control->BlockListRight = platform::Ref(right);
    control->initItemLeft = {platform::Ref(initL)};
    control->initItemRight = {platform::Ref(initR)};
    control->player = platform::Ref(playerBody);
    control->ragdollController = platform::Ref(ragdoll);
    control->DelayTime = opt.delayTime;
  }

  void BuildCamera() {
    platform::Node* rig = scene->CreateNode("CameraRig", player);
    cameraAnim = rig->AddComponent<platform::Animator>();
    cameraAnim->states = {{"Win", "spin", 2, 0, true, ""}};
    cameraAnim->SetEnabled(false);
    platform::Node* n = rig->CreateChild("Main Camera");
    n->SetTag("MainCamera");
    n->AddComponent<platform::Camera>();
    camera = n->AddComponent<GameCamera>();
    camera->PositionOffset = {0, 4, -6};
    camera->RotationOffset = {25, 0, 0};
    camera->FieldOfViewOffset = 60;
    CameraZoom a, b, c;
    // One cube a column is the first step; any growth shows as the second.
    a.Range = {0, 1};
    b.Range = {1, 5};
    b.Position = {0, 1, -1};
    c.Range = {5, 100};
    c.Position = {0, 3, -3};
    camera->Zooms = {a, b, c};
    camera->GameWinAnim = platform::Ref(cameraAnim);
    camera->GameWinAnim2 = platform::Ref(anim);
  }

  platform::Node* Widget(platform::Node* parent, const std::string& name) {
    return scene->CreateNode(name, parent);
  }

  void BuildDisplay() {
    platform::Node* canvas = scene->CreateNode("Canvas");
    ui = canvas->AddComponent<GameUI>();
    auto corner = [&](const std::string& name, float x) {
      platform::Node* n = Widget(canvas, name);
      auto* b = n->AddComponent<platform::Button>();
      b->anchorMin = b->anchorMax = {0, 0};
      b->position = {x, 40};
      return n;
    };
    corner("btnSetup", 60);
    corner("btnShop", 180);
    platform::Node* coin = Widget(canvas, "Coin");
    Widget(coin, "Text")->AddComponent<platform::Text>();
    platform::Node* setup = Widget(canvas, "Setup");
    Widget(setup, "btnClose")->AddComponent<platform::Button>();
    setup->SetActive(false);
    Widget(canvas, "GameWin")->SetActive(false);
    Widget(canvas, "GameFail")->SetActive(false);
    Widget(canvas, "FXDiamond");
  }
};

}  // namespace stilts::test
