// The physics functions of item scripts on a heap of their own: their argument rules, the text
// and array forms of the frame step, and the merge into a float buffer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "modules/module_initialisers.h"
#include "modules/physics/engine/mmd_physics.h"
#include "modules/physics/engine/physics_math.h"
#include "script/dukglue/public_util.h"
#include "script/duk_value.h"
#include "tests/core/log_capture.h"
#include "tests/modules/modules_heap.h"
#include "tests/modules/physics/engine/physics_test_support.h"

namespace kelo::test {
namespace {

MMDPhysics* Manager() {
  auto* manager = static_cast<std::shared_ptr<MMDPhysics>*>(dlsym(RTLD_DEFAULT, "mmdPhysics"));
  return manager ? manager->get() : nullptr;
}

class PhysicsScript : public ::testing::Test {
 protected:
  void SetUp() override {
    Eval("var Vantelisk = {};");
    EXPECT_EQ(physics_module_init(&heap), 1);
    Eval("var rigid = " + JsString(Fixture("arm_rigid.json")) + "; var joints = " + JsString(Fixture("arm_joint.json")) +
         ";");
  }
  void TearDown() override {
    StdCapture quiet;
    Eval("Vantelisk.ClearPhysics();");
    heap.finish();
  }
  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(heap.get(), text.c_str()); }
  std::string Run(const std::string& body) {
    StdCapture quiet;
    return Eval("(function(){ try { return String((function(){" + body +
                "})()); } catch (e) { return 'caught: ' + e.name + ': ' + e.message; } })()")
        .as_string();
  }

