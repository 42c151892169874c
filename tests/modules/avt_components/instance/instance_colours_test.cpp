// An instance's named colours: the skin target with and without remapping, palette snapping, the
// lip colour and its scale, recolour items and their intensities, and face-detail settings.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using Controller::ColorChangeItem;
using Controller::ColorMap;
using Controller::FaceDetailComponent;
using Controller::Instance;

// Compares channel by channel and prints the index of the one that differs. The default tolerance
// suits colours on the unit scale.
void ExpectNear(glm::vec3 got, glm::vec3 want, float eps = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], eps) << i;
}

class InstanceColours : public ControllerTest {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests may use instance and
    // state without checking them.
    ASSERT_GE(MakeController(), 1);
    instance = Current();
    state = instance->state.get();
    // Setting up the controller may leave these raised. Lowered here, they show what a test's own
    // calls did.
    state->appearance_dirty = state->composition_dirty = false;
  }
  void TearDown() override {
    // The fixture's share of the instance is dropped before the base class tears down, so the test
    // does not keep it alive any longer. The state pointer must not be used after this.
    instance.reset();
    ControllerTest::TearDown();
  }
  // SetColor may change the list it is given, so it gets this function's own copy. A test that
  // wants to see the change calls SetColor itself, as the iris case does.
  bool Set(const std::string& name, std::vector<float> value, bool remap = false) {
    return instance->SetColor(tables, templates, remap, name, value);
  }

  std::shared_ptr<Instance> instance;
  // Borrowed from the instance, which keeps the state alive.
  Instance::State* state = nullptr;
  // Palettes by colour name. The first three numbers of an entry are its channels on 0..255. Empty
  // unless a test fills it.
  ColorMap tables;
  // Template colours on the unit scale, unlike the palettes. The lip templates carry the gender in
  // their key.
  Instance::ColorChangeItems templates;
};

TEST_F(InstanceColours, SkinColourIsStoredOnTheUnitScaleWithItsThreeFlags) {
  EXPECT_TRUE(Set("skin_color", {200, 150, 120}));
  ExpectNear(state->targetHeadColor, glm::vec3(200, 150, 120) / 255.0f);
  EXPECT_TRUE(state->composition_dirty);
  EXPECT_TRUE(state->appearance_dirty);
  EXPECT_TRUE(state->head_color_overridden);
}

TEST_F(InstanceColours, RemappedSkinKeepsHuesFromSixtyDegreesAndGainsSaturationWhenBright) {
  struct Case {
    glm::vec3 rgb;
    bool hue_kept;
  };
  // The first two hues are about 94 and 67 degrees, above the sixty-degree limit, and must stay.
  // Red lies at 0 and the last colour at 30. The last case has to stay last, because the check
  // after the loop reads the state it leaves behind.
  for (const Case& c : {Case{{120, 200, 60}, true}, Case{{230, 240, 150}, true}, Case{{255, 0, 0}, false},
                        Case{{255, 204, 153}, false}}) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.rgb.x, c.rgb.y, c.rgb.z));
    // RGB2HSV takes channels on 0..255 and gives the hue as a fraction of a turn, which is why the
    // unit-scale target is multiplied by 255 below and the final hue by 360.
    const glm::vec3 before = Controller::RGB2HSV(c.rgb);
    ASSERT_TRUE(Set("skin_color", {c.rgb.x, c.rgb.y, c.rgb.z}, true));
    const glm::vec3 after = Controller::RGB2HSV(state->targetHeadColor * 255.0f);
    // Channels are whole numbers on 0..255, so the components are good to a rounding step.
    if (c.hue_kept) {
      EXPECT_NEAR(after.x, before.x, 0.01f);
    }
    EXPECT_LE(after.y, 1.0f);
    // Above a value of 0.9 exactly 0.2 saturation is added, up to the limit; below it less.
    if (before.z > 0.9f) {
      // (230, 240, 150) has value 0.94 and saturation 0.375, so 0.575 is expected. Pure red is
      // already at 1 and stays there.
      EXPECT_NEAR(after.y, std::min(1.0f, before.y + 0.2f), 0.01f);
    } else {
      EXPECT_GT(after.y, before.y);
    }
    EXPECT_NEAR(after.z, before.z, 0.005f);
  }
  // (255, 204, 153): hue 30 degrees, saturation 0.4, so 30 + (5 - 15) = 20 degrees.
  EXPECT_NEAR(Controller::RGB2HSV(state->targetHeadColor * 255.0f).x * 360.0f, 20.0f, 1.0f);
}

