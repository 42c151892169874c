/*
 * Checks the controller's clock, its limits on speed and weight, its refusal of duplicates, the
 * mixing of layers into bones and the dump of its members. The mixing tests share a three-bone
 * fixture whose layers hold a fixed pose, so no time has to pass: a test sets weights, order or
 * masks, calls MixLayer and reads the local matrices back from the tree. Each layer has its own x
 * and each bone its own y, so a translation tells which layer and which bone it came from.
 */
#include "animator/state_machine/animator_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "animator/animation/node_trees.h"
#include "animator/animation_math/frame_kind.h"
#include "tests/core/log_capture.h"

namespace {

using animator::AnimatorController;
using animator::Layer;
using animator::LayerType;

TEST(AnimatorControllerTime, UpdatesPauseAndReset) {
  AnimatorController c;
  // The first update just sets the time origin. Starting at 10.0 therefore gives no step of ten
  // seconds.
  c.Update(10.0);
  EXPECT_EQ(c.start_time, 10.0);
  EXPECT_EQ(c.anim_time, 0.0);
  EXPECT_EQ(c.delta_time, 0.0);
  c.Update(10.5);
  EXPECT_DOUBLE_EQ(c.delta_time, 0.5);
  EXPECT_DOUBLE_EQ(c.anim_time, 0.5);
  c.Pause();
  // The first update after a pause takes a new origin, so the 9.5 s since the last one are not
  // played and anim_time starts again from 0.
  c.Update(20.0);
  EXPECT_EQ(c.start_time, 20.0);
  EXPECT_EQ(c.anim_time, 0.0);
  EXPECT_EQ(c.delta_time, 0.0);
  c.Update(20.5);
  EXPECT_DOUBLE_EQ(c.anim_time, 0.5);
  EXPECT_DOUBLE_EQ(c.delta_time, 0.5);
  c.Reset();
  // The mark stays set after a reset, with the stored times back at 0.
  EXPECT_TRUE(c.pausemark);
  EXPECT_EQ(c.current_time, 0.0);
  EXPECT_EQ(c.last_anim_time, 0.0);
}

TEST(AnimatorControllerTime, SpeedsAndWeightsAreBounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AnimatorController c;
  Layer layer("l", LayerType::StateMachine);
  // Columns are the value passed in, the speed expected and the weight expected. Negative values
  // and NaN become 0 for both. 1.5 shows the difference: speed keeps it, weight is capped at 1.
  const struct {
    float in, speed, weight;
  } cases[] = {{-2.0f, 0.0f, 0.0f}, {nan, 0.0f, 0.0f}, {1.5f, 1.5f, 1.0f}, {0.25f, 0.25f, 0.25f}, {-0.2f, 0.0f, 0.0f}};
  for (auto const& k : cases) {
    c.SetSpeed(k.in);
    layer.SetSpeed(k.in);
    layer.SetWeight(k.in);
    EXPECT_EQ(c.GetSpeed(), k.speed) << k.in;
    EXPECT_EQ(layer.GetSpeed(), k.speed) << k.in;
    EXPECT_EQ(layer.GetWeight(), k.weight) << k.in;
  }
}

TEST(AnimatorControllerInsert, SameNamesAndPairsAreRefused) {
  kelo::test::LogCapture log;
  AnimatorController c;
  EXPECT_NE(c.AddLayer(std::make_shared<Layer>("a", LayerType::External)), 0u);
  // The type differs, so the name alone decides. A uid of 0 is the sign of refusal.
  EXPECT_EQ(c.AddLayer(std::make_shared<Layer>("a", LayerType::StateMachine)), 0u);
  EXPECT_TRUE(log.Has("DO NOT ADD SAME NAME LAYER!!!"));
  EXPECT_NE(c.AddParam(std::make_shared<animator::ParamFloat>("p", 1.0f)), 0u);
  EXPECT_EQ(c.AddParam(std::make_shared<animator::ParamInt>("p", 1)), 0u);
  EXPECT_TRUE(log.Has("DO NOT ADD SAME NAME PARAM!!!"));
  auto weights = std::make_shared<animator::BlendShape>(1);
  auto pair = std::make_shared<animator::PairBlendShape>(weights);
  EXPECT_EQ(c.AddPair(pair), pair->uid);
  // Pairs have no name to compare here; offering the same object twice is refused by its uid.
  EXPECT_EQ(c.AddPair(pair), 0u);
  EXPECT_TRUE(log.Has("pair uid: " + std::to_string(pair->uid) + " is already exist,AddPair failed"));
  // Emptied so that the next check can show that removing an unknown pair returns false without
  // logging.
  log.Clear();
  EXPECT_FALSE(c.RemovePairByUID(pair->uid + 1000));
  EXPECT_EQ(log.text(), "");
  EXPECT_TRUE(c.RemoveParamByName("p"));
  EXPECT_TRUE(c.GetParamByName("p").expired());
}

// Three bones b0-b1-b2 at rest (0, 1, 0), one pair, and layers whose clips hold a translation
// of (10 + layer, bone, 0) for each bone.
struct ThreeBones {
  ThreeBones() {
    std::string text = R"({"b0":{"parentname":"","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
                       R"("b1":{"parentname":"b0","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
                       R"("b2":{"parentname":"b1","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";
    tree = std::make_shared<animator::NodeTrees>(text.c_str());
    pair = std::make_shared<animator::PairNodeTrees>(tree);
    // Gives the pair its bone order: entry b of a track's values belongs to bone "b" + b, which
    // AddLayer relies on.
    pair->MakeIndexNameMap(std::vector<std::string>{"b0", "b1", "b2"});
    c.AddPair(pair);
  }
  std::shared_ptr<Layer> AddLayer(std::string name, float x) {
    auto layer = std::make_shared<Layer>(name, LayerType::External);
    EXPECT_TRUE(layer->animation->AddFramesData(pair.get()));
    // A reference into the layer's current frame, so the values written below are what MixLayer
    // reads. The track is found through the pair's index for translations; rotation and scale have
    // their own.
    auto& values = animator::AsFrame<glm::vec3>(layer->animation->frameunits.at(pair->index_translate)->currentFrame.get())->values;
    for (size_t b = 0; b < values.size(); ++b) values[b] = glm::vec3(x, float(b), 0);
    for (auto& r : animator::AsFrame<glm::quat>(layer->animation->frameunits.at(pair->index_rotate)->currentFrame.get())->values)
      r = glm::quat(1, 0, 0, 0);
    for (auto& s : animator::AsFrame<glm::vec3>(layer->animation->frameunits.at(pair->index_scale)->currentFrame.get())->values)
      s = glm::vec3(1);
    // At full weight a layer replaces what was mixed before it, so a test sees pure poses unless
    // it lowers the weight itself.
    layer->SetWeight(1.0f);
    EXPECT_NE(c.AddLayer(layer), 0u);
    return layer;
  }
  glm::vec3 Local(int i) { return glm::vec3(tree->GetLocalMat_ByName("b" + std::to_string(i))[3]); }
  std::shared_ptr<animator::NodeTrees> tree;
  std::shared_ptr<animator::PairNodeTrees> pair;
  AnimatorController c;
};

TEST(AnimatorControllerMix, LayerOrderDecidesWhatIsMixedLast) {
  ThreeBones f;
  auto a = f.AddLayer("A", 10);
  auto b = f.AddLayer("B", 20);
  auto c = f.AddLayer("C", 30);
  EXPECT_EQ(f.c.GetLayerOrder(), (std::vector<uint32_t>{a->uid, b->uid, c->uid}));
  // The second B is dropped. X has no layer: it stays in the list of names but contributes no uid
  // to the order.
  f.c.SetLayerOrderName({"B", "A", "B", "X"});
  EXPECT_EQ(f.c.GetLayerOrderName(), (std::vector<std::string>{"B", "A", "X"}));
  EXPECT_EQ(f.c.GetLayerOrder(), (std::vector<uint32_t>{b->uid, a->uid}));
  // B, then A at weight 1: A's pose, and C never.
  f.c.MixLayer();
  // A comes last at full weight and hides B. C is not listed, so its x of 30 does not appear.
  EXPECT_EQ(f.Local(1), glm::vec3(10, 1, 0));
  a->SetWeight(0.5f);
  f.c.MixLayer();  // B onto A's pose gives B's, then half way to A
  // B gives (20, 2, 0), and half way from there to A's (10, 2, 0) is (15, 2, 0).
  EXPECT_NEAR(glm::length(f.Local(2) - glm::vec3(15, 2, 0)), 0.0f, 1e-5f);
  // An empty list brings back the order of adding, so C is mixed last and its 30 wins.
  f.c.SetLayerOrderName({});
  EXPECT_EQ(f.c.GetLayerOrder(), (std::vector<uint32_t>{a->uid, b->uid, c->uid}));
  f.c.MixLayer();
  EXPECT_EQ(f.Local(0), glm::vec3(30, 0, 0));

  // A listed name whose layer goes drops out; a new layer of that name takes its place again.
  f.c.SetLayerOrderName({"B", "A"});
  EXPECT_TRUE(f.c.RemoveLayerByName("B"));
  EXPECT_EQ(f.c.GetLayerOrder(), (std::vector<uint32_t>{a->uid}));
  auto b2 = f.AddLayer("B", 40);
  EXPECT_EQ(f.c.GetLayerOrder(), (std::vector<uint32_t>{b2->uid, a->uid}));
  // The origin list keeps the order of adding, so the new B stands at its end even though the
  // named order puts it first.
  EXPECT_EQ(f.c.layerOrderOrigin, (std::vector<uint32_t>{a->uid, c->uid, b2->uid}));
}

TEST(AnimatorControllerMix, MaskedBoneIsLeftAlone) {
  ThreeBones f;
  auto layer = f.AddLayer("L", 7);
  // A 1 in the mask blocks its bone. All three tracks are masked, so bone 1 keeps its whole rest
  // pose and not just its translation.
  for (uint32_t index : {f.pair->index_translate, f.pair->index_rotate, f.pair->index_scale})
    layer->SetMask(index, animator::Mask{{0, 1, 0}, 1});
  f.c.MixLayer();
  EXPECT_EQ(f.Local(0), glm::vec3(7, 0, 0));
  // The layer would have given (7, 1, 0), so the x of 0 is what proves the bone was skipped.
  EXPECT_EQ(f.Local(1), glm::vec3(0, 1, 0));
  EXPECT_EQ(f.Local(2), glm::vec3(7, 2, 0));

  // A cleared mask keeps its length and lets every bone through.
  layer->ResetMaskAll();
  EXPECT_EQ(layer->GetMasks().at(f.pair->index_translate).mask, (std::vector<int32_t>{0, 0, 0}));
  f.c.MixLayer();
  EXPECT_EQ(f.Local(1), glm::vec3(7, 1, 0));

  // Weight 0 with Override changes nothing; removing the pair takes its tracks out of the layer.
  layer->SetWeight(0.0f);
  // Fresh values that differ from the pose already in the tree; without them, a layer wrongly
  // mixed at weight 0 would leave the same numbers and go unnoticed.
  for (auto& t : animator::AsFrame<glm::vec3>(layer->animation->frameunits.at(f.pair->index_translate)->currentFrame.get())->values)
    t = glm::vec3(99);
  f.c.MixLayer();
  EXPECT_EQ(f.Local(1), glm::vec3(7, 1, 0));
  EXPECT_TRUE(f.c.RemovePairByUID(f.pair->uid));
  EXPECT_EQ(layer->animation->frameunits.count(f.pair->index_translate), 0u);
}

TEST(AnimatorControllerDump, ListsItsMembersInOrder) {
  ThreeBones f;
  auto layer = f.AddLayer("L", 1);
  f.c.AddParam(std::make_shared<animator::ParamBool>("on", true));
  rapidjson::Document document;
  auto value = f.c.PrintSelf(document, animator::DetailLevel::Low);
  std::vector<std::string> keys;
  for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) keys.emplace_back(it->name.GetString());
  // Stops the test on a mismatch, because the keys are indexed up to 13 below. The count holds for
  // exactly one param, one layer and one pair.
  ASSERT_EQ(keys.size(), 14u);
  EXPECT_EQ(keys[0], "Base");
  EXPECT_EQ(keys[7], "delta_time");
  // rfind from position 0 tests for a prefix, so the part after the bracket is left open.
  EXPECT_EQ(keys[8].rfind("params[", 0), 0u);
  EXPECT_EQ(keys[9], "layerOrderOrigin");
  EXPECT_EQ(keys[12], "layers[" + std::to_string(layer->uid) + "]");
  EXPECT_EQ(keys[13], "pairs[" + std::to_string(f.pair->uid) + "]");
  EXPECT_STREQ(value[keys[12].c_str()]["animatorController uid"].GetString(), std::to_string(f.c.uid).c_str());
  EXPECT_STREQ(value[keys[12].c_str()]["type"].GetString(), "External");
  // An external layer has no animation_tmp, yet the member is still listed, as a string.
  EXPECT_TRUE(value[keys[12].c_str()]["animation_tmp"].IsString());
  auto json = f.c.PrintSelf(animator::DetailLevel::Low);
  EXPECT_EQ(json["layers[" + std::to_string(layer->uid) + "]"]["name"], "L");
}

}  // namespace
