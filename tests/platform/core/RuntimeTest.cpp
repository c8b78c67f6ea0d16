// Lifecycle and frame order of the host.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Error.h"
#include "platform/services/Time.h"
#include "support/Harness.h"
#include "support/ScratchDir.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// One list serves the whole test program and is created on first use. Recorder and Opener write to
// it, so entries of different components stand in the order in which they really ran.
std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public Component {
 public:
  // Read when a callback runs and not when the component is added, so a test can still set it
  // after AddComponent as long as no callback has run.
  std::string tag = "r";
  void Awake() override { Journal().push_back(tag + ".Awake"); }
  void OnEnable() override { Journal().push_back(tag + ".OnEnable"); }
  void Start() override { Journal().push_back(tag + ".Start"); }
  void FixedUpdate() override { Journal().push_back(tag + ".Fixed"); }
  void Update() override { Journal().push_back(tag + ".Update"); }
  void LateUpdate() override { Journal().push_back(tag + ".Late"); }
  void OnDisable() override { Journal().push_back(tag + ".OnDisable"); }
  void OnDestroy() override { Journal().push_back(tag + ".OnDestroy"); }
};

// Compares whole entries, so counting "in1.OnEnable" does not pick up "in10.OnEnable".
int CountOf(const std::string& s) {
  int n = 0;
  for (const auto& e : Journal()) n += e == s;
  return n;
}

class RuntimeTest : public ::testing::Test {
 protected:
  // The fixture and its Harness are new for each test, but the journal is static and would
  // otherwise still hold entries from the test before.
  void SetUp() override { Journal().clear(); }
  Harness h;
};

TEST_F(RuntimeTest, EveryComponentIsCreatedAndEnabledBeforeAnyStarts) {
  Scene& s = h.NewScene();
  auto* a = s.CreateNode("A")->AddComponent<Recorder>();
  a->tag = "a";
  auto* b = s.CreateNode("B")->AddComponent<Recorder>();
  b->tag = "b";
  EXPECT_TRUE(Journal().empty()) << "nothing runs before the scene starts";
  h.Start();
  h.Step();
  // The step also adds update entries after the starts, so only the first six are compared. Awake
  // and OnEnable come as a pair per component; Start waits until both components have had theirs.
  std::vector<std::string> head(Journal().begin(), Journal().begin() + 6);
  EXPECT_EQ(head, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable",
                                            "a.Start", "b.Start"}));
}

TEST_F(RuntimeTest, FrameRunsFixedStepsThenUpdateThenLateUpdate) {
  Scene& s = h.NewScene();
  s.CreateNode("A")->AddComponent<Recorder>();
  h.Start();
  h.Step(1, 0.045f);  // two fixed steps of 0.02 fit, 0.005 carries over
  // Start comes even before the first fixed step of the same frame, so FixedUpdate can rely on
  // what Start has set up.
  std::vector<std::string> expect{"r.Awake", "r.OnEnable", "r.Start", "r.Fixed",
                                  "r.Fixed", "r.Update",   "r.Late"};
  EXPECT_EQ(Journal(), expect);
  Journal().clear();
  h.Step(1, 0.015f);  // 0.005 + 0.015 makes one more step
  EXPECT_EQ(CountOf("r.Fixed"), 1);
}

TEST_F(RuntimeTest, TimeScaleZeroStopsFixedStepsAndScaledDelta) {
  Scene& s = h.NewScene();
  s.CreateNode("A")->AddComponent<Recorder>();
  h.Start();
  Time::SetTimeScale(0);
  // Drops the entries from starting the scene, so the counts below cover the paused frames only.
  Journal().clear();
  h.Step(30);
  EXPECT_EQ(CountOf("r.Fixed"), 0);
  EXPECT_EQ(CountOf("r.Update"), 30) << "frames go on while paused";
  EXPECT_EQ(Time::DeltaTime(), 0.0f);
  Time::SetTimeScale(1);
  // The length of a default step is up to the Harness, so this asks only that fixed steps resume
  // and not how many there are.
  h.Step(3);
  EXPECT_GT(CountOf("r.Fixed"), 0);
}

