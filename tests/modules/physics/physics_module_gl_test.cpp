// The physics script functions on the GL contexts: the merge uploaded into a 2 x n half-float
// texture and read back, on 3.3 compatibility and core; an item that calls all seven through
// the frame call; and the worst pile of bodies an item may make, stepped within its bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/api/kelo_physics_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/physics/engine/physics_math.h"
#include "script/dukglue/types.h"
#include "script/script_budget.h"
#include "script/script_memory.h"
#include "script/script_realm.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/resident_bytes.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"
#include "tests/modules/global/passes/render_pass_fixture.h"
#include "tests/modules/modules_heap.h"
#include "tests/modules/physics/engine/physics_test_support.h"
#include "utils/count_limits.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

// What the allocator keeps of the texts read and the blocks freed on the way; AddressSanitizer
// also shadows every byte the world takes and keeps freed blocks aside a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kResidentSlack = uint64_t{256} << 20;
#else
constexpr uint64_t kResidentSlack = uint64_t{16} << 20;
#endif

using Halves = std::vector<uint16_t>;

std::string Array(const Halves& h) {
  std::string out = "[";
  for (size_t i = 0; i < h.size(); ++i) out += (i ? "," : "") + std::to_string(h[i]);
  return out + "]";
}

Halves Join(std::initializer_list<Halves> parts) {
  Halves all;
  for (const Halves& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Halves kIdentity = {0, 0, 0, 0x3C00, 0, 0, 0, 0x3C00};

template <class Base>
class BoneTexture : public RenderPassFixture<Base> {
 protected:
  void TearDown() override {
    EvalOnModules("boneTexture = null;");
    duk_gc(ModulesHeap().get(), 0);  // the texture goes with this context
    RenderPassFixture<Base>::TearDown();
  }
  // Uploads n bones through the script function into a new 2 x rows texture and reads it back.
  Halves Upload(const Halves& animation, const Halves& physics, int n, int rows) {
    std::shared_ptr<uint8_t> pixels;
    auto texture = std::make_shared<GLTexture>("bones", pixels, 2, rows, 0, 0, 2, 4);
    texture->prepareImageBuffer();  // zeros of the texture's size and type
    texture->GetTexture(0, false);   // the script's texture exists before the upload
    duk_context* ctx = ModulesHeap().get();
    dukglue::types::DukType<std::shared_ptr<GLTexture>>::push(ctx, texture);
    duk_put_global_string(ctx, "boneTexture");
    EXPECT_EQ(RunOnModules("return Vantelisk.UploadAnimationFramePhysics(boneTexture, new Uint16Array(" +
                           Array(animation) + "), new Uint16Array(" + Array(physics) + "), " + std::to_string(n) +
                           ", 0);"),
              "1");
    EXPECT_EQ(GLErrorNow(), 0u);
    Halves back(size_t(rows) * 8, 0xFFFF);
    glBindTexture(GL_TEXTURE_2D, texture->getTex());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_HALF_FLOAT, back.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    return back;
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(BoneTexture, Contexts);

TYPED_TEST(BoneTexture, HoldsTheThreeMergeCases) {
  const Halves physicsOnly = {0x1234, 0x0001, 0x8000, 0x3BFF, 0x4000, 0xC200, 0x0000, 0x2222};
  const Halves animationOnly = {0, 0, 0, 0x3C00, 0x3C00, 0x4400, 0, 0x1111};
  const Halves turn = {0, 0, 0x39A8, 0x39A8, 0, 0, 0, 0x3C00};  // a quarter turn about Z
  const Halves move = {0, 0, 0, 0x3C00, 0x3C00, 0, 0, 0x0FA0};  // to x 1
  const Halves back =
      this->Upload(Join({kIdentity, animationOnly, turn}), Join({physicsOnly, kIdentity, move}), 3, 3);
  // Identity animation: the physics bits, whatever they are.
  EXPECT_EQ(Halves(back.begin(), back.begin() + 8), physicsOnly);
  // Identity physics: the animation bits with 1.0 last.
  Halves expected = animationOnly;
  expected[7] = 0x3C00;
  EXPECT_EQ(Halves(back.begin() + 8, back.begin() + 16), expected);
  // Both: the turn after the move puts x 1 at y 1; the physics record's last half stays.
  const uint16_t* both = &back[16];
  EXPECT_NEAR(half2float(both[2]), 0.70710677f, 1e-3f);
  EXPECT_NEAR(half2float(both[3]), 0.70710677f, 1e-3f);
  EXPECT_NEAR(half2float(both[4]), 0.0f, 1e-3f);
  EXPECT_NEAR(half2float(both[5]), 1.0f, 1e-3f);
  EXPECT_EQ(both[7], 0x0FA0);
}

TYPED_TEST(BoneTexture, NoBonesUploadNothing) {
  EXPECT_EQ(this->Upload({}, {}, 0, 1), Halves(8, 0));
}

// The seven script functions from an item's RenderNonFace, frame by frame through the public
// frame call: set-up, step in both forms, merge, removal and release.
using PhysicsItem = LibraryGLTest;

TEST_F(PhysicsItem, CallsTheSevenFunctionsThroughTheFrame) {
  const std::string script =
      "({ log: [], frames: 0, out: new Float32Array(8),\n"
      "  RenderNonFace: function (frame) {\n"
      "    var V = Vantelisk, L = this.log;\n"
      "    if (++this.frames == 1) {\n"
      "      L.push(V.InitPhysics(" + JsString(Fixture("arm_rigid.json")) + ", " + JsString(Fixture("arm_joint.json")) +
      ", 5, [0, 0, 0]));\n"
      "      L.push(V.IsPhysicsInited(), V.SetPhysicsGravity(-9.8));\n"
      "      return;\n"
      "    }\n"
      "    if (this.frames == 2) {\n"
      "      var f = {skeletonData: JSON.stringify({\n"
      "        arm: {InstanceID: '5', skeletonDq: [0,0,0,15360, 15360,0,0,15360], memIndex: 0},\n"
      "        forearm: {InstanceID: '5', skeletonDq: [0,0,0,15360, 0,0,0,4660], memIndex: 8}})};\n"
      "      L.push(V.UpdatePhysics(f), JSON.parse(f.skeletonData).forearm.skeletonDq[7]);\n"
      "      var a = {skeletonData: 0, allSkeletonDatas: [0,0,0,15360, 16384,0,0,15360, 0,0,0,0, 0,0,0,0],\n"
      "               allSkeletonIDs: [53,0,0,0,0,0,0,0, 53,0,0,0,0,0,0,0]};\n"
      "      L.push(V.UpdatePhysics(a, 1), a.allSkeletonDatas[15]);\n"
      "      L.push(V.UploadAnimationFramePhysics(this.out, new Uint16Array([0,0,0,15360,0,0,0,15360]),\n"
      "             new Uint16Array(a.allSkeletonDatas.slice(0, 8)), 1, 0, 0), this.out[4]);\n"
      "      L.push(V.RemovePhysicalObjs(5), V.ClearPhysics(), V.IsPhysicsInited());\n"
      "    }\n"
      "  },\n"
      "  GetParam: function (n) { if (n == 'log') return this.log.join(','); }\n"
      "})";
  const int item = CreateItem({{"script.js", script}});
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Gradient(32, 24);
  StdCapture quiet;
  for (int frame = 1; frame <= 3; ++frame) EXPECT_EQ(RenderRgba(input, 32, 24, {item}, 0x1F0, frame), input);
  quiet.Take();
  // Init, inited, gravity; the text step and the forearm's last half; the array step and the
  // forearm's 1.0; the merge and the arm's x (2); removal, release, not inited.
  EXPECT_EQ(ItemLog(item), "1,1,1,1,4660,1,15360,1,2,1,1,0");
  EXPECT_NE(quiet.out().find("physicsSetup! ptr is"), std::string::npos);
  EXPECT_EQ(quiet.err(), "");
  EXPECT_FALSE(isPhysicsInited());
}

// The most bodies an item may hold, all boxes in one place, stepped with the most time a step
// takes (three sub-steps): each frame stays within the script budget and a second (a few hundred
// milliseconds on a free core; unbounded, several seconds and gigabytes), the step says once that
// the bound left pairs out, what the world holds stays within what it counts against the item,
// and the frame after the item goes is fast too.
TEST_F(PhysicsItem, TheWorstPileOfTheBoundStepsWithinTheBudgetAndTheItemsMemory) {
  std::string bodies = "{\"version\": 2";
  for (uint32_t i = 0; i < kMaxItemPhysicsObjects; ++i)
    bodies += ", \"body" + std::to_string(i) + "\": {\"name\": \"b" + std::to_string(i) +
              "\", \"size\": [1, 1, 1], \"mass\": 1, \"body_mode\": 2, \"box_type\": 1, \"group\": 1,"
              " \"mask\": -1, \"bone\": \"b\"}";
  bodies += "}";
  const std::string script = "var bodies = " + JsString(bodies) +
                             ";\n({ RenderNonFace: function () {\n"
                             "  if (!this.made) this.made = Vantelisk.InitPhysics(bodies, '', 1, [0, 0, 0]);\n"
                             "  Vantelisk.UpdatePhysics({skeletonData: '{}'}, 0);\n"
                             "} })";
  ManualClock clock;
  const std::vector<uint8_t> input = Gradient(32, 24);
  RenderRgba(input, 32, 24, {}, 0x1F0, 0);  // the driver's first frame is not the world's
  const uint64_t resident_before = ResidentBytes();
  const int item = CreateItem({{"script.js", script}});
  ASSERT_GT(item, 0);
  const uint32_t realm = g_context.ItemAt(item)->m_realm->id();
  ScriptMemory& memory = HeapStateOf(g_context.m_jscontext.get())->memory();
  LogCapture log;
  StdCapture quiet;
  for (int frame = 1; frame <= 4; ++frame) {
    clock.Advance(100000);
    EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_EQ(RenderRgba(input, 32, 24, {item}, 0x1F0, frame), input); }),
                            PromisedBound(kDefaultScriptTimeBudget)))
        << "frame " << frame;
  }
  quiet.Take();
  EXPECT_EQ(log.Count("pass through each other"), 1) << log.text();
  // What the world holds stays within what it counts against the item.
  const uint64_t counted = memory.RealmBytes(realm);
  EXPECT_LT(counted, kMaxRealmScriptBytes);
  EXPECT_LT(ResidentBytes(), resident_before + counted + kResidentSlack) << "counted " << counted;
  vkDestroyItem(item);
  EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_EQ(RenderRgba(input, 32, 24, {}, 0x1F0, 5), input); }), kAtOnce));
}

}  // namespace
}  // namespace kelo::test
