#include "tests/core/frame/stops/stop_sweep.h"
#include "tests/core/frame/stops/take_back_items.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/shader_trial_seam.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "support/example_package.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::test {
namespace {

const Example kExamples[] = {
    {"beauty", Path::kItem, Frames::kSteady},          {"makeup", Path::kItem, Frames::kSteady},
    {"face_edit", Path::kItem, Frames::kSteady},       {"invert", Path::kItem, Frames::kSteady},
    {"color_filter", Path::kItem, Frames::kSteady},    {"animated_tint", Path::kItem, Frames::kMoving},
    {"physics_drop", Path::kItem, Frames::kClocked},   {"sprite_scene", Path::kFull, Frames::kMoving},
    {"avatar_minimal", Path::kItem, Frames::kSteady, true},
    {"chain_parts", Path::kItem, Frames::kSteady, false, kChainParts},
    {"chain_parts_full_path", Path::kFull, Frames::kSteady, false, kChainParts},
};

constexpr int kFlags = 0x1F0;
constexpr int kFrameW = 256, kFrameH = 144;

const char* BesideName(Beside b) {
  switch (b) {
    case Beside::kAlone: return "alone";
    case Beside::kLastDrawer: return "then_a_last_drawer";
    case Beside::kFaceExampleBefore: return "after_a_face_example";
    case Beside::kFaceExampleAfter: return "before_a_face_example";
  }
  return "";
}

// The face example listed with another: the makeup with the beauty, the beauty with the rest.
const char* FaceExampleBeside(const Example& e) { return std::string(e.name) == "beauty" ? "makeup" : "beauty"; }

// Unstopped frames kept of an example whose frames move on, from its first: a stopped one's next
// frame is one of them.
constexpr int kMovingFrames = 8;

// The full path's clock, which the sprite scene's animation follows: the same time in every frame.
uint64_t FrozenClock() { return 1'000'000; }

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer tree stops at every few points of each stretch, the first and last among them.
constexpr uint64_t kStride = 16;
#else
constexpr uint64_t kStride = 1;
#endif

const char* const kStretches[] = {"creation", "frame 1", "frame 2"};

// The clock's sweep of the first frame's budget: steps of this part of the frame's own time, and
// as many again past it as reach a quarter past it; a millisecond at least.
constexpr int kClockSteps = 40;
constexpr int kClockStepsPast = kClockSteps / 4;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kClockStride = 4;
#else
constexpr int kClockStride = 1;
#endif

// The last to draw in every frame it is in: it asks for the faces, so each of its frames has the
// face stage, where the video filters come before RenderNonFace, and listed after the swept item
// it draws a picture of its own over the whole frame, whatever the items before it drew (which may
// change the raw input in place).
constexpr char kLastDrawer[] = R"JS(({
  aitype: 256,
  opts: {},
  RenderNonFace: function () {
    Vantelisk.RenderScreenQuad('vec4 shader_main() { return vec4(st.x, st.y, 0.5, 1.0); }', {}, this.opts);
  }
}))JS";

// What it draws: red along x, green along y, at each pixel's centre.
std::vector<uint8_t> LastDrawerPicture() {
  std::vector<uint8_t> out(size_t(kFrameW) * kFrameH * 4);
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) {
      uint8_t* p = &out[(size_t(y) * kFrameW + size_t(x)) * 4];
      p[0] = uint8_t(std::lround((float(x) + 0.5f) / kFrameW * 255.f));
      p[1] = uint8_t(std::lround((float(y) + 0.5f) / kFrameH * 255.f));
      p[2] = 128;
      p[3] = 255;
    }
  return out;
}

}  // namespace

// The photograph's top-left 512 x 288 at half its size, nearest.
std::vector<uint8_t> Photo(int w, int h) {
  int pw = 0, ph = 0, channels = 0;
  unsigned char* decoded = stbi_load(KELO_PHOTO_PATH, &pw, &ph, &channels, 4);
  if (!decoded) return {};
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::copy_n(&decoded[(size_t(y * 2) * size_t(pw) + size_t(x * 2)) * 4], 4, &out[(size_t(y) * size_t(w) + size_t(x)) * 4]);
  stbi_image_free(decoded);
  return out;
}