TEST_F(RuntimeTest, ActivatingANodeLaterStartsItsComponentsBeforeTheirFirstUpdate) {
  Scene& s = h.NewScene();
  Node* n = s.CreateNode("Late");
  n->SetActive(false);
  auto* r = n->AddComponent<Recorder>();
  r->tag = "late";
  h.Start();
  h.Step(2);
  EXPECT_TRUE(Journal().empty()) << "an inactive node is not created yet";
  n->SetActive(true);
  // Awake and OnEnable run inside SetActive itself, before it returns. Start is left to the next
  // frame.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
  h.Step();
  // Stops the test here if Start never came, since the next line reads the third entry.
  ASSERT_GE(Journal().size(), 3u);
  EXPECT_EQ(Journal()[2], "late.Start");
  n->SetActive(false);
  EXPECT_EQ(Journal().back(), "late.OnDisable");
  // Taken after the node is switched off, so any update in the next three frames would raise the
  // count.
  int updates = CountOf("late.Update");
  h.Step(3);
  EXPECT_EQ(CountOf("late.Update"), updates) << "an inactive node gets no updates";
}

TEST_F(RuntimeTest, DisabledComponentAwakesButDoesNotStartUntilEnabled) {
  Scene& s = h.NewScene();
  auto* r = s.CreateNode("A")->AddComponent<Recorder>();
  r->SetEnabled(false);
  h.Start();
  h.Step();
  // The exact comparison also shows that OnEnable, Start and Update are all held back while the
  // component is disabled.
  EXPECT_EQ(Journal(), std::vector<std::string>{"r.Awake"});
  // One frame after enabling is enough for both Start and the first Update, each exactly once.
  r->SetEnabled(true);
  h.Step();
  EXPECT_EQ(CountOf("r.Start"), 1);
  EXPECT_EQ(CountOf("r.Update"), 1);
}

TEST_F(RuntimeTest, SceneLoadHappensAtEndOfFrameAndKeepsSurvivors) {
  // The position in this list is the build index: 0 for One and 1 for Two, the number passed to
  // RequestLoad below.
  h.Rt().SetBuildList({"One", "Two"});
  h.Rt().RegisterSceneBuilder("One", [](Scene& s) {
    s.CreateNode("Keep")->AddComponent<Recorder>()->tag = "keep";
    s.CreateNode("Gone")->AddComponent<Recorder>()->tag = "gone";
  });
  h.Rt().RegisterSceneBuilder(
      "Two", [](Scene& s) { s.CreateNode("Fresh")->AddComponent<Recorder>()->tag = "fresh"; });
  h.Rt().LoadSceneNow("One");
  h.Step();
  Node* keep = h.Find("Keep");
  h.Rt().DontDestroyOnLoad(keep);
  h.Rt().RequestLoad(1);
  EXPECT_EQ(h.Rt().ActiveScene()->Name(), "One") << "still the old scene inside the frame";
  // Leaves only what the scene change itself causes, so the counts for gone and keep do not
  // include their earlier life in One.
  Journal().clear();
  h.Step();
  EXPECT_EQ(h.Rt().ActiveScene()->Name(), "Two");
  EXPECT_EQ(h.Rt().ActiveScene()->BuildIndex(), 1);
  EXPECT_EQ(CountOf("gone.OnDisable"), 1);
  EXPECT_EQ(CountOf("gone.OnDestroy"), 1);
  EXPECT_EQ(CountOf("keep.OnDestroy"), 0);
  EXPECT_NE(Node::FindAnywhere("Keep"), nullptr);
  EXPECT_EQ(Node::FindAnywhere("Gone"), nullptr);
  // Two was loaded at the end of the previous frame, so its components get their Start only in
  // this one.
  h.Step();
  EXPECT_EQ(CountOf("fresh.Start"), 1);
  EXPECT_GT(CountOf("keep.Update"), 0);
}

