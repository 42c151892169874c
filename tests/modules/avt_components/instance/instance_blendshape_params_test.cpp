// An instance's blendshape parameters of the frame (expression slots from the animator's tree,
// facepup slots folded by their expressions, the normal mode and the hat type) and the eye
// offsets that facepup weights give the eye bones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/instance/pose_fixture.h"

namespace kelo::test {
namespace {

// Two eye bones under a root, both at (0, 1, 0) from their parent.
const std::string kEyes =
    R"({"Root_M":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Eye_L":{"index":1,"parentname":"Root_M","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Eye_R":{"index":2,"parentname":"Root_M","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";

// Eight floats a slot: left translation and scale, right translation and scale.
std::vector<float> EyeRecords(const std::vector<glm::vec4>& left) {
  std::vector<float> out;
  for (const glm::vec4& l : left) out.insert(out.end(), {l.x, l.y, l.z, l.w, -l.x, l.y, l.z, l.w});
  return out;
}

class BlendshapeParams : public PoseFixture {
 protected:
  BlendshapeParams() {
    s().animator->MergeBoneToSkeletonTree(Controller::BoneMap(kEyes).hashCode, kEyes, 75);
    s().server_info = std::make_shared<Controller::AVTServerInfo>();
  }
  int N() const { return instance->state->bs_map.m_num_general_facial_bs; }
  glm::vec3 EyeTranslation(const char* bone) const {
    glm::vec3 t(-1.0f);
    instance->state->animator->GetBoneLocalTranslationFromSkeletonTree(bone, &t.x);
    return t;
  }
  glm::vec3 EyeScale(const char* bone) const {
    glm::vec3 v(-1.0f);
    instance->state->animator->GetBoneLocalScaleFromSkeletonTree(bone, &v.x);
    return v;
  }
  void Offsets(std::vector<float> weights) {
    s().animator->ResetSkeletonTreeToLocalOrigin();
    instance->UpdateOffsetNodeForEye(std::move(weights));
  }
  const std::vector<float>& Weights() const { return instance->state->expr_params.weights; }
};

TEST_F(BlendshapeParams, EyeOffsetsAreTheWeightedBlendWithSlotZeroAsTheRest) {
  s().server_info->eye_transform = EyeRecords({{1, 0, 0, 1}, {0, 10, 0, 2}, {0, 0, 10, 3}});
  const struct {
    std::vector<float> weights;
    glm::vec3 left;  // blended translation
    float scale;     // blended uniform scale
  } cases[] = {
      {{5, 0, 0}, {1, 0, 0}, 1.0f},  // slot 0 becomes 1 - 0
      {{0.2f, 0.3f, 0.5f}, {0.2f, 3.0f, 5.0f}, 0.2f + 0.6f + 1.5f},
      {{0, 0, 0}, {1, 0, 0}, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weights[0]);
    Offsets(c.weights);
    // The offset multiplies the bone's local matrix from the left: the bind position is scaled.
    EXPECT_TRUE(Near3(EyeTranslation("Eye_L"), c.left + c.scale * glm::vec3(0, 1, 0)));
    EXPECT_TRUE(
        Near3(EyeTranslation("Eye_R"), glm::vec3(-c.left.x, c.left.y, c.left.z) + c.scale * glm::vec3(0, 1, 0)));
    EXPECT_TRUE(Near3(EyeScale("Eye_L"), glm::vec3(c.scale)));
  }
  glm::vec4 rotation(0.0f);
  s().animator->GetBoneLocalRotationFromSkeletonTree("Eye_L", &rotation.x);
  EXPECT_TRUE(NearMat(glm::mat4(rotation.x, rotation.y, rotation.z, rotation.w, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                      glm::mat4(0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)));
}

TEST_F(BlendshapeParams, EyeOffsetsWithoutWholeRecordsOrMatchingCountsStayInBounds) {
  LogCapture log;
  // No offsets at all, or no whole record: the eyes keep their bind pose.
  for (const size_t floats : {size_t{0}, size_t{7}}) {
    s().server_info->eye_transform.assign(floats, 3.0f);
    Offsets({0.5f, 0.5f});
    EXPECT_TRUE(Near3(EyeTranslation("Eye_L"), glm::vec3(0, 1, 0)));
    EXPECT_TRUE(Near3(EyeScale("Eye_L"), glm::vec3(1)));
  }
  EXPECT_TRUE(log.Has("UpdateOffsetNodeForEye: facepup.size() = 2 != eye_transform.size() = 0")) << log.text();

  // Twelve floats are one record; the second weight only lowers slot 0 and is not read further.
  std::vector<float> one = EyeRecords({{2, 0, 0, 1}});
  one.insert(one.end(), {9, 9, 9, 9});
  s().server_info->eye_transform = one;
  Offsets({0.25f, 0.75f});
  EXPECT_TRUE(Near3(EyeTranslation("Eye_L"), glm::vec3(0.5f, 0.25f, 0)));
  EXPECT_TRUE(log.Has("facepup.size() = 2 != eye_transform.size() = 1"));

  s().server_info.reset();
  Offsets({1.0f});
  EXPECT_TRUE(Near3(EyeTranslation("Eye_L"), glm::vec3(0, 1, 0)));
}

TEST_F(BlendshapeParams, ExpressionSlotsComeFromTheTreeAndFacepupSlotsStay) {
  const int n = N();
  s().extExpression.assign(n + 2, 0.0f);
  std::vector<float> tree(n + 4, 0.3f);
  s().animator->m_bs_anim_weights = tree;
  instance->ComputeBlendshapeParams(scene);
  ASSERT_EQ(Weights().size(), size_t(n + 4));
  EXPECT_FLOAT_EQ(Weights()[0], 0.3f);
  EXPECT_FLOAT_EQ(Weights()[n], 0.0f);  // a facepup slot: the tree's value is not taken
  EXPECT_FLOAT_EQ(Weights()[n + 1], 0.0f);
  EXPECT_FLOAT_EQ(Weights()[n + 2], 0.3f);  // beyond the facepup slots the tree's own

  // Without a head's facepup slots the weights are the tree's.
  s().extExpression.clear();
  s().animator->m_bs_anim_weights = {0.1f, 0.2f};
  instance->ComputeBlendshapeParams(scene);
  EXPECT_EQ(Weights(), (std::vector<float>{0.1f, 0.2f}));
}

TEST_F(BlendshapeParams, NormalModeFollowsFacepupModeAndTheTreesSlotsBeyondTheExpressions) {
  const int n = N();
  scene->update_normal_type = 1;
  const struct {
    int facepup_mode;
    size_t tree_size;
    float slot_n;
    int expected;
  } cases[] = {
      {0, size_t(n + 2), 0.2f, 2},  // a tree weight in slot N
      {0, size_t(n + 2), 0.0f, 1},
      {0, size_t(n + 1), 0.2f, 1},  // exactly N + 1 entries never do
      {1, 0, 0.0f, 2},              // facepup mode always does
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree_size);
    s().facepup_mode = c.facepup_mode;
    std::vector<float> tree(c.tree_size, 0.0f);
    if (c.tree_size > size_t(n)) tree[n] = c.slot_n;
    s().animator->m_bs_anim_weights = tree;
    instance->ComputeBlendshapeParams(scene);
    EXPECT_EQ(s().expr_params.update_normal_type, c.expected);
  }
}

TEST_F(BlendshapeParams, FacepupSlotsFadeAsTheirExpressionRises) {
  const int n = N();
  s().extExpression.assign(n + 2, 0.0f);
  s().server_info->face_pup = {0.8f, 0.6f};
  // Slot N + 0 fades with expression 1 (1-based); "expr_idx" 0 names no expression and is skipped.
  s().server_info->face_pup_runtime = {{1, {0}}, {0, {1}}};
  const struct { float expression, expected; } cases[] = {{0.0f, 0.8f}, {0.45f, 0.4f}, {0.9f, 0.0f}, {1.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    std::vector<float> tree(n, 0.0f);
    tree[0] = c.expression;
    s().animator->m_bs_anim_weights = tree;
    instance->ComputeBlendshapeParams(scene);
    EXPECT_NEAR(Weights()[n], c.expected, 1e-6f);
    EXPECT_FLOAT_EQ(Weights()[n + 1], 0.0f);
  }
}

TEST_F(BlendshapeParams, TheEyeStepTakesOneWeightPerFacepupValue) {
  const int n = N();
  ASSERT_EQ(n, 67);
  std::vector<glm::vec4> records(20, glm::vec4(0, 0, 0, 1));
  records[19] = glm::vec4(1, 0, 0, 1);  // only the last facepup slot moves the eye
  s().server_info->eye_transform = EyeRecords(records);
  s().facepup_mode = 1;
  s().extExpression.assign(n + 20, 0.0f);
  s().extExpression[86] = 0.25f;
  std::vector<float> tree(n + 24, 0.5f);  // the tree adds slots after the facepup ones
  s().animator->m_bs_anim_weights = tree;
  LogCapture log;
  s().animator->ResetSkeletonTreeToLocalOrigin();
  instance->ComputeBlendshapeParams(scene);
  // Slot 86's 0.25 moves the eye; had the tree's later slots been passed, slot 0 and the count differ.
  EXPECT_TRUE(Near3(EyeTranslation("Eye_L"), glm::vec3(0.25f, 1, 0)));
  EXPECT_FALSE(log.Has("facepup.size()")) << log.text();
}

}  // namespace
}  // namespace kelo::test