void LoadFaceScenario(int w, int h) {
  std::string mapped, error;
  ScenarioPoints points;
  ASSERT_TRUE(MapScenario(std::string(KELO_EXAMPLES_SOURCE) + "/scenarios/astronaut_face.json", w, h, mapped, points,
                          error, {0, 0, 512, 288}))
      << error;
  ASSERT_TRUE(LoadScenarioAsHost(mapped, error)) << error;
}

void StartFaceFrames(int w, int h, std::vector<uint8_t>& input) {
  input = Photo(w, h);
  ASSERT_FALSE(input.empty()) << "the face photograph is missing: run 'bash scripts/photo.sh fetch'";
  SetUpLibraryOnThisContext();
  LoadFaceScenario(w, h);
  // Not about time: the stops are the sweeps', at points they pick, whatever the machine.
  SetScriptTimeBudget(kRoomyBudget);
  vkSetFrameClock(&FrozenClock);
}

void EndFaceFrames() {
  SetScriptTimeBudget(kDefaultScriptTimeBudget);
  vkSetFrameClock(nullptr);
  vkDestroyAllItems();
  DropStandInFaces();
  ReleaseLibraryGL();
}

std::vector<StopCase> StopCases() {
  std::vector<StopCase> cases;
  constexpr Beside kBesides[] = {Beside::kAlone, Beside::kLastDrawer, Beside::kFaceExampleBefore,
                                 Beside::kFaceExampleAfter};
  for (Stop stop : {Stop::kBudget, Stop::kRefusedRequest, Stop::kShortOfTime, Stop::kClock})
    for (const Example& e : kExamples)
      for (GLVariant v : {GLVariant::Compat33, GLVariant::Core33})
        for (Beside b : kBesides) {
          // On the full path the scene's entities draw after every item's RenderNonFace.
          if (b == Beside::kLastDrawer && e.path == Path::kFull) continue;
          cases.push_back({stop, e, v, b});
        }
  return cases;
}

std::string StopCaseName(const ::testing::TestParamInfo<StopCase>& info) {
  const StopCase& c = info.param;
  static const char* const kStops[] = {"budget_", "refused_request_", "short_of_time_", "clock_"};
  return std::string(kStops[int(c.stop)]) + c.example.name + "_" + BesideName(c.beside) + "_" + VariantName(c.variant);
}

// The unstopped run's frames: the item listed and alone, and the other item alone. One of each
// after its first two for a steady example; kMovingFrames from its first for one whose frames move
// on.
struct StopSweep::Reference {
  uint64_t points[3] = {};
  std::vector<std::vector<uint8_t>> listed, alone;
  std::vector<uint8_t> unstopped[3];  // the listed items' first and second frames (1, 2)
  std::vector<uint8_t> beside_alone;
};

StopSweep::StopSweep() : GLTestBase(GetParam().variant) {}

void StopSweep::SetUp() {
  GLTestBase::SetUp();
  StartFaceFrames(kFrameW, kFrameH, input_);
  if (::testing::Test::HasFatalFailure()) return;
  const StopCase& c = GetParam();
  package_ = c.example.script   ? PlainPackage({{"script.js", c.example.script}})
             : c.example.avatar ? MadeExamplePackage(c.example.name, "controller")
                                : ExamplePackage(c.example.name);
  if (c.example.avatar) body_ = MadeExamplePackage(c.example.name, "body");
  if (c.beside == Beside::kLastDrawer) beside_ = CreateItem({{"script.js", kLastDrawer}});
  if (c.beside == Beside::kFaceExampleBefore || c.beside == Beside::kFaceExampleAfter)
    beside_ = CreateItem(ExamplePackage(FaceExampleBeside(c.example)));
  if (c.beside != Beside::kAlone) {
    ASSERT_GT(beside_, 0);
  }
}

void StopSweep::TearDown() {
  EndFaceFrames();
  GLTestBase::TearDown();
}

int StopSweep::MakeSwept() { return CreateItemInBudget(package_); }