TEST_F(RuntimeTest, ReferencesToDestroyedObjectsReadAsEmpty) {
  Scene& s = h.NewScene();
  Node* n = s.CreateNode("A");
  Ref<Recorder> ref(n->AddComponent<Recorder>());
  Ref<Node> nref(n);
  h.Start();
  h.Rt().Destroy(n);
  EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
  h.Step();
  // Only the node was passed to Destroy, yet the reference to its component is empty too: a node
  // takes its components with it.
  EXPECT_FALSE(ref);
  EXPECT_FALSE(nref);
  EXPECT_EQ(ref.Get(), nullptr);
  // A new object in the freed slot is not mistaken for the old one.
  Node* other = s.CreateNode("B");
  EXPECT_NE(nref.Get(), other);
}

// Routines wait for fixed steps and for scaled seconds, and end with their component.
class Waiter : public Component {
 public:
  // Counted by the component's own FixedUpdate. WaitFixed copies into afterFixed whether the count
  // had already risen when it resumed, so a routine that resumed ahead of FixedUpdate would leave
  // the flag false.
  int fixedSeen = 0;
  bool afterFixed = false;
  bool afterSeconds = false;
  void FixedUpdate() override { ++fixedSeen; }
  Routine WaitFixed() {
    co_await WaitForFixedUpdate{};
    afterFixed = fixedSeen > 0;
  }
  Routine WaitThree() {
    co_await WaitForSeconds{3.0f};
    afterSeconds = true;
  }
};

TEST_F(RuntimeTest, RoutineWaitsForTheFixedStepItsComponentTookPartIn) {
  Scene& s = h.NewScene();
  auto* w = s.CreateNode("W")->AddComponent<Waiter>();
  h.Start();
  w->StartRoutine(w->WaitFixed());
  EXPECT_FALSE(w->afterFixed);
  h.Step(1, 0.01f);  // no fixed step yet
  EXPECT_FALSE(w->afterFixed);
  // The two frames add up to 0.02 seconds, the length of one fixed step, so the step and the
  // routine's resumption both fall in this frame.
  h.Step(1, 0.01f);
  EXPECT_TRUE(w->afterFixed);
}

TEST_F(RuntimeTest, SecondsWaitRunsOnScaledTime) {
  Scene& s = h.NewScene();
  auto* w = s.CreateNode("W")->AddComponent<Waiter>();
  h.Start();
  w->StartRoutine(w->WaitThree());
  // Scaled time reaches 2.9, gains nothing during the ten paused seconds and ends at 3.1. The 0.1
  // to spare on either side of 3 keeps frame rounding from deciding the result.
  h.StepSeconds(2.9f);
  EXPECT_FALSE(w->afterSeconds);
  Time::SetTimeScale(0);
  h.StepSeconds(10);
  EXPECT_FALSE(w->afterSeconds) << "a paused game does not count seconds";
  Time::SetTimeScale(1);
  h.StepSeconds(0.2f);
  EXPECT_TRUE(w->afterSeconds);
}

TEST_F(RuntimeTest, RoutineEndsWhenItsComponentIsDestroyed) {
  Scene& s = h.NewScene();
  Node* n = s.CreateNode("W");
  auto* w = n->AddComponent<Waiter>();
  h.Start();
  w->StartRoutine(w->WaitThree());
  // The routine is waiting on its three seconds here, so the later zero means that it was dropped
  // with its component and not that it had finished.
  EXPECT_EQ(h.Rt().Stats().routines, 1u);
  h.Rt().Destroy(n);
  h.Step();
  EXPECT_EQ(h.Rt().Stats().routines, 0u);
  h.StepSeconds(4);  // nothing resumes into freed memory (sanitizers watch this)
}

// Opens another node from its own OnEnable, as a screen opens a panel.
class Opener : public Component {
 public:
  // Held as a Ref, so a target destroyed in the meantime reads as null and OnEnable then opens
  // nothing.
  Ref<Node> target;
  void OnEnable() override {
    Journal().push_back("open");
    if (Node* n = target.Get()) n->SetActive(true);
  }
};