  DukValue::jscontext heap;
};

TEST(PhysicsScriptRegistration, TheSevenFunctionsAreOnTheContextsHeap) {
  ModulesHeap();
  for (const char* name : {"InitPhysics", "ClearPhysics", "IsPhysicsInited", "UpdatePhysics", "RemovePhysicalObjs",
                           "SetPhysicsGravity", "UploadAnimationFramePhysics"})
    EXPECT_EQ(RunOnModules(std::string("return typeof Vantelisk.") + name + ";"), "function") << name;
}

TEST_F(PhysicsScript, InitPhysicsNamesTheItemByItsIntegerAndLogsWhatItGot) {
  LogCapture log;
  EXPECT_EQ(Run("return Vantelisk.InitPhysics(rigid, joints, 7.9, [1, 2]) + ',' + Vantelisk.IsPhysicsInited();"),
            "1,1");
  ASSERT_NE(Manager(), nullptr);
  ASSERT_EQ(Manager()->json_RigidBodys.size(), 2u);
  EXPECT_EQ(Manager()->json_RigidBodys[0]->itemID, "7");
  EXPECT_TRUE(log.Has("ItemID:\n7"));
  EXPECT_TRUE(log.Has("initPosition:\n[0,0,0]"));  // not three numbers: the origin
  EXPECT_TRUE(log.Has("rigidBody_json_string :\n{"));
  EXPECT_TRUE(log.Has("joints_json_string:\n{"));

  log.Clear();
  EXPECT_EQ(Run("return Vantelisk.InitPhysics('', null, undefined, [1, '2', null]);"), "1");
  EXPECT_TRUE(log.Has("ItemID:\n0"));
  EXPECT_TRUE(log.Has("initPosition:\n[1,2,0]")) << log.text();
  EXPECT_EQ(Run("return Vantelisk.RemovePhysicalObjs(7) + ',' + Vantelisk.SetPhysicsGravity(-2);"), "1,1");
  EXPECT_TRUE(Manager()->json_RigidBodys.empty());
  EXPECT_EQ(Manager()->bulletWorld->world->getGravity(), btVector3(0, -2, 0));
  EXPECT_EQ(Run("return Vantelisk.ClearPhysics() + ',' + Vantelisk.IsPhysicsInited();"), "1,0");
  EXPECT_EQ(Manager(), nullptr);
}

TEST_F(PhysicsScript, UpdatePhysicsNeedsSkeletonData) {
  EXPECT_EQ(Run("return Vantelisk.UpdatePhysics({});"), "-1");
  EXPECT_EQ(Run("return Vantelisk.UpdatePhysics({allSkeletonDatas: [1]}, 1);"), "-1");
  EXPECT_EQ(Run("return Vantelisk.UpdatePhysics();").substr(0, 17), "caught: TypeError");
  EXPECT_EQ(Run("return Vantelisk.UpdatePhysics(null);").substr(0, 17), "caught: TypeError");
  // Before set-up: the text form stores the empty text, the array form gives the halves back.
  EXPECT_EQ(Run("var f = {skeletonData: '{}'}; return Vantelisk.UpdatePhysics(f) + ':' + f.skeletonData + ':';"),
            "1::");
  EXPECT_EQ(Run("var f = {skeletonData: 0, allSkeletonDatas: new Uint16Array([1, 2])};"
                "return Vantelisk.UpdatePhysics(f, 1) + ':' + Array.isArray(f.allSkeletonDatas) + ':' + "
                "f.allSkeletonDatas;"),
            "1:true:1,2");
  EXPECT_EQ(Run("var f = {skeletonData: 0}; Vantelisk.UpdatePhysics(f, 2); return JSON.stringify(f.allSkeletonDatas);"),
            "[]");
  EXPECT_NE(Run("return Vantelisk.UpdatePhysics({skeletonData: 0, allSkeletonDatas: ['x']}, 1);")
                .find("expected uint16_t"),
            std::string::npos);
  EXPECT_NE(Run("return Vantelisk.UpdatePhysics({skeletonData: 0, allSkeletonDatas: [1], allSkeletonIDs: [{}]}, 1);")
                .find("expected char"),
            std::string::npos);
}

TEST_F(PhysicsScript, FramesGoThroughTheTextAndTheArrayForms) {
  Run("Vantelisk.InitPhysics(rigid, joints, 1);");
  const std::string frame =
      "{arm: {InstanceID: '1', skeletonDq: [0, 0, 0, 15360, 15360, 0, 0, 15360], memIndex: 0},"
      " forearm: {InstanceID: '1', skeletonDq: [0, 0, 0, 15360, 0, 0, 0, 4660], memIndex: 8}}";
  EXPECT_EQ(Run("var f = {skeletonData: JSON.stringify(" + frame +
                ")}; var r = Vantelisk.UpdatePhysics(f, 0);"
                "var out = JSON.parse(f.skeletonData); return r + ':' + out.forearm.skeletonDq[7] + ':' + "
                "(out.TRANSLATION === null);"),
            "1:4660:true");
  btRigidBody* upper = Manager()->json_RigidBodys[0]->rigidBody;
  EXPECT_EQ(Manager()->bulletWorld->GetWorld(upper)[3], glm::vec4(1, 1, 0, 1));
  // Array form: the arm to x = 2 (half 0x4000), the forearm written back with 1.0 last; bytes of
  // another item leave both alone.
  EXPECT_EQ(Run("var f = {skeletonData: 0, allSkeletonDatas: [0,0,0,15360, 16384,0,0,15360, 0,0,0,0, 0,0,0,0],"
                " allSkeletonIDs: [50,0,0,0,0,0,0,0, 50,0,0,0,0,0,0,0]};"
                "Vantelisk.UpdatePhysics(f, 1); return f.allSkeletonDatas[15];"),
            "0");
  EXPECT_EQ(Manager()->bulletWorld->GetWorld(upper)[3], glm::vec4(1, 1, 0, 1));
  EXPECT_EQ(Run("var f = {skeletonData: 0, allSkeletonDatas: new Uint16Array([0,0,0,15360, 16384,0,0,15360,"
                " 0,0,0,0, 0,0,0,0]), allSkeletonIDs: [49,0,0,0,0,0,0,0, 49,0,0,0,0,0,0,0]};"
                "Vantelisk.UpdatePhysics(f, 1); return f.allSkeletonDatas[15];"),
            "15360");
  EXPECT_EQ(Manager()->bulletWorld->GetWorld(upper)[3], glm::vec4(2, 1, 0, 1));
}

// Merging into a Float32Array (output mode 0): bone 0 takes the physics record, bone 1 the
// animation record, bone 2 both.
TEST_F(PhysicsScript, UploadMergesAnimationAndPhysicsIntoFloats) {
  // Animation: identity; a move to x 1 with 0x1111 last; a quarter turn about Z.
  // Physics: halves 0x0001 and 0 in the translation, 0x2222 last; identity; a move to x 1.
  const std::string animation =
      "[0,0,0,15360,0,0,0,15360,  0,0,0,15360,15360,0,0,4369,  0,0,14760,14760,0,0,0,15360]";
  const std::string physics = "[0,0,0,15360,1,0,0,8738,  0,0,0,15360,0,0,0,15360,  0,0,0,15360,15360,0,0,4000]";
  const DukValue out = Eval("(function(){ var out = new Float32Array(24);"
                            "var r = Vantelisk.UploadAnimationFramePhysics(out, new Uint16Array(" + animation +
                            "), new Uint16Array(" + physics + "), 3, 0, 0);"
                            "var all = [r]; for (var i = 0; i < out.length; ++i) all.push(out[i]); return all; })()");
  const std::vector<float> v = out.asVector<float>();
  ASSERT_EQ(v.size(), 25u);
  EXPECT_EQ(v[0], 1.0f);
  const float* bone = &v[1];
  // Bone 0: the physics record, widened exactly: a half zero is 0 and 0x0001 is 2^-24.
  EXPECT_EQ(bone[0], 0.0f);
  EXPECT_EQ(bone[3], 1.0f);
  EXPECT_EQ(bone[4], std::ldexp(1.0f, -24));
  EXPECT_EQ(bone[5], 0.0f);
  EXPECT_EQ(bone[7], half2float(8738));
  // Bone 1: the animation record with 1.0 last.
  EXPECT_EQ(bone[8 + 4], 1.0f);
  EXPECT_EQ(bone[8 + 7], 1.0f);
  // Bone 2: the animation turn applied after the physics move: x 1 turned to y 1; the physics
  // record's last half stays.
  EXPECT_NEAR(bone[16 + 2], std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(bone[16 + 3], std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(bone[16 + 4], 0.0f, 1e-3f);
  EXPECT_NEAR(bone[16 + 5], 1.0f, 1e-3f);
  EXPECT_EQ(bone[16 + 7], half2float(4000));

  // The frame index picks the frame of the animation buffer.
  EXPECT_EQ(Eval("(function(){ var out = new Float32Array(8);"
                 "Vantelisk.UploadAnimationFramePhysics(out, new Uint16Array(" + animation +
                 "), new Uint16Array([0,0,0,15360,0,0,0,15360]), 1, 1, 0); return out[4] + ',' + out[7]; })()")
                .as_string(),
            "1,1");
}

TEST_F(PhysicsScript, UploadRefusesWhatItCannotRead) {
  LogCapture log;
  const char* refused[] = {
      "Vantelisk.UploadAnimationFramePhysics(new Float32Array(8), new Uint16Array(8), new Uint16Array(8), -1, 0, 0)",
      "Vantelisk.UploadAnimationFramePhysics(new Float32Array(8), new Uint16Array(8), new Uint16Array(8), 1, -1, 0)",
      "Vantelisk.UploadAnimationFramePhysics(new Float32Array(8), new Uint16Array(8), new Uint16Array(8), 1, 1, 0)",
      "Vantelisk.UploadAnimationFramePhysics(new Float32Array(8), new Uint16Array(8), new Uint16Array(7), 1, 0, 0)",
      "Vantelisk.UploadAnimationFramePhysics(new Float32Array(7), new Uint16Array(8), new Uint16Array(8), 1, 0, 0)",
      "Vantelisk.UploadAnimationFramePhysics({}, new Uint16Array(8), new Uint16Array(8), 1, 0, 0)",
      "Vantelisk.UploadAnimationFramePhysics(new Float32Array(8), null, new Uint16Array(8), 1, 0, 0)",
      "Vantelisk.UploadAnimationFramePhysics(new Float32Array(8), new Uint16Array(8), new Uint16Array(8), 1)",
  };
  for (const char* call : refused) EXPECT_EQ(Run(std::string("return ") + call + ";"), "-1") << call;
  EXPECT_TRUE(log.Has("UploadAnimationFramePhysics: the target is not a texture"));
  EXPECT_TRUE(log.Has("UploadAnimationFramePhysics: the animation buffer is shorter than the frame"));
  // No bones: nothing to write, and nothing is refused.
  EXPECT_EQ(Run("var out = new Float32Array(1); out[0] = 5;"
                "return Vantelisk.UploadAnimationFramePhysics(out, null, null, 0, 0, 0) + ',' + out[0];"),
            "1,5");
}

}  // namespace
}  // namespace kelo::test