TEST_F(InstanceColours, PaletteSkinSnapsToAnEntry) {
  tables["skin_color"] = {{250, 220, 200, 1, 1}, {200, 150, 120, 1, 1}, {120, 80, 60, 1, 1}};
  // The request is 10, 10 and 5 away from the second entry and much further from the others, so
  // index 1 is chosen, counting from 0. The entry's colour is stored, not the requested one.
  EXPECT_TRUE(Set("avt_skin_color", {190, 140, 115}));
  EXPECT_EQ(state->targetHeadColorIndex, 1);
  ExpectNear(state->targetHeadColor, glm::vec3(200, 150, 120) / 255.0f);
  EXPECT_TRUE(state->head_color_overridden);
}

TEST_F(InstanceColours, RecolourItemsTakeTheirModeAndIntensity) {
  // The item is stored without the "avt_" prefix. For this hair colour a grey of 230 already
  // counts as full intensity, so 115 gives 0.5.
  EXPECT_TRUE(Set("avt_hair_color", {230, 230, 230}));
  const ColorChangeItem& hair = state->color_change_items.at("hair_color");
  EXPECT_EQ(hair.mode, 2);
  EXPECT_EQ(hair.name, "hair_color");
  EXPECT_NEAR(hair.intensity, 1.0f, 1e-5f);
  EXPECT_TRUE(Set("avt_hair_color", {115, 115, 115}));
  EXPECT_NEAR(state->color_change_items.at("hair_color").intensity, 0.5f, 1e-5f);

  EXPECT_TRUE(Set("glass_color", {51, 102, 204}));
  // Three times -255 is a command, not a colour: the mode changes while the colour set just before
  // is kept. Its largest channel, 204 / 255, gives the intensity 0.8.
  EXPECT_TRUE(Set("glass_color", {-255, -255, -255}));
  const ColorChangeItem& glass = state->color_change_items.at("glass_color");
  EXPECT_EQ(glass.mode, 0) << "origin texture";
  ExpectNear(glass.rgb, glm::vec3(51, 102, 204) / 255.0f);
  EXPECT_NEAR(glass.intensity, 0.8f, 1e-5f) << "the kept value component";
  EXPECT_TRUE(Set("glass_color", {-1, -1, -1}));
  EXPECT_EQ(state->color_change_items.at("glass_color").mode, 1) << "average colour";

  // A list that is too short is filled up in the caller's own vector: the missing third channel
  // becomes 255.
  std::vector<float> iris{10, 20};
  EXPECT_TRUE(instance->SetColor(tables, templates, false, "iris_color", iris));
  EXPECT_EQ(iris, (std::vector<float>{10, 20, 255}));
  ExpectNear(state->color_change_items.at("iris_color").rgb, glm::vec3(10, 20, 255) / 255.0f);
  EXPECT_FALSE(state->composition_dirty) << "recolour items need no composition";
}

TEST_F(InstanceColours, LipScaleIsTheColourOverItsGendersTemplate) {
  templates["male_lip_color"].rgb = {0.8f, 0.4f, 0.2f};
  templates["female_lip_color"].rgb = {1.0f, 0.0f, 0.5f};
  // The template is brought to 0..255 so that the colour set equals it. The scale still falls just
  // short of 1, because the divisor is the template times 255.5: 204 / (0.8 * 255.5) = 0.998.
  const glm::vec3 male = templates["male_lip_color"].rgb * 255.0f;
  EXPECT_TRUE(Set("lip_color", {male.x, male.y, male.z}));
  ExpectNear(state->lip_color_scale, glm::vec3(255.0f / 255.5f));
  EXPECT_TRUE(state->lip_color_dirty);

  // Gender 1 selects the female template. Its red of 1.0 gives 100 / 255.5, and its green of 0
  // would divide by zero without a lower bound on the divisor.
  state->gender = 1;
  EXPECT_TRUE(Set("lip_color", {100, 100, 100}));
  EXPECT_NEAR(state->lip_color_scale.x, 100.0f / 255.5f, 1e-5f);
  EXPECT_GT(state->lip_color_scale.y, 1e5f) << "a black template channel is bounded, not infinite";
  EXPECT_TRUE(std::isfinite(state->lip_color_scale.y));

  // With no template left, the scale is the colour over 255.
  templates.clear();
  tables["lip_color"] = {{10, 20, 30, 1, 1}, {200, 50, 60, 1, 1}, {90, 40, 40, 1, 1}, {150, 30, 30, 1, 1}};
  // The index is stored as given, 7, while the colour comes from the last of the four entries.
  // lip_color stays on 0..255, unlike targetHeadColor.
  EXPECT_TRUE(instance->SetLipColorIndex(tables, templates, 7));
  EXPECT_EQ(state->lip_color_index, 7);
  ExpectNear(state->lip_color, {150, 30, 30});  // the index is clamped into the palette
  ExpectNear(state->lip_color_scale, glm::vec3(150, 30, 30) / 255.0f);
  EXPECT_TRUE(Set("avt_lip_color", {195, 55, 60}));
  EXPECT_EQ(state->lip_color_index, 1);
  ExpectNear(state->lip_color, {200, 50, 60});
}

