// A fixture item's script builds an animator from the tracks of its package, fires a trigger and
// steps it into a bone memory and a weight buffer; the same calls made from C++ give the same
// numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/modules/animator_wrapper/animator_script_fixture.h"

namespace {

using kelo::test::RawBytes;

// Sizes of the generated tracks and of the native run. The scripted and native results are
// compared for exact equality, so the fixture's script has to build its animator with matching
// values, and kBones has to match the two bones of kSkeleton.
constexpr int kFrames = 4, kBones = 2, kWeights = 3;
constexpr float kFps = 10.0f;
constexpr const char* kSkeleton =
    R"({"b0":{"parentname":"","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("b1":{"parentname":"b0","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
// Both runs pass these values in the same order. At 10 frames per second, 0.15 falls at frame 1.5,
// so a step between two frames is covered as well.
const double kTimes[] = {0.0, 0.1, 0.15};  // then the trigger, then kLater
const double kLater[] = {0.2, 0.25, 0.3, 0.45};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string here, so the failure shows up only where the text is used.
std::string FixtureText(const std::string& name) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/items/animator_script/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Frame-major tracks: bone b of frame f moves along x in "idle", along y in "wave".
std::vector<float> Translations(int axis) {
  // The loops fix the layout: frame, then bone, then component, 4 * 2 * 3 = 24 floats in all. Bone
  // 1 of frame 2 gets 10 * 2 + 1 + 1 = 22 on the chosen axis and 0 on the other two.
  std::vector<float> out;
  for (int f = 0; f < kFrames; ++f)
    for (int b = 0; b < kBones; ++b)
      for (int k = 0; k < 3; ++k) out.push_back(k == axis ? float(10 * f + b + 1) : 0.0f);
  return out;
}
// Gives constant tracks in the same frame-major layout: 4 * 2 = 8 copies of a unit make 32
// rotation floats or 24 scale floats.
std::vector<float> Repeat(std::vector<float> unit, int times) {
  std::vector<float> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}
std::vector<float> Weights() {
  std::vector<float> out;
  // Every frame and weight gets its own value, so a mixed-up index changes the result. Weight 1 of
  // frame 2 is 0.1 * 3 + 0.01 = 0.31.
  for (int f = 0; f < kFrames; ++f)
    for (int w = 0; w < kWeights; ++w) out.push_back(0.1f * float(f + 1) + 0.01f * float(w));
  return out;
}

// One instance feeds both runs, as raw bytes in the package and as pointers in NativeRun, so both
// start from identical floats.
struct Tracks {
  std::vector<float> idle = Translations(0), wave = Translations(1);
  std::vector<float> rotations = Repeat({0, 0, 0, 1}, kFrames* kBones);
  std::vector<float> scales = Repeat({1, 1, 1}, kFrames* kBones);
  std::vector<float> weights = Weights();
};

// The script's sequence made from C++: one vector of memory floats and weights per step.
std::vector<std::vector<float>> NativeRun(const Tracks& t) {
  const unsigned int tree = CreateBone(kSkeleton);
  // CreateBoneMap hands out a text that has to go back through DeleteBoneMap. The copy in map is
  // taken first because later calls still need it.
  char* mapText = nullptr;
  CreateBoneMap(tree, &mapText);
  const std::string map = mapText;
  DeleteBoneMap(&mapText);
  const unsigned int shapes = CreateBlendShape(kWeights);
  const unsigned int controller = CreateAnimatorController();
  const unsigned int bones = CreateBoneAnimPair(controller, tree, map.c_str());
  const unsigned int shapePair = CreateBlendShapeAnimPair(controller, shapes);
  CreateLayer(controller, "base", 1.0f, 0);
  AddLayerOrderAnimatorController(controller, "base");
  CreateParam(controller, 3, "go", 0.0f);
  // The two states differ only in name and translations, so any change of direction in the result
  // comes from the switch between them.
  for (const auto& [name, translations] : {std::pair{"idle", &t.idle}, std::pair{"wave", &t.wave}}) {
    EXPECT_NE(
        CreateState(controller, "base", name, kFrames, kFps, 1, 1, bones, map.c_str(), kBones, translations->data(),
                    int(translations->size()), t.rotations.data(), int(t.rotations.size()), t.scales.data(),
                    int(t.scales.size()), shapePair, 0, kWeights - 1, t.weights.data(), int(t.weights.size())),
        0u);
  }
  EXPECT_NE(CreateTransition(controller, "base", "idle", "wave", 0, 0.0f, 1, 0.1f, 0.0f, 0, 0, 0), 0u);
  EXPECT_NE(CreateCondition(controller, "base", "idle", "wave", "go", 6, 0.0f), 0u);
  // The call below points this at the memory's own vector, so each step can read the copied
  // matrices without another call.
  std::vector<float>* memory = nullptr;
  const unsigned int memoryUid = CreateBoneAnimationMemoryVectorFloat(map.c_str(), &memory);
  std::vector<std::vector<float>> steps;
  // Each stage works on the result of the one before: the clips are advanced, the layers mixed
  // into the bones, global matrices built from local ones, deltas from the globals, and only then
  // are the deltas copied out. Another order would record matrices of the previous step.
  auto step = [&](double seconds) {
    UpdateAnimatorController(controller, seconds);
    MixLayerAnimatorController(controller);
    BoneLocalToGlobal(tree);
    BoneGlobalToDelta(tree);
    CopyBoneToMemoryDeltaMat12(tree, memoryUid);
    // A copy is needed because the next step writes into the same memory. The weights are appended
    // after the matrices.
    std::vector<float> out = *memory;
    std::vector<float> w(kWeights);
    CopyBlendShapeToMemory(shapes, w.data(), kWeights);
    out.insert(out.end(), w.begin(), w.end());
    steps.push_back(out);
  };
  for (double s : kTimes) step(s);
  // The trigger is set between the two time lists, at the same point where the scripted run calls
  // item.Fire().
  EXPECT_EQ(SetParamValue(controller, "go", 1.0f), 1);
  for (double s : kLater) step(s);
  return steps;
}

class AnimatorItemScriptTest : public kelo::test::AnimatorScriptTest {};

TEST_F(AnimatorItemScriptTest, TheScriptsAnimatorGivesTheNumbersOfTheSameNativeCalls) {
  const Tracks t;
  UsePackage({{"anim.json", FixtureText("anim.json")},
              {"t.bin", RawBytes(t.idle)},
              {"t2.bin", RawBytes(t.wave)},
              {"r.bin", RawBytes(t.rotations)},
              {"s.bin", RawBytes(t.scales)},
              {"e.bin", RawBytes(t.weights)}});
  Eval("var item = " + FixtureText("script.js") + ";");
  ASSERT_EQ(Number("item.Build()"), 1.0);
  std::vector<std::vector<float>> scripted;
  // to_string writes six decimals, which is enough for these times: 0.15 becomes 0.150000 and
  // parses back to the same double.
  auto step = [&](double s) { scripted.push_back(Eval("item.Step(" + std::to_string(s) + ")").asVector<float>()); };
  for (double s : kTimes) step(s);
  ASSERT_EQ(Number("item.Fire()"), 1.0);
  for (double s : kLater) step(s);

  const std::vector<std::vector<float>> native = NativeRun(t);
  ASSERT_EQ(scripted.size(), native.size());
  // The vectors are compared exactly, without a tolerance, since both runs are meant to do the
  // same arithmetic on the same input.
  for (size_t i = 0; i < native.size(); ++i) EXPECT_EQ(scripted[i], native[i]) << "step " << i;

  // The run really plays: bone 1 moves along x in "idle" and along y once "wave" has taken over.
  const size_t x1 = 12 + 3, y1 = 12 + 7;
  // 2 * 12 matrix floats and 3 weights make 27, with the first weight at index 24.
  ASSERT_EQ(native.front().size(), size_t(kBones * 12 + kWeights));
  EXPECT_GT(native[1][x1], 0.0f);
  EXPECT_EQ(native[1][y1], 0.0f);
  // By the last step the blend has to be complete: x must be exactly 0, so no remainder of "idle"
  // is allowed.
  EXPECT_GT(native.back()[y1], 0.0f);
  EXPECT_EQ(native.back()[x1], 0.0f);
  EXPECT_GT(native.back()[kBones * 12], 0.0f);
}

TEST_F(AnimatorItemScriptTest, GatedVectorsAreNotReadWhenTheirPairIsZero) {
  UsePackage({{"t.bin", RawBytes(std::vector<float>(24, 1.0f))}});
  Eval(
      "var c = Vantelisk.CreateAnimatorController(); Vantelisk.CreateLayer(c, 'base', 1, 0);"
      "var v = Vantelisk.LoadFloatArrayFrom('t.bin');");
  // Capture starts after the setup calls, so the expected line must come from the state calls
  // below.
  kelo::test::LogCapture log;
  // Both pairs 0: whatever stands at the vector positions is ignored.
  EXPECT_EQ(Number("Vantelisk.CreateState(c, 'base', 's', 4, 30, 1, 0, 0, '', 2, {}, 7, 'x', 0, 0, 2, [1])"), 0.0);
  EXPECT_TRUE(log.Has("can not find bspair or bonespair, stop add state")) << log.text();
  EXPECT_EQ(Number("Vantelisk.CreateState_Compatible(c, 'base', 's', 4, 30, 1, 0, 0, '', 2, {}, 0, 3, '{}')"), 0.0);
  EXPECT_EQ(Number("Vantelisk.CreateState_Camera(c, 'base', 's', 4, 30, 1, 0, 0, v, v, v, v)"), 0.0);
  EXPECT_EQ(Number("Vantelisk.CreateState_Camera_Compatible(c, 'base', 's', 4, 30, 1, 0, 0, v, v)"), 0.0);

  // A pair set, but something other than a loader's vector where clip data belongs: refused.
  Eval("var bs = Vantelisk.CreateBlendShape(2); var pair = Vantelisk.CreateBlendShapeAnimPair(c, bs);");
  // The array has the right size, 4 frames * 2 weights = 8 floats, so it is refused for its type
  // and not for its length.
  EXPECT_EQ(Number("Vantelisk.CreateState(c, 'base', 'w', 4, 30, 1, 0, 0, '', 0, 0, 0, 0, pair, 0, 1,"
                   " new Float32Array(8))"),
            0.0);
  // The same call with a loader's vector succeeds. It holds 24 floats where 8 are needed, so a
  // longer track is accepted.
  EXPECT_GT(Number("Vantelisk.CreateState(c, 'base', 'w', 4, 30, 1, 0, 0, '', 0, 0, 0, 0, pair, 0, 1, v)"), 0.0);
}

TEST_F(AnimatorItemScriptTest, StateMachineResultsReachTheScriptAsNumbers) {
  Eval("var c = Vantelisk.CreateAnimatorController(); Vantelisk.CreateLayer(c, 'base', 1, 0);");
  // An unsupported parameter type gives 0 instead of a handle, while type 0 on the next line is
  // accepted.
  EXPECT_EQ(Number("Vantelisk.CreateParam(c, 4, 'p', 1)"), 0.0);
  EXPECT_GT(Number("Vantelisk.CreateParam(c, 0, 'f', 0.5)"), 0.0);
  // A boolean is accepted as the value, since true converts to 1 for a float argument.
  EXPECT_EQ(Number("Vantelisk.SetParamValue(c, 'f', true)"), 1.0);
  EXPECT_EQ(Number("Vantelisk.SetParamValue(c, 'missing', 1)"), 0.0);
  // With no such transition the progress is -1, whereas a missing state reports 0. A script can
  // therefore recognise only the first case from the number.
  EXPECT_EQ(Number("Vantelisk.GetTransitionProgress(c, 'base', 'idle')"), -1.0);
  EXPECT_EQ(Number("Vantelisk.GetStateProgress(c, 'base', 'idle')"), 0.0);
  EXPECT_EQ(Number("Vantelisk.DeleteParam(c, 'f')"), 1.0);
  // Surplus arguments are ignored. The reset also removes the controller, which is why deleting it
  // at the end returns 0.
  EXPECT_EQ(Number("Vantelisk.ResetAnimatorSystem(1, 2, 3)"), 1.0);
  EXPECT_EQ(Number("Vantelisk.ResetAnimatorSystem()"), 1.0);
  EXPECT_EQ(Number("Vantelisk.DeleteAnimatorController(c)"), 0.0);
}

}  // namespace
