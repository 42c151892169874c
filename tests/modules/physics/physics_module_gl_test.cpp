// The physics script functions on the GL contexts: the merge uploaded into a 2 x n half-float
// texture and read back, on 3.3 compatibility and core; and an item that calls all seven through
// the frame call.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/api/kelo_physics_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/physics/engine/physics_math.h"
#include "script/dukglue/types.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/core/frame/render_frame.h"
#include "tests/modules/global/passes/render_pass_fixture.h"
#include "tests/modules/modules_heap.h"
#include "tests/modules/physics/engine/physics_test_support.h"

namespace kelo::test {
namespace {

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

}  // namespace
}  // namespace kelo::test
