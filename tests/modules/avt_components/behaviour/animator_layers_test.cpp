// The animator's layers: names, the mixing order the library follows, replacement and removal
// with what they own, external layers, the id search, weights and the per-type fades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using test::HashOf;
using test::kRootSpineHead;
using test::LocalTranslation;
using test::Vec3;
using T = ANIMATION_LAYER_TYPE;
using B = Constants::BlendingType;

// Each test drives one animator through its layer calls and checks the outcome twice: in the
// component's own layer objects, and in the animation library through return codes, captured log
// text or bone positions. The constructor first merges a three-bone skeleton, so the tree has
// bones to mix onto. Add then creates layers, states are attached where a pose matters, and Mix
// plays them onto the tree, from which LocalTranslation reads the result. Spine rests at height 1,
// so other heights tell which layer won. Layers are found by type and id, or by type and the
// animation handle kept in their clips.
class Layers : public ::testing::Test {
 protected:
  // Both members are initialised before this body runs. ASSERT macros return from their function
  // and can't be used in a constructor, so a failed merge is only recorded and the test still
  // runs.
  Layers() { EXPECT_TRUE(animator.MergeBoneToSkeletonTree(hash, kRootSpineHead, 75)); }

  // A zero h also empties the skeleton text, which gives a layer without a bone pair. The blending
  // is fixed to Override; tests that need Additive call AddAnimationLayer themselves.
  std::shared_ptr<AnimationLayer> Add(T type, int32_t id, uint64_t h, float weight = 1.0f, bool external = false,
                                      const std::vector<int>& mask = {}) {
    return animator.AddAnimationLayer(type, id, h ? kRootSpineHead : "", h, mask, weight, B::Override, external);
  }
  // Steps the controller into its layers' first states and mixes them onto the tree.
  void Mix() {
    UpdateAnimatorController(animator.m_animator_uid, 0.0);
    UpdateAnimatorController(animator.m_animator_uid, 1.0);
    // The reset must come between the update and the mix: a bone that no weighted layer writes
    // then shows its rest place and not the result of an earlier Mix.
    animator.ResetSkeletonTreeToLocalOrigin();
    MixLayerAnimatorController(animator.m_animator_uid);
  }
  // The last mixing order the component gave the library.
  static std::vector<std::string> LastOrder(const std::string& log) {
    std::vector<std::string> names;
    const std::string clear = "ResetAnimationLayerOrder: ClearLayerOrderAnimatorController";
    const std::string add = "AddLayerOrderAnimatorController layer_name = ";
    // The search starts at the last clear, so orders logged by earlier additions are skipped. With
    // no clear in the log, rfind gives npos, find fails at once and the list stays empty.
    for (size_t at = log.rfind(clear); (at = log.find(add, at)) != std::string::npos;) {
      at += add.size();
      names.push_back(log.substr(at, log.find('\n', at) - at));
    }
    return names;
  }

  AnimatorComponent animator;
  const uint64_t hash = HashOf(kRootSpineHead);
};

TEST_F(Layers, NamesAreTypeAndId) {
  const struct {
    T type;
    int32_t id;
    const char* name;
  } cases[] = {{T::Normal, 0, "Normal_0"},
               {T::Normal, -1, "Normal_-1"},
               {T::HumanProcessor, 0, "HumanProcessor_0"},
               {T::GestureLeft, 12, "GestureLeft_12"},
               {T::HeadRotation, 3, "HeadRotation_3"}};
  for (const auto& c : cases) {
    // Hash 0 is enough here, since the name and the library's layer don't depend on a bone pair.
    const auto layer = Add(c.type, c.id, 0);
    ASSERT_TRUE(layer) << c.name;
    EXPECT_EQ(layer->name, c.name);
    EXPECT_EQ(layer->id, c.id);
    EXPECT_NE(layer->uid, 0u);
    EXPECT_EQ(animator.QueryAnimationLayer(c.type, c.id), layer);
    EXPECT_EQ(SetLayerWeight(animator.m_animator_uid, c.name, 0.5f), 1) << "the library knows it by this name";
  }
}

