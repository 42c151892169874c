// Deformation: named values become bone offsets, blendshape weights are remapped and drive
// the values, extra transforms are combined on every update.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "modules/avt_components/instance/deformation.h"
#include "tests/core/log_capture.h"

namespace Controller {
namespace {

constexpr float kHalfPi = 1.5707964f;

using Op = DeformationConfigBoneTransform;

// Every kind of operation stores its two ends as vec4, so the vectors are padded with a w of 0.
Op Translate(const std::string& bone, glm::vec3 a, glm::vec3 b) { return {Op::kTranslate, bone, glm::vec4(a, 0), glm::vec4(b, 0)}; }
Op Scale(const std::string& bone, glm::vec3 a, glm::vec3 b) { return {Op::kScale, bone, glm::vec4(a, 0), glm::vec4(b, 0)}; }
// Rotations as x, y, z, w.
glm::vec4 XYZW(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
// glm's quaternion constructor takes w first, while the configuration stores x, y, z, w. XYZW
// reorders them: the identity glm::quat(1, 0, 0, 0) is stored as 0, 0, 0, 1.
Op Rotate(const std::string& bone, glm::quat a, glm::quat b) { return {Op::kRotate, bone, XYZW(a), XYZW(b)}; }
// glm::angleAxis expects a unit axis; the callers here pass coordinate axes.
glm::quat About(float angle, glm::vec3 axis) { return glm::angleAxis(angle, axis); }

// Takes the map by value so that the operation lists can be moved out of it. The weights of each
// named deformation keep their initial values, and height_set and bs_remap are left for the caller
// to fill.
DeformationConfig Config(std::map<std::string, std::vector<Op>> groups) {
  DeformationConfig config;
  for (auto& [name, ops] : groups) config.config_group[name].config = std::move(ops);
  return config;
}

void ExpectVec(glm::vec3 got, glm::vec3 want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " [" << i << "]";
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. A change that flips signs fails here even if the pose is unchanged.
void ExpectQuat(glm::quat got, glm::quat want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
  EXPECT_NEAR(got.w, want.w, 1e-5f) << what;
}

// The first call returns false because the mode equals the initial one and nothing is dirty.
// Switching to true makes the object active, and from then on Update returns true even when
// neither the mode nor the values changed.
TEST(Deformation, NewDeformationOnlyRecomputesWhenTheModeChanges) {
  Deformation d;
  EXPECT_FALSE(d.Update(false));
  EXPECT_FALSE(d.m_active);
  EXPECT_TRUE(d.Update(true));
  EXPECT_TRUE(d.m_active);
  EXPECT_TRUE(d.m_final_translation.empty() && d.m_final_rotation.empty() && d.m_final_scale.empty());
  EXPECT_TRUE(d.Update(true)) << "active: combines every call";
}

TEST(Deformation, WeightBlendsFromAToB) {
  Deformation d;
  // The scale has equal ends, so it shouldn't depend on the weight. The bone "Zero" starts at an
  // offset of zero, which keeps it out of the result until the weight moves away from 0.
  ASSERT_TRUE(d.AddDeformationConfig(7, Config({{"jaw", {Translate("Jaw", {1, 2, 3}, {3, 2, 1}),
                                                         Translate("Zero", {0, 0, 0}, {5, 0, 0}),
                                                         Scale("Jaw", {0.5f, 0, 0}, {0.5f, 0, 0})}}})));
  ASSERT_TRUE(d.Update(false));
  ExpectVec(d.m_final_translation.at("Jaw"), {1, 2, 3}, "weight 0 gives a");
  EXPECT_EQ(d.m_final_translation.count("Zero"), 0u) << "an offset of zero makes no entry";
  ExpectVec(d.m_final_scale.at("Jaw"), {0.5f, 0, 0}, "scale");

  // The weight is default + value + driven, unclamped.
  ASSERT_TRUE(d.UpdateDefaultDeformationValue({{"jaw", 0.25f}}));
  ASSERT_TRUE(d.SetDeformationValue("jaw", 1.25f));
  ASSERT_TRUE(d.Update(false));
  // t = 0.25 + 1.25 + 0 = 1.5, and each component is a + t * (b - a): x = 1 + 1.5 * 2 = 4, y stays
  // 2, z = 3 - 1.5 * 2 = 0. Clamping t to 1 would stop at b, which is 3, 2, 1.
  ExpectVec(d.m_final_translation.at("Jaw"), {4, 2, 0}, "t = 1.5 extrapolates");
  ExpectVec(d.m_final_translation.at("Zero"), {7.5f, 0, 0}, "t = 1.5");
  EXPECT_FALSE(d.SetDeformationValue("nose", 1.0f)) << "names are never created";
}

TEST(Deformation, ContributionsToOneBoneAddUpAndRotationsComposeInNameOrder) {
  // Quarter turns about different axes don't commute, so x90 * y90 and y90 * x90 differ and the
  // test can tell the order of composition. Translations are sums and wouldn't show it.
  const glm::quat x90 = About(kHalfPi, {1, 0, 0}), y90 = About(kHalfPi, {0, 1, 0});
  const glm::quat identity(1, 0, 0, 0);
  Deformation d;
  ASSERT_TRUE(d.AddDeformationConfig(
      1, Config({{"b_second", {Translate("Head", {0, 0, 0}, {0, 2, 0}), Rotate("Head", identity, y90)}},
                 {"a_first", {Translate("Head", {0, 0, 0}, {1, 0, 0}), Rotate("Head", identity, x90)}}})));
  ASSERT_TRUE(d.SetDeformationValue("a_first", 1.0f));
  ASSERT_TRUE(d.SetDeformationValue("b_second", 1.0f));
  ASSERT_TRUE(d.Update(false));
  ExpectVec(d.m_final_translation.at("Head"), {1, 2, 0}, "summed");
  ExpectQuat(d.m_final_rotation.at("Head"), x90 * y90, "a_first then b_second");
}

TEST(Deformation, RotationsTakeTheShorterArcAndNearlyEqualEndsBlendLinearly) {
  const glm::quat z90 = About(kHalfPi, {0, 0, 1});
  Deformation d;
  // b on the far hemisphere: -z90 is the same rotation, so halfway is 45 degrees, not 135.
  ASSERT_TRUE(d.AddDeformationConfig(
      1, Config({{"turn", {Rotate("Neck", glm::quat(1, 0, 0, 0), -z90)}},
                 {"nudge", {{Op::kRotate, "Eye", {0, 0, 0, 1}, {1e-4f, 0, 0, 1}}}}})));
  ASSERT_TRUE(d.SetDeformationValue("turn", 0.5f));
  ASSERT_TRUE(d.SetDeformationValue("nudge", 0.5f));
  ASSERT_TRUE(d.Update(false));
  // Negating z90 makes its dot product with the identity about -0.71, and the negative sign is
  // what marks the long way round. With b negated back, half of 90 degrees is 45, which is kHalfPi
  // / 2.
  ExpectQuat(d.m_final_rotation.at("Neck"), About(kHalfPi / 2, {0, 0, 1}), "shorter arc");
  const glm::quat eye = d.m_final_rotation.at("Eye");
  // The ends differ only by 1e-4 in x, an angle whose sine a spherical blend would divide by. The
  // linear blend gives x = 0.5 * 1e-4, and w runs from 1 to 1, so it stays exactly 1.
  EXPECT_FLOAT_EQ(eye.x, 0.5e-4f);
  EXPECT_EQ(eye.w, 1.0f) << "linear, not normalised";
}

TEST(Deformation, ARModeSkipsTheHeightSetAndRecomputesOnEveryToggle) {
  DeformationConfig config = Config({{"height", {Translate("Hips", {0, 0, 0}, {0, 10, 0})}},
                                     {"width", {Translate("Spine", {0, 0, 0}, {3, 0, 0})}}});
  // The set names deformations, not bones: "height" is listed, and so its bone Hips is left out in
  // AR mode.
  config.height_set = {"height"};
  Deformation d;
  ASSERT_TRUE(d.AddDeformationConfig(1, config));
  d.SetDeformationValue("height", 1);
  d.SetDeformationValue("width", 1);
  ASSERT_TRUE(d.Update(false));
  EXPECT_EQ(d.m_final_translation.size(), 2u);
  ASSERT_TRUE(d.Update(true));
  // Matters for the next switch: with the dirty flag already clear, only the mode change itself
  // can cause the recomputation that brings Hips back.
  EXPECT_FALSE(d.m_dirty);
  EXPECT_EQ(d.m_final_translation.count("Hips"), 0u);
  ExpectVec(d.m_final_translation.at("Spine"), {3, 0, 0}, "not in the height set");
  ASSERT_TRUE(d.Update(false));
  ExpectVec(d.m_final_translation.at("Hips"), {0, 10, 0}, "back out of AR mode");
}

TEST(Deformation, InstallingAndRemovingConfigs) {
  // Created before the calls whose messages are checked further down.
  kelo::test::LogCapture log;
  Deformation d;
  // A refused configuration isn't recorded either, which is why removing handle 3 fails below
  // while handle 0, the empty state, can be removed.
  EXPECT_FALSE(d.AddDeformationConfig(3, DeformationConfig{})) << "no named deformations";
  EXPECT_FALSE(d.UpdateDefaultDeformationValue({{"x", 1}}));
  EXPECT_FALSE(d.SetDeformationValue("x", 1));
  EXPECT_FALSE(d.RemoveDeformationConfig(3));
  EXPECT_TRUE(d.RemoveDeformationConfig(0)) << "nothing installed is handle 0";
  EXPECT_TRUE(log.Has("RemoveDeformationConfig: remove DeformationConfig, bundle handle = 0"));

  ASSERT_TRUE(d.AddDeformationConfig(5, Config({{"jaw", {Translate("Jaw", {0, 0, 0}, {1, 0, 0})}}})));
  EXPECT_TRUE(log.Has("AddDeformationConfig: Add DeformationConfig, bundle handle = 5"));
  d.SetDeformationValue("jaw", 0.5f);
  EXPECT_FALSE(d.RemoveDeformationConfig(6));
  EXPECT_EQ(d.m_config.config_group.at("jaw").v, 0.5f) << "another handle's removal keeps the values";

  // Installing over handle 5 needs no removal first. The configuration is replaced, and the 0.5
  // set on the old "jaw" isn't carried over to the new one of the same name.
  ASSERT_TRUE(d.AddDeformationConfig(6, Config({{"jaw", {Translate("Jaw", {0, 0, 0}, {1, 0, 0})}}})));
  EXPECT_EQ(d.m_bundle_handle, 6);
  EXPECT_EQ(d.m_config.config_group.at("jaw").v, 0.0f) << "a new config starts from 0";
  d.SetDeformationValue("jaw", 1.0f);
  ASSERT_TRUE(d.UpdateDefaultDeformationValue({{"jaw", 0.5f}}));
  // The defaults are replaced as a set and not merged. "other" is no known deformation, yet the
  // call succeeds and puts the default of "jaw" back from 0.5 to 0.
  ASSERT_TRUE(d.UpdateDefaultDeformationValue({{"other", 0.5f}}));
  EXPECT_EQ(d.m_config.config_group.at("jaw").default_v, 0.0f) << "a name missing from the defaults resets";

  // Puts the object into AR mode first, so that the check after the removal can see m_last_ar_mode
  // being reset.
  ASSERT_TRUE(d.Update(true));
  EXPECT_TRUE(d.RemoveDeformationConfig(6));
  EXPECT_TRUE(d.m_config.config_group.empty());
  EXPECT_FALSE(d.m_last_ar_mode);
  // Removal empties the configuration, but the final maps are rebuilt by Update, so callers need
  // one more call before they read them.
  ASSERT_TRUE(d.Update(false));
  EXPECT_TRUE(d.m_final_translation.empty());
}

// Each row lists the deformations that its weight drives and the output slots it is copied to, and
// row N reads weight N. The rows cover one slot, several slots, an unknown deformation name, a
// slot already written by an earlier row, and slots out of range.
DeformationConfig RemapConfig() {
  DeformationConfig config = Config({{"smile", {Translate("Mouth", {0, 0, 0}, {0, 1, 0})}}});
  config.bs_remap = {{"row0", {"smile"}, {1}},
                     {"row1", {}, {0, 3}},
                     {"row2", {"smile", "missing"}, {2}},
                     {"row3", {}, {2, 7, -1}}};
  return config;
}

TEST(Deformation, RemapDrivesTheNamedValues) {
  Deformation d;
  ASSERT_TRUE(d.AddDeformationConfig(1, RemapConfig()));
  // Clears the dirty flag left by installing the configuration, so that the check further down
  // shows the remap itself setting it.
  d.Update(false);
  kelo::test::LogCapture log;
  // Ten weights for four rows: the surplus is dropped and the output has four slots. Row 1 puts
  // 0.2 in slots 0 and 3, row 0 puts 0.1 in slot 1, and row 3 puts 0.4 in slot 2 over row 2's 0.3.
  const std::vector<float> weights = {0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7, 8, 9, 10};
  const std::vector<float> out = d.BSToBoneAndBSReMap(weights);
  // Row 3 overwrites row 2 at slot 2; slots out of the 4 outputs are skipped with a warning.
  EXPECT_EQ(out, (std::vector<float>{0.2f, 0.1f, 0.4f, 0.2f}));
  // Rows that drive the same deformation add up: 0.1 from row 0 plus 0.3 from row 2. The unknown
  // name in row 2 is logged and doesn't stop the row from driving "smile" or writing its slot.
  EXPECT_FLOAT_EQ(d.m_config.config_group.at("smile").driven_v, 0.4f);
  EXPECT_TRUE(log.Has("KELO --- CONTORLLER --- ComputeBlendshapeParams: no deformation val = missing")) << log.text();
  EXPECT_TRUE(log.Has("target_bs 7 of row 3")) << log.text();
  EXPECT_TRUE(log.Has("target_bs -1 of row 3")) << log.text();
  EXPECT_TRUE(d.m_dirty);
  ASSERT_TRUE(d.Update(false));
  ExpectVec(d.m_final_translation.at("Mouth"), {0, 0.4f, 0}, "driven");

  // driven_v is rebuilt, not accumulated; fewer weights than rows shorten the output.
  EXPECT_EQ(d.BSToBoneAndBSReMap({0.5f, 0.0f}), (std::vector<float>{0.0f, 0.5f}));
  EXPECT_FLOAT_EQ(d.m_config.config_group.at("smile").driven_v, 0.5f);

  // The remap-only form changes no value and no flag.
  d.Update(false);
  // The same weights would drive "smile" to 0.4 in the other form, so a driven_v still at 0.5
  // shows that this one only reads. The Update before it clears the flag that the previous call
  // set.
  EXPECT_EQ(d.BSReMap(weights), out);
  EXPECT_FLOAT_EQ(d.m_config.config_group.at("smile").driven_v, 0.5f);
  EXPECT_FALSE(d.m_dirty);
}

// The per-frame form writes into the caller's list: what it held before never shows through.
TEST(Deformation, RemapIntoKeptStorageHoldsOnlyThisCallsWeights) {
  Deformation d;
  // Longer than the results below and filled with a value they don't contain, so a list that isn't
  // shrunk or a slot that isn't overwritten shows up.
  std::vector<float> out(6, 9.0f);
  d.BSToBoneAndBSReMap({1, 2, 3}, out);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3})) << "no config";
  ASSERT_TRUE(d.AddDeformationConfig(1, RemapConfig()));
  d.BSToBoneAndBSReMap({0.1f, 0.2f, 0.3f, 0.4f, 5, 6}, out);
  EXPECT_EQ(out, (std::vector<float>{0.2f, 0.1f, 0.4f, 0.2f}));
  // Slot 0 is written by no row of two weights, slot 2 by none: both read 0, not the last call's.
  d.BSToBoneAndBSReMap({0.5f, 0.0f}, out);
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.5f}));
  EXPECT_FLOAT_EQ(d.m_config.config_group.at("smile").driven_v, 0.5f);
}