void StopSweep::HostSetUp() {
  if (!GetParam().example.avatar) return;
  // The camera 100 in front of the origin, where the box stands on its bone.
  scene_ = vkCreateScene();
  ASSERT_GT(scene_, 0);
  ASSERT_EQ(vkSetCurrentScene(scene_), 1);
  const int instance = vkCreateInstance(scene_);
  ASSERT_GT(instance, 0);
  body_item_ = CreateItem(body_);
  ASSERT_GT(body_item_, 0);
  ASSERT_EQ(vkBindItemsToInstance(instance, &body_item_, 1), 1);
  ASSERT_EQ(vkSetViewMatrix(scene_, 0, 5, 60, 0, 5, 0, 0, 1, 0), 1);
  ASSERT_EQ(vkSetProjectionMatrixFov(scene_, 30.0f), 1);
}

void StopSweep::Destroy(int swept) {
  if (body_item_ > 0) vkDestroyItem(body_item_);
  if (scene_ > 0) vkDestroyScene(scene_);
  body_item_ = scene_ = 0;
  vkDestroyItem(swept);
  g_context.DestroyPendingItems();
}

std::vector<int> StopSweep::Listed(int swept) const {
  switch (GetParam().beside) {
    case Beside::kAlone: return {swept};
    case Beside::kLastDrawer:
    case Beside::kFaceExampleAfter: return {swept, beside_};
    case Beside::kFaceExampleBefore: return {beside_, swept};
  }
  return {swept};
}

std::vector<uint8_t> StopSweep::Frame(const std::vector<int>& items, int* drawn) {
  std::vector<uint8_t> out(input_.size(), 0), in = input_;
  std::vector<int> list = items;
  const bool full = GetParam().example.path == Path::kFull;
  const int r = (full ? vkRender : vkRenderItemsEx2)(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER,
                                                    in.data(), kFrameW, kFrameH, ++frame_id_, list.data(),
                                                    int(list.size()), kFlags, nullptr);
  if (drawn) *drawn = r;
  return out;
}