TEST_F(Layers, TheLibraryMixesInTypeOrderHighestIdFirst) {
  // The capture has to start before the layers are added, because adding them is what writes the
  // order to the log.
  kelo::test::LogCapture log;
  const auto low = Add(T::Normal, 0, hash);
  const auto high = Add(T::Normal, 2, hash);
  const auto head = Add(T::HeadRotation, 1, hash);
  ASSERT_TRUE(low && high && head);
  // Added as Normal 0, Normal 2, HeadRotation 1, the layers come out by type first and then by
  // falling id, so the order of the calls doesn't matter.
  EXPECT_EQ(LastOrder(log.text()), (std::vector<std::string>{"Normal_2", "Normal_0", "HeadRotation_1"}));

  // Both Normal layers override Spine at full weight: the one mixed last, the lowest id, shows.
  ASSERT_NE(test::AddPoseState(animator, *high, "two", {{{0, 0, 0}, {0, 20, 0}, {0, 1, 0}}}), 0u);
  ASSERT_NE(test::AddPoseState(animator, *low, "zero", {{{0, 0, 0}, {0, 10, 0}, {0, 1, 0}}}), 0u);
  // At weight 0 the head layer drops out, which leaves the result to the two Normal layers.
  animator.SetAnimationLayerWeight(T::HeadRotation, 1, 0.0f);
  Mix();
  EXPECT_EQ(LocalTranslation(animator, "Spine"), (Vec3{0, 10, 0}));

  // Weighted out by the animation it holds, the lower layer lets the other show.
  low->clips[7] = {"param_7", "zero"};
  // The argument order picks the overload: a handle before the type addresses the layers whose
  // clips hold that handle. Only low holds 7, so high keeps weight 1 and its 20 shows.
  EXPECT_TRUE(animator.SetAnimationLayerWeight(7, T::Normal, 0.0f));
  Mix();
  EXPECT_EQ(LocalTranslation(animator, "Spine"), (Vec3{0, 20, 0}));
  // With both Normal layers at 0 nothing writes Spine, and the 1 expected below is the rest place
  // set by the reset in Mix.
  EXPECT_TRUE(animator.SetAllAnimationLayerWeight(T::Normal, 0.0f));
  Mix();
  EXPECT_EQ(LocalTranslation(animator, "Spine"), (Vec3{0, 1, 0}));
}

TEST_F(Layers, ReplacingALayerDeletesWhatTheFirstOwned) {
  const auto first = Add(T::Normal, 0, hash);
  ASSERT_TRUE(first);
  ASSERT_NE(test::AddPoseState(animator, *first, "state_5", {{{0, 0, 0}, {0, 2, 0}, {0, 1, 0}}}), 0u);
  ASSERT_NE(CreateParam(animator.m_animator_uid, 3, "param_5", 0.0f), 0u);
  // CreateParam names only the controller, so this entry is what ties the parameter and the state
  // to the layer and lets its deletion find them.
  first->clips[5] = {"param_5", "state_5"};

  kelo::test::LogCapture log;
  const auto second = Add(T::Normal, 0, hash);
  ASSERT_TRUE(second);
  // The test still holds the first layer, so its address can't be reused and the comparison really
  // tells two objects apart.
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->clips.empty());
  const std::string text = log.text();
  const size_t deleted = text.find("RemoveAnimationLayer: delete layer, id = 0, name = Normal_0");
  const size_t created = text.find("AddAnimationLayer: create a new layer, uid = ");
  ASSERT_NE(deleted, std::string::npos) << text;
  ASSERT_NE(created, std::string::npos) << text;
  // Both layers go by Normal_0 in the library, so the old one has to be gone before the new one is
  // created under that name.
  EXPECT_LT(deleted, created);
  // A failed lookup here would mean that the replacement tried to delete something already gone or
  // never made.
  EXPECT_FALSE(text.find(") can not find") != std::string::npos) << text;

  // The parameter, the state and the bone pair went with the first layer.
  kelo::test::LogCapture after;
  EXPECT_EQ(SetParamValue(animator.m_animator_uid, "param_5", 1.0f), 0);
  // A progress of 0 could also come from a state that exists but hasn't advanced, so the log is
  // checked as well.
  EXPECT_EQ(GetStateProgress(animator.m_animator_uid, "Normal_0", "state_5"), 0.0f);
  EXPECT_TRUE(after.Has(") can not find")) << after.text();
  // The copy has the live layer's name and the old pair, so the pair alone can make the next call
  // fail. The same call with the new pair then succeeds, which rules out the other arguments.
  AnimationLayer oldPair = *second;
  oldPair.pairUid = first->pairUid;
  EXPECT_EQ(test::AddPoseState(animator, oldPair, "probe", {{{0, 0, 0}, {0, 2, 0}, {0, 1, 0}}}), 0u);
  EXPECT_NE(test::AddPoseState(animator, *second, "probe", {{{0, 0, 0}, {0, 2, 0}, {0, 1, 0}}}), 0u);

  EXPECT_TRUE(animator.RemoveAnimationLayer(T::Normal, 0));
  EXPECT_FALSE(animator.RemoveAnimationLayer(T::Normal, 0));
  EXPECT_FALSE(animator.ExistAnimationLayer(T::Normal));
  EXPECT_EQ(SetLayerWeight(animator.m_animator_uid, "Normal_0", 1.0f), 0);
}

