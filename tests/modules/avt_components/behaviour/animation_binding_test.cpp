// Animation bundles bound to avatar instances: the clips become layer states of the instance's
// animator, uv_anim.bin from the package root reaches the scene's flip-book system, and unbinding
// takes both back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/uv_animation_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/core/scene_package.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"
#include "tests/modules/avt_components/behaviour/uv_fixtures.h"

namespace Controller {
namespace {

using kelo::test::LogCapture;
using kelo::test::ScenePackage;
using T = ANIMATION_LAYER_TYPE;

// The animation fixtures as one package, with a flip-book of two frames at its root.
std::shared_ptr<CVeraRUD::CZipFile> PackageWithUV(const std::vector<uint8_t>& uv) {
  // The whole fixture directory is loaded, so bundles keep their own folders such as body/, while
  // the flip-book set next sits beside those folders and not inside one.
  ScenePackage package = ScenePackage::FromDirectory(std::string(KELO_FIXTURES_DIR) + "/animation");
  package.Set("uv_anim.bin", std::string(uv.begin(), uv.end()));
  return package.Archive();
}

// gtest builds a new fixture object for each test, so scene, instance and animator start without
// bindings from an earlier test.
class AnimationBinding : public ::testing::Test {
 protected:
  // Runs before each test body, so the skeleton tree is already in the animator when the first
  // bundle binds. Hash and text come from the same constant and must stay a pair.
  void SetUp() override {
    Animator().MergeBoneToSkeletonTree(test::HashOf(test::kRootSpineHead), test::kRootSpineHead, 75);
  }

  AnimatorComponent& Animator() { return *instance->state->animator; }
  // Looks the layer up afresh on every call. An absent layer gives a null pointer, which the tests
  // check for, but an animator uid without a controller makes at() throw.
  std::shared_ptr<animator::Layer> Layer(const std::string& name) {
    return animator::animatorControllers().at(Animator().m_animator_uid)->GetLayerByName(name).lock();
  }
  UVAnimComponentData& UV() {
    FUVAnimationManager& uv = scene->uv_animation_manager;
    return uv.FGetData(uv.FGetInstance(instance->entity));
  }
  bool Bind(const std::shared_ptr<AnimationComponent>& bundle) {
    return instance->BindComponent(bundle, scene, nullptr);
  }
  void Unbind(const std::shared_ptr<AnimationComponent>& bundle) { instance->UnbindComponent(bundle, scene, nullptr); }