TEST(Deformation, RemapWithoutATablePassesTheWeightsThrough) {
  Deformation d;
  const std::vector<float> weights = {1, 2, 3};
  EXPECT_EQ(d.BSToBoneAndBSReMap(weights), weights) << "no config";
  EXPECT_EQ(d.BSReMap(weights), weights);
  // A deformation without operations is enough for a configuration to be accepted; it is only one
  // without any names that is refused. This one has no bs_remap rows.
  ASSERT_TRUE(d.AddDeformationConfig(1, Config({{"smile", {}}})));
  // Written directly, past the setters, as a marker: without a table the call must leave driven
  // values alone and not reset them to 0 before passing the weights through.
  d.m_config.config_group.at("smile").driven_v = 0.7f;
  d.Update(false);
  EXPECT_EQ(d.BSToBoneAndBSReMap(weights), weights) << "no table";
  EXPECT_EQ(d.m_config.config_group.at("smile").driven_v, 0.7f);
  EXPECT_FALSE(d.m_dirty);
}

TEST(Deformation, ExtraTransformsJoinOnEveryUpdateOnceActive) {
  const glm::quat x90 = About(kHalfPi, {1, 0, 0}), z90 = About(kHalfPi, {0, 0, 1});
  Deformation d;
  ASSERT_TRUE(d.AddDeformationConfig(1, Config({{"tilt", {Rotate("Head", glm::quat(1, 0, 0, 0), x90),
                                                          Translate("Head", {0, 0, 0}, {1, 0, 0})}}})));
  d.SetDeformationValue("tilt", 1.0f);
  ASSERT_TRUE(d.Update(false));
  // The extra maps are filled directly by the caller, which doesn't mark the object dirty, as the
  // assertion below confirms. They take effect only because an active object combines them on
  // every Update.
  d.m_extra_translation["Head"] = {0, 1, 0};
  d.m_extra_translation["Tail"] = {0, 0, 2};
  d.m_extra_rotation["Head"] = z90;
  d.m_extra_scale["Tail"] = {1, 1, 1};
  ASSERT_FALSE(d.m_dirty);
  ASSERT_TRUE(d.Update(false));
  ExpectVec(d.m_final_translation.at("Head"), {1, 1, 0}, "config plus extra");
  ExpectVec(d.m_final_translation.at("Tail"), {0, 0, 2}, "a bone no deformation moves");
  ExpectVec(d.m_final_scale.at("Tail"), {1, 1, 1}, "scale offset");
  // The extra rotation is multiplied on the right of the configured one. The two quarter turns
  // don't commute, so swapping the factors would fail here.
  ExpectQuat(d.m_final_rotation.at("Head"), x90 * z90, "extra on the right");
  // The configured result is kept apart from the final maps. Each Update starts again from it, so
  // Head stays at 1, 1, 0; adding the extra to the previous final value would give 1, 2, 0 the
  // next time.
  ExpectVec(d.m_config_translation.at("Head"), {1, 0, 0}, "the config maps stay the config's");
  // Extras do not pile up across updates.
  ASSERT_TRUE(d.Update(false));
  ExpectVec(d.m_final_translation.at("Head"), {1, 1, 0}, "second update");
}

}  // namespace
}  // namespace Controller