TEST_F(Layers, PairsAndExternalLayers) {
  // A state-machine layer without a skeleton has no pair (and takes no mask).
  for (const auto& layer : {animator.AddAnimationLayer(T::Normal, 0, "", hash, {1, 0, 1}, 1.0f, B::Override, false),
                            animator.AddAnimationLayer(T::Normal, 1, kRootSpineHead, 0, {1, 0, 1}, 1.0f, B::Additive,
                                                       false)}) {
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->pairUid, 0u);
    EXPECT_FALSE(layer->isExternal);
  }
  // This layer also serves the end of the test, as one that exists but isn't external.
  const auto withPair = Add(T::GestureLeft, 0, hash, 0.0f, false, {1, 1, 0});
  ASSERT_TRUE(withPair);
  EXPECT_NE(withPair->pairUid, 0u);
  EXPECT_EQ(withPair->hashCode, hash);

  // An external layer needs a skeleton, and leaves nothing behind without one.
  for (const auto& [text, h] : {std::pair<std::string, uint64_t>{"", hash}, {kRootSpineHead, 0}}) {
    kelo::test::LogCapture log;
    EXPECT_FALSE(animator.AddAnimationLayer(T::HumanProcessor, 0, text, h, {}, 1.0f, B::Additive, true));
    EXPECT_TRUE(log.Has("AddAnimationLayer: create new layer failed, id = 0, name = HumanProcessor_0")) << log.text();
    EXPECT_FALSE(animator.ExistAnimationLayer(T::HumanProcessor));
    // A result of 0 shows that the library has no layer of that name either, so the failed
    // creation was undone on both sides.
    EXPECT_EQ(SetLayerWeight(animator.m_animator_uid, "HumanProcessor_0", 1.0f), 0);
  }
  const auto body = Add(T::HumanProcessor, 0, hash, 1.0f, true);
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->isExternal);
  EXPECT_NE(body->pairUid, 0u);

  // Fed one frame of three bone matrices after one skipped matrix; the body pose shows at full
  // weight only once the weight is raised (it starts at 0 whatever was asked).
  std::vector<float> pose(16 * 4, 0.0f);
  // Steps of 5 hit the diagonal, elements 0, 5, 10 and 15, which makes each matrix an identity.
  for (int m = 0; m < 4; ++m)
    for (int d = 0; d < 4; ++d) pose[m * 16 + d * 5] = 1.0f;
  pose[16 * 2 + 13] = 4.0f;  // Spine (matrix 2, after the skipped one) 4 up
  // The last argument is an offset in floats: skipping 16 of the 64 leaves 48, three matrices for
  // three bones.
  EXPECT_TRUE(animator.UpdateAnimationLayerBone(T::HumanProcessor, 0, pose, 16));
  Mix();
  // Weight 1 was asked for when the layer was added, yet Spine still shows its rest height.
  EXPECT_EQ(LocalTranslation(animator, "Spine"), (Vec3{0, 1, 0}));
  EXPECT_TRUE(animator.SetAllAnimationLayerWeight(T::HumanProcessor, 1.0f));
  Mix();
  EXPECT_EQ(LocalTranslation(animator, "Spine"), (Vec3{0, 4, 0}));

  // The library's refusal of a wrong length is the answer; a state-machine layer takes no feed.
  kelo::test::LogCapture log;
  // With offset 0 all 64 floats are passed on, which doesn't fit three bones.
  EXPECT_FALSE(animator.UpdateAnimationLayerBone(T::HumanProcessor, 0, pose, 0));
  EXPECT_FALSE(animator.UpdateAnimationLayerBone(T::GestureLeft, 0, pose, 16));
  // No external layer with id 1 was added, so there is nothing to feed.
  EXPECT_FALSE(animator.UpdateAnimationLayerBone(T::HumanProcessor, 1, pose, 16));
}