TEST_F(RuntimeTest, AnActivationStartedFromOnEnableLetsTheOuterOneFinish) {
  Scene& s = h.NewScene();
  Node* panel = s.CreateNode("Panel");
  Node* other = s.CreateNode("Other");
  panel->SetActive(false);
  other->SetActive(false);
  // The order matters: Opener comes before the "after" recorder and the child, so both are still
  // waiting for their turn when the inner activation begins.
  panel->AddComponent<Opener>()->target = other;
  panel->AddComponent<Recorder>()->tag = "after";
  s.CreateNode("Child", panel)->AddComponent<Recorder>()->tag = "child";
  // Many components inside, so the nested activation outgrows any storage it shares.
  constexpr int kInner = 100;
  for (int i = 0; i < kInner; ++i) other->AddComponent<Recorder>()->tag = "in" + std::to_string(i);
  h.Start();
  h.Step();
  // Both nodes were inactive during the start, so all of their callbacks fall after this point and
  // the total below can be exact.
  Journal().clear();

  panel->SetActive(true);
  ASSERT_FALSE(Journal().empty());
  // Opener logs nothing from Awake, so "open" comes first only if its OnEnable runs before the
  // later components are created.
  EXPECT_EQ(Journal().front(), "open");
  for (int i = 0; i < kInner; ++i)
    EXPECT_EQ(CountOf("in" + std::to_string(i) + ".OnEnable"), 1) << i;
  EXPECT_EQ(CountOf("after.OnEnable"), 1);
  EXPECT_EQ(CountOf("child.OnEnable"), 1);
  // With 100 inner recorders plus "after" and "child" this is 1 + 2 * 102 = 205 entries.
  EXPECT_EQ(Journal().size(), static_cast<size_t>(1 + 2 * (kInner + 2)))
      << "one open, then an Awake and an OnEnable each, nothing twice";
}

// The content's build list is read when the runtime starts: a damaged one
// stops it with the file named and what is wrong; none at all is no list.
TEST(RuntimeBuildList, ADamagedListNamesTheFileAndTheFault) {
  struct Case {
    const char* what;
    std::string text;                 // empty: no file
    const char* problem;              // empty: accepted
    std::vector<std::string> scenes;  // the list taken when accepted
  };
  // The expected positions follow from the inputs. Of the 300 opening brackets, the 257th is the
  // first beyond 256 levels, hence column 257. The large file is 1048576 spaces plus one, a single
  // byte over the limit. The last case misspells the key, and 403 is the JSON library's number for
  // a key that is not found.
  const Case cases[] = {
      {"no file", "", "", {}},
      {"a list", R"({"scenes": ["Game", "Shop"]})", "", {"Game", "Shop"}},
      {"not JSON", R"({"scenes": [)", "build.json: not valid JSON", {}},
      {"nested too deep",
       std::string(300, '[') + std::string(300, ']'),
       "build.json: line 1, column 257: lists and objects nest deeper than 256 levels",
       {}},
      {"too large",
       std::string((1u << 20) + 1, ' '),
       "build.json: is larger than the limit of 1048576 bytes",
       {}},
      {"no scenes", R"({"scene": []})", "build.json: [json.exception.out_of_range.403]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory per case, so the "no file" case cannot meet a build.json written by another
    // one.
    stilts::test::ScratchDir dir;
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the Runtime reads it. Binary mode keeps the byte count exact.
    if (!c.text.empty()) std::ofstream(dir.Path() / "build.json", std::ios::binary) << c.text;
    try {
      Runtime rt(RuntimeOptions{dir.Path()});
      // Getting here means the list was accepted, which fails any case that names a problem.
      EXPECT_STREQ(c.problem, "") << "accepted";
      EXPECT_EQ(rt.BuildList(), c.scenes);
    } catch (const Error& e) {
      // An empty problem would be found in any message, so the search below would pass for a case
      // that should have been accepted. This check fails such a case first and shows the message.
      ASSERT_NE(*c.problem, '\0') << e.what();
      // Looks for a part of the message only, which leaves room for a path in front of the file
      // name and for the JSON library's own wording after the number.
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    }
  }
}

}  // namespace