  // Declared before the instance because the instance's initializer takes it; members are also
  // destroyed in reverse, so the instance goes first.
  std::shared_ptr<SceneParams> scene = MakeGLReleasable<SceneParams>(nullptr, -1);
  std::shared_ptr<Instance> instance = std::make_shared<Instance>(scene, nullptr, -1);
};

TEST_F(AnimationBinding, ClipsAndTheRootFlipBookComeAndGoWithTheBinding) {
  // The UUID 42 comes back three times below: in the state name state_42, as the key in uv_anims
  // and as the playing handle.
  const auto body = test::Bundle("body", 42, PackageWithUV(test::UVAnimBin(10.0, 2, {{"eye", {3, 4}}})));
  ASSERT_TRUE(Bind(body));
  EXPECT_TRUE(body->IsRegistered(instance.get(), scene));
  const auto layer = Layer("Normal_0");
  ASSERT_TRUE(layer);
  EXPECT_FALSE(layer->GetStateByName("state_42").expired());
  EXPECT_FLOAT_EQ(layer->GetWeight(), 1.0f);
  // The arrays were read for this bind and let go.
  EXPECT_FALSE(body->anim_data.anim_translate || body->anim_data.anim_rotate || body->anim_data.anim_expression);
  ASSERT_EQ(UV().uv_anims.count(42), 1u);
  EXPECT_EQ(UV().uv_anims.at(42).layer_hash_code, body->bone_map.hashCode);
  // Two lookups lead to a flip-book: the bone map's hash finds the playing handle, and the handle
  // finds the entry in uv_anims. Here hash gives 42, and 42 gives the entry checked above.
  EXPECT_EQ(UV().playing_states.at(body->bone_map.hashCode).handle, 42);

  // A second bind to the same instance adds no second binding, state or flip-book.
  {
    // Opened only after the first bind, so lines which that bind logged cannot fail the two
    // absence checks.
    LogCapture log;
    ASSERT_TRUE(Bind(body));
    EXPECT_EQ(body->m_binds.size(), 1u);
    EXPECT_FALSE(log.Has("AnimationComponent::Bind Add animation_stateName"));
    EXPECT_FALSE(log.Has("AddBundleUVAnim"));
  }
  Unbind(body);
  EXPECT_TRUE(body->IsNotRegistered());
  // The local layer pointer still keeps the object alive, so null here means the name is gone from
  // the controller, not just that the object was freed.
  EXPECT_FALSE(Layer("Normal_0"));
  EXPECT_TRUE(UV().uv_anims.empty());
  // Unbinding empties uv_anims but keeps the slot under the hash, with -1 for nothing playing; had
  // the slot been erased, at() would throw.
  EXPECT_EQ(UV().playing_states.at(body->bone_map.hashCode).handle, -1);
}

TEST_F(AnimationBinding, TheCompatibleLayoutReadsItsWeightCountAndWarns) {
  // Opened before the bundle is made, so lines from both its construction and its bind are caught.
  LogCapture log;
  const auto compatible = test::Bundle("compatible", 7);
  ASSERT_TRUE(compatible->anim_data.compatible_mode);
  ASSERT_TRUE(Bind(compatible));
  EXPECT_TRUE(
      log.Has("AnimationComponent::AnimationComponent: this Animation is running as CompatibleMode, please "
              "update"));
  EXPECT_EQ(compatible->anim_data.bs_num, 52);
  EXPECT_EQ(compatible->anim_data.fps, 25);
  EXPECT_EQ(compatible->anim_data.isLoop, 1);
  // No flip-book in the package: nothing reaches the flip-book system, and unbinding says so.
  EXPECT_TRUE(UV().uv_anims.empty());
  Unbind(compatible);
  EXPECT_TRUE(log.Has("RemoveBundleUVAnim: find no item, handle = 7"));
}

TEST_F(AnimationBinding, StatesFollowTheBundleKindAndTheScenesBoneGroups) {
  // Spine is in the gesture's bone map and Nobody is not, so one test covers a name that masks and
  // a name that is ignored.
  scene->bone_group.mask["right_hand"] = {"Spine", "Nobody"};
  // Removes the group if the scene came with one, so that BuildClipStates meets a missing key.
  scene->bone_group.mask.erase("left_hand");
  const auto gesture = test::Bundle("gesture", 9);
  // Set to 1 so that the 0 checked below can only come from BuildClipStates, which clears looping
  // for a gesture.
  gesture->anim_data.isLoop = 1;
  const std::vector<AnimLayerClipState> states = gesture->BuildClipStates(scene->bone_group.mask);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].layer_type, T::GestureLeft);
  EXPECT_EQ(states[0].bone_mask, (std::vector<int>{1, 1, 1}));  // the missing group, added empty
  EXPECT_TRUE(scene->bone_group.mask.count("left_hand"));
  // A mask holds 0 for a bone named in the group and 1 for the others: Spine has index 1, hence 1,
  // 0, 1.
  EXPECT_EQ(states[1].bone_mask, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(states[1].param_name, "GestureRight_param_9");
  EXPECT_EQ(states[0].gesture_id, 3);
  EXPECT_EQ(states[1].gesture_id, 3);
  EXPECT_EQ(gesture->anim_data.isLoop, 0);

  const auto head = test::Bundle("head_rotation", 10);
  const std::vector<AnimLayerClipState> headStates = head->BuildClipStates(scene->bone_group.mask);
  ASSERT_EQ(headStates.size(), 1u);
  EXPECT_EQ(headStates[0].blending_type, Constants::BlendingType::Additive);
  EXPECT_FLOAT_EQ(headStates[0].head_rotate_angle, 40.0f);

  const auto other = test::Bundle("body", 11);
  // Overwritten after loading, since the fixture itself is a body animation. For this type
  // BuildClipStates returns an empty list.
  other->anim_type = static_cast<Constants::AnimationType>(2);
  EXPECT_TRUE(other->BuildClipStates(scene->bone_group.mask).empty());

  // A trigger animation binds at weight 0, so only a trigger starts it.
  const auto trigger = test::Bundle("body", 12);
  // Must be set before the bind. The weight follows this flag and not is_trigger_animation, which
  // the body fixture also turns on: the first test binds that same folder at weight 1.
  trigger->trigger_animation = true;
  ASSERT_TRUE(Bind(trigger));
  ASSERT_TRUE(Layer("Normal_0"));
  EXPECT_FLOAT_EQ(Layer("Normal_0")->GetWeight(), 0.0f);
}

TEST_F(AnimationBinding, ABadFlipBookBindsTheClipsAlone) {
  std::vector<uint8_t> bad = test::UVAnimBin(10.0, 2, {{"eye", {3, 4}}});
  bad.resize(bad.size() - 3);  // the JSON is cut short
  LogCapture log;
  const auto body = test::Bundle("body", 13, PackageWithUV(bad));
  // The bind still succeeds, because a flip-book that cannot be read is logged and dropped without
  // failing the clips.
  ASSERT_TRUE(Bind(body));
  EXPECT_TRUE(log.Has("Deserialize: invalid uv_anim.bin"));
  EXPECT_TRUE(UV().uv_anims.empty());
  EXPECT_TRUE(Layer("Normal_0"));
}

}  // namespace
}  // namespace Controller