TEST_F(Layers, IdSearchStopsAtTheFirstFreeId) {
  const uint64_t a = hash, b = HashOf(test::Chain(2, "Tail"));
  ASSERT_TRUE(Add(T::Normal, 0, a));
  ASSERT_TRUE(animator.AddAnimationLayer(T::Normal, 1, test::Chain(2, "Tail"), b, {}, 1.0f, B::Override, false));
  // The search climbs from start and stops at a layer with the wanted hash or at a free id. From
  // 0, b passes id 0 and matches at 1, while 42 passes both and gets 2. From 1, a also gets 2, as
  // the search doesn't go back to id 0. Starts 5 and -3 are free and come back unchanged.
  const struct {
    int32_t start;
    uint64_t hash;
    int32_t id;
  } cases[] = {{0, a, 0}, {0, b, 1}, {0, 42, 2}, {1, a, 2}, {5, a, 5}, {-3, a, -3}};
  for (const auto& c : cases)
    EXPECT_EQ(animator.QueryAnimationLayerID(T::Normal, c.start, c.hash), c.id) << c.start << " " << c.hash;
  EXPECT_EQ(animator.QueryAnimationLayerID(T::GestureLeft, 0, a), 0);
}

TEST_F(Layers, WeightsNeedSomethingToWeigh) {
  kelo::test::LogCapture log;
  EXPECT_FALSE(animator.SetAllAnimationLayerWeight(T::GestureRight, 1.0f));
  EXPECT_FALSE(animator.SetAnimationLayerWeight(T::GestureRight, 0, 1.0f));
  EXPECT_FALSE(animator.SetAnimationLayerWeight(9, T::GestureRight, 1.0f));
  EXPECT_TRUE(log.Has("SetAnimationLayerWeight: find no animation for handle = 9")) << log.text();

  const auto left = Add(T::GestureLeft, 0, hash, 0.0f);
  const auto other = Add(T::GestureLeft, 1, hash, 0.0f);
  left->clips[4] = {"p", "s"};
  other->clips[4] = {"p2", "s2"};
  // One handle may sit in several layers of a type. They come back highest id first, as in the
  // mixing order.
  EXPECT_EQ(animator.QueryAnimationLayer(4, T::GestureLeft), (std::vector<std::shared_ptr<AnimationLayer>>{other, left}));
  EXPECT_TRUE(animator.QueryAnimationLayer(4, T::GestureRight).empty());
  EXPECT_TRUE(animator.QueryAnimationLayer(5, T::GestureLeft).empty());
}