TEST_F(InstanceColours, AnEmptyListChangesNothing) {
  const glm::vec3 target = state->targetHeadColor;
  // A refused recolour must not leave an empty item behind under the new name, so the count is
  // compared as well as the flags.
  const size_t items = state->color_change_items.size();
  EXPECT_FALSE(Set("skin_color", {}));
  EXPECT_FALSE(Set("veil_color", {}));
  EXPECT_FALSE(state->appearance_dirty);
  EXPECT_FALSE(state->head_color_overridden);
  EXPECT_EQ(state->targetHeadColor, target);
  EXPECT_EQ(state->color_change_items.size(), items);
}

class FaceDetailParameters : public InstanceColours {
 protected:
  // Adds a layer straight to the instance, bypassing the controller. The returned reference stays
  // good when more layers are added, because the list holds shared pointers and the component
  // itself does not move.
  FaceDetailComponent& Layer(int uuid) {
    DukValue description = Eval(fmt::format("({{UUID: {}, name: 'face_detail'}})", uuid));
    auto layer = Controller::MakeGLReleasable<FaceDetailComponent>(description, false);
    layer->Update();
    instance->face_detail_components.push_back(layer);
    return *layer;
  }
};

TEST_F(FaceDetailParameters, OnlyTheFirstLayerOfAUUIDChanges) {
  // Two layers share UUID 5, and the search stops at the first. The second keeps its weight of 1.
  FaceDetailComponent& first = Layer(5);
  FaceDetailComponent& second = Layer(5);
  LogCapture log;
  EXPECT_TRUE(instance->SetFaceBeautyComponentParam(5, "blend_weight", {0.25f}));
  EXPECT_EQ(first.m_texture_blend_weight.x, 0.25f);
  EXPECT_EQ(second.m_texture_blend_weight.x, 1.0f);
  EXPECT_FALSE(first.m_blend_color_set) << "only \"blend_color\" turns the colour change on";
  EXPECT_TRUE(state->composition_dirty);
  EXPECT_TRUE(state->appearance_dirty);
  EXPECT_TRUE(log.Has("SetFaceBeautyComponentParam: param = blend_weight, value = { 0.250000 }")) << log.text();

  EXPECT_TRUE(instance->SetFaceBeautyComponentParam(5, "blend_color", {0.1f, 0.2f, 0.3f}));
  EXPECT_TRUE(first.m_blend_color_set);
  EXPECT_EQ(first.m_blend_color, glm::vec3(0.1f, 0.2f, 0.3f));
  EXPECT_TRUE(instance->SetFaceBeautyComponentParam(5, "is_beauty", {0}));
  EXPECT_TRUE(first.m_blend_color_set) << "kept once set";

  // The log and the flag still carry the earlier successful calls. Cleared, they show that an
  // unknown UUID changes nothing and logs nothing.
  log.Clear();
  state->composition_dirty = false;
  EXPECT_FALSE(instance->SetFaceBeautyComponentParam(6, "blend_color", {1, 1, 1}));
  EXPECT_FALSE(state->composition_dirty);
  EXPECT_TRUE(log.text().empty()) << log.text();
}

TEST_F(FaceDetailParameters, TheCApiColourIsDividedBy255) {
  FaceDetailComponent& layer = Layer(9);
  // Goes through the manager by entity, with channels on 0..255, and ends up as the same
  // "blend_color" parameter: 128 becomes about 0.502. An unknown layer and an unknown entity both
  // give false.
  EXPECT_TRUE(Manager().SetInstanceFaceBeautyColor(CurrentEntity(), 9, 255, 128, 0));
  EXPECT_EQ(layer.m_params.at("blend_color"), (std::vector<float>{1.0f, 128.0f / 255.0f, 0.0f}));
  EXPECT_TRUE(layer.m_blend_color_set);
  EXPECT_FALSE(Manager().SetInstanceFaceBeautyColor(CurrentEntity(), 10, 255, 128, 0));
  EXPECT_FALSE(Manager().SetInstanceFaceBeautyColor(CurrentEntity() + 1000, 9, 255, 128, 0));
}

}  // namespace
}  // namespace kelo::test