namespace {

// Whether the frame is one of the unstopped run's, within 1 a channel.
::testing::AssertionResult OneOf(const std::vector<uint8_t>& frame, const std::vector<std::vector<uint8_t>>& unstopped) {
  int nearest = 256;
  for (const std::vector<uint8_t>& u : unstopped) nearest = std::min(nearest, MaxDifference(frame, u));
  if (nearest <= 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "it differs from the unstopped run's by up to " << nearest;
}

}  // namespace

void StopSweep::Measure(Stopper& stopper, Reference& reference) {
  const bool steady = GetParam().example.frames == Frames::kSteady;
  const bool beside = GetParam().beside != Beside::kAlone;
  // What the library keeps of a first run for every later one (verdicts on programs, caches) is
  // kept before the points are counted: each swept run is a later one.
  for (int run = 0; run < 2; ++run) {
    reference.listed.clear();
    stopper.Plan(0, kAnyItemRealm);
    const int item = MakeSwept();
    reference.points[0] = stopper.Points();
    stopper.Stop();
    ASSERT_GT(item, 0);
    HostSetUp();
    const uint32_t realm = ItemRealmId(g_context.ItemAt(item).get());
    for (int frame = 1; frame <= 2; ++frame) {
      stopper.Plan(0, realm);
      int drawn = 0;
      reference.listed.push_back(Frame(Listed(item), &drawn));
      reference.points[frame] = stopper.Points();
      reference.unstopped[frame] = reference.listed.back();
      ASSERT_NE(drawn, 0);
    }
    stopper.Stop();
    // A steady example's frames after its second; every frame of one that moves on, from its first.
    if (steady) reference.listed.clear();
    for (int frame = 3; frame <= (steady ? 3 : kMovingFrames); ++frame) reference.listed.push_back(Frame(Listed(item)));
    if (steady) {
      ASSERT_LE(MaxDifference(Frame(Listed(item)), reference.listed[0]), 1) << "not the same from frame to frame";
      if (beside) reference.alone = {Frame({item})};
    }
    Destroy(item);
  }
  if (!steady && beside) {
    const int item = MakeSwept();
    ASSERT_GT(item, 0);
    HostSetUp();
    for (int frame = 1; frame <= kMovingFrames; ++frame) reference.alone.push_back(Frame({item}));
    Destroy(item);
  }
  if (beside_ > 0) reference.beside_alone = Frame({beside_});
  const std::vector<std::vector<uint8_t>>& own = beside ? reference.alone : reference.listed;
  ASSERT_TRUE(std::any_of(own.begin(), own.end(), [&](const auto& f) { return MaxDifference(f, input_) > 8; }))
      << "the example draws nothing";
}

void StopSweep::ExpectWhole(int swept, const Reference& reference) {
  // Under the default budget, which an unstopped run fits whatever the machine.
  const std::vector<uint8_t> listed = Frame(Listed(swept));
  const bool own = GetParam().example.frames != Frames::kClocked;
  if (own) {
    EXPECT_TRUE(OneOf(listed, reference.listed)) << "the listed items' next frame";
  }
  if (GetParam().beside != Beside::kAlone) {
    const std::vector<uint8_t> alone = Frame({swept});
    if (own) {
      EXPECT_TRUE(OneOf(alone, reference.alone)) << "the item's next frame alone";
    }
  }
  if (!reference.beside_alone.empty()) {
    EXPECT_LE(MaxDifference(Frame({beside_}), reference.beside_alone), 1) << "the other item's next frame alone";
  }
}

namespace {

// How many pixels of the frame are transparent black where neither picture has one.
size_t NewlyBlack(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const auto black = [](const std::vector<uint8_t>& p, size_t i) {
    return p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 0;
  };
  size_t n = 0;
  for (size_t i = 0; i + 3 < frame.size(); i += 4) n += black(frame, i) && !black(a, i) && !black(b, i);
  return n;
}

}  // namespace

void StopSweep::ExpectNotCleared(const std::vector<uint8_t>& out, const Reference& reference, int stretch) {
  // What the others drew, or the input, is there: a part stopped before it drew nothing leaves
  // nothing, and one stopped after it drew what its finished callbacks drew; never a cleared
  // frame.
  const std::vector<uint8_t>& without = GetParam().beside == Beside::kAlone ? input_ : reference.beside_alone;
  EXPECT_EQ(NewlyBlack(out, without, reference.unstopped[stretch]), 0u) << "pixels of the stopped frame left cleared";
}

void StopSweep::StopAt(Stopper& stopper, const Reference& reference, int stretch, uint64_t n, bool& past_the_end) {
  LogCapture log(3);
  int item = 0;
  if (stretch == 0) {
    stopper.Plan(n, kAnyItemRealm);
    item = MakeSwept();
    past_the_end = !stopper.Made();
    stopper.Stop();
    // Refused whole, or made whole.
    if (item <= 0) item = MakeSwept();
    ASSERT_GT(item, 0);
    HostSetUp();
  } else {
    item = MakeSwept();
    ASSERT_GT(item, 0);
    HostSetUp();
    const uint32_t realm = ItemRealmId(g_context.ItemAt(item).get());
    if (stretch == 2) Frame(Listed(item));
    stopper.Plan(n, realm);
    int drawn = 0;
    const std::vector<uint8_t> out = Frame(Listed(item), &drawn);
    past_the_end = !stopper.Made();
    stopper.Stop();
    EXPECT_NE(drawn, 0) << "the stopped frame drew";
    ExpectNotCleared(out, reference, stretch);
    if (GetParam().beside == Beside::kLastDrawer) {
      EXPECT_LE(MaxDifference(out, LastDrawerPicture()), 1) << "the other item's part of the stopped frame";
    }
    if (!past_the_end && stopper.Line()) {
      const size_t lines = log.Count(stopper.Line());
      if (stopper.AlwaysStops()) {
        EXPECT_EQ(lines, 1u) << "one line says it\n" << log.text();
      } else {
        EXPECT_LE(lines, 1u) << "one line says it\n" << log.text();
        // Time short and no stop: what it drew is what it draws with time.
        if (lines == 0 && GetParam().example.frames != Frames::kClocked) {
          EXPECT_TRUE(OneOf(out, {reference.unstopped[stretch]})) << "a picture of its own with no line";
        }
      }
    }
  }
  ExpectWhole(item, reference);
  Destroy(item);
  if (::testing::Test::HasFailure()) ADD_FAILURE() << log.text();
}

void StopSweep::ExpectStoppedFrame(const std::vector<uint8_t>& out, int drawn, const Reference& reference,
                                   size_t stop_lines, const std::string& log) {
  EXPECT_NE(drawn, 0) << "the stopped frame drew";
  const bool own = GetParam().example.frames != Frames::kClocked;
  if (own && OneOf(out, {reference.unstopped[1]})) {
    EXPECT_LE(stop_lines, 1u) << "one line says it\n" << log;
    return;
  }
  // A frame of one whose frames follow the machine's clock is no other run's: stopped or not, at
  // most one line.
  if (own) {
    EXPECT_EQ(stop_lines, 1u) << "a frame not the unstopped one, said in one line\n" << log;
  } else {
    EXPECT_LE(stop_lines, 1u) << "one line says it\n" << log;
  }
  ExpectNotCleared(out, reference, 1);
  if (GetParam().beside == Beside::kLastDrawer) {
    EXPECT_LE(MaxDifference(out, LastDrawerPicture()), 1) << "the other item's part of the stopped frame";
  }
}

std::chrono::nanoseconds StopSweep::FirstFrameTime() {
  std::chrono::nanoseconds shortest = std::chrono::nanoseconds::max();
  for (int run = 0; run < 2; ++run) {
    testing::ForgetShaderTrialVerdicts();
    const int item = MakeSwept();
    EXPECT_GT(item, 0);
    HostSetUp();
    const auto start = std::chrono::steady_clock::now();
    Frame(Listed(item));
    shortest = std::min<std::chrono::nanoseconds>(shortest, std::chrono::steady_clock::now() - start);
    Destroy(item);
  }
  return shortest;
}

void StopSweep::ClockSweep(Stopper& unplanned) {
  Reference reference;
  Measure(unplanned, reference);
  if (::testing::Test::HasFatalFailure()) return;
  const std::chrono::nanoseconds own = FirstFrameTime();
  for (int step = 1; step <= kClockSteps + kClockStepsPast; step += kClockStride) {
    const std::chrono::nanoseconds budget = std::max<std::chrono::nanoseconds>(std::chrono::milliseconds(1),
                                                                                own * step / kClockSteps);
    SCOPED_TRACE("the first frame's budget " + std::to_string(budget.count() / 1000) + " us, " +
                 std::to_string(step) + "/" + std::to_string(kClockSteps) + " of its own time " +
                 std::to_string(own.count() / 1000) + " us");
    // As in a fresh process: every build of the frame is tried, and timed, anew.
    testing::ForgetShaderTrialVerdicts();
    const int item = MakeSwept();
    ASSERT_GT(item, 0);
    HostSetUp();
    LogCapture log(3);
    PlanBudgetShortfall(1, ItemRealmId(g_context.ItemAt(item).get()), budget);
    int drawn = 0;
    const std::vector<uint8_t> out = Frame(Listed(item), &drawn);
    PlanBudgetStop(0, 0);
    ExpectStoppedFrame(out, drawn, reference, log.Count(kBudgetStopEnd), log.text());
    ExpectWhole(item, reference);
    Destroy(item);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << log.text();
      return;
    }
  }
}

void StopSweep::Sweep(Stopper& stopper) {
  Reference reference;
  Measure(stopper, reference);
  if (::testing::Test::HasFatalFailure()) return;
  for (int stretch = 0; stretch < 3; ++stretch) {
    const uint64_t last = reference.points[stretch];
    // Every stretch looks at the budget; not every one asks what is left of it.
    if (stopper.AlwaysStops()) {
      EXPECT_GT(last, 0u) << kStretches[stretch] << " has no point to stop at";
    }
    bool past_the_end = false;
    // Every kStride-th point, and the last; a later run may have fewer points than the counted one
    // (what the first left behind serves it), and past its last it runs whole.
    for (uint64_t n = 1; n <= last && !past_the_end; n = n == last ? last + 1 : std::min(n + kStride, last)) {
      SCOPED_TRACE(std::string(kStretches[stretch]) + ", point " + std::to_string(n) + " of " + std::to_string(last));
      StopAt(stopper, reference, stretch, n, past_the_end);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace kelo::test