TEST_F(Layers, FadesAndPerTypeControls) {
  // A 0.1 s gesture fade is full after 0.1 s tracked and empty 0.1 s after tracking stops.
  EXPECT_TRUE(animator.UpdateTransitionSystemWeight(T::GestureLeft, 0.05f, true));
  // 0.05 s of a 0.1 s fade gives 0.5; the second equal step reaches 1.
  EXPECT_FLOAT_EQ(animator.GetTransitionSystemWeight(T::GestureLeft), 0.5f);
  animator.UpdateTransitionSystemWeight(T::GestureLeft, 0.05f, true);
  EXPECT_EQ(animator.GetTransitionSystemWeight(T::GestureLeft), 1.0f);
  animator.UpdateTransitionSystemWeight(T::GestureLeft, 0.1f, false);
  EXPECT_EQ(animator.GetTransitionSystemWeight(T::GestureLeft), 0.0f);

  animator.m_transition_systems[1].weightScale = 0.5f;
  animator.UpdateTransitionSystemWeight(T::HumanProcessor, 0.25f, true);
  // 0.25 s of this type's 0.5 s fade gives 0.5, which the scale of 0.5 halves.
  EXPECT_FLOAT_EQ(animator.GetTransitionSystemWeight(T::HumanProcessor), 0.25f);  // 0.5 x 0.5
  // The reset clears only the elapsed time and with it the weight; the duration and the scale are
  // settings and survive.
  animator.ResetTransitionSystem(T::HumanProcessor);
  EXPECT_EQ(animator.GetTransitionSystemWeight(T::HumanProcessor), 0.0f);
  EXPECT_EQ(animator.m_transition_systems[1].elapsedTime, 0.0f);
  EXPECT_EQ(animator.m_transition_systems[1].maxTransitionTime, 0.5f);
  EXPECT_EQ(animator.m_transition_systems[1].weightScale, 0.5f);

  EXPECT_TRUE(animator.SetAnimationLayerInternalLerp(T::HeadRotation, false));
  EXPECT_EQ(animator.m_default_params[4].internalLerp, 0.0f);
  // Slot 0 belongs to another type and shows that the switch is kept per type.
  EXPECT_EQ(animator.m_default_params[0].internalLerp, 1.0f);
  EXPECT_TRUE(animator.SetAnimationLayerInternalLerp(T::HeadRotation, true));
  EXPECT_EQ(animator.m_default_params[4].internalLerp, 1.0f);

  using H = Constants::HeadRotateAnimType;
  // Set beforehand to show that the call below writes its three directions and leaves other
  // entries alone.
  animator.m_head_rotate_anim_weights[H::ZNegative] = 0.7f;
  EXPECT_TRUE(animator.SetFaceProcessorRotationAnimationWeight({0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(animator.m_head_rotate_anim_weights,
            (std::map<H, float>{{H::XPositive, 0.1f}, {H::XNegative, 0.2f}, {H::YPositive, 0.3f}, {H::ZNegative, 0.7f}}));
}

TEST_F(Layers, TypesOutsideTheFiveAreRefused) {
  // The valid types are 0 to 4, so -1 and 5 are the nearest values on either side.
  for (const int32_t value : {-1, 5, 99}) {
    const T type = static_cast<T>(value);
    kelo::test::LogCapture log;
    EXPECT_FALSE(Add(type, 0, hash));
    EXPECT_FALSE(animator.RemoveAnimationLayer(type, 0));
    // The refusal hands back the start id, here 3, so the result alone doesn't tell it from a free
    // id.
    EXPECT_EQ(animator.QueryAnimationLayerID(type, 3, hash), 3);
    EXPECT_FALSE(animator.QueryAnimationLayer(type, 0));
    EXPECT_TRUE(animator.QueryAnimationLayer(1, type).empty());
    EXPECT_FALSE(animator.ExistAnimationLayer(type));
    EXPECT_FALSE(animator.SetAllAnimationLayerWeight(type, 1.0f));
    EXPECT_FALSE(animator.SetAnimationLayerWeight(type, 0, 1.0f));
    EXPECT_FALSE(animator.SetAnimationLayerWeight(1, type, 1.0f));
    EXPECT_FALSE(animator.UpdateAnimationLayerBone(type, 0, {}, 0));
    EXPECT_FALSE(animator.SetAnimationLayerInternalLerp(type, false));
    EXPECT_FALSE(animator.UpdateTransitionSystemWeight(type, 1.0f, true));
    EXPECT_EQ(animator.GetTransitionSystemWeight(type), 0.0f);
    animator.ResetTransitionSystem(type);
    EXPECT_TRUE(log.Has("AddAnimationLayer: invalid layer type = " + std::to_string(value))) << log.text();
  }
  // None of the refused calls may have landed in a valid type's list.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(animator.m_animation_layers[size_t(i)].empty());
}

}  // namespace
}  // namespace Controller
