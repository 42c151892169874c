// Face-detail bundles: globals.json members by kind, the numbers table, the layer an unbinding
// clears, group textures, the mipmap limit, and bundles that make no component.
#include <gtest/gtest.h>

#include "core/gl/gl_texture.h"
#include "tests/modules/avt_components/instance/data_bundle_fixture.h"

namespace kelo::test {
namespace {

using Controller::FaceDetailComponent;

// Two routes lead to a component here. Binding an item builds it, registers it under the item
// handle and runs its first update; ReadDetail only constructs it, so members typed by Update keep
// their defaults until the test calls Update itself.
class FaceDetail : public DataBundleTest {
 protected:
  // The image map is taken by value, so adding globals.json leaves the caller's map alone. An
  // entry of that name passed by a caller would be replaced by the first argument.
  static int MakeDetail(const std::string& globals, PackageEntries images = {}) {
    images["globals.json"] = globals;
    return MakeTemplateItem("face_detail", images);
  }
  // Nothing is bound or updated here: textures, the raw numbers and the mipmap limit can be
  // checked straight after construction, while flags such as m_use_tex_group need an Update first.
  static std::shared_ptr<FaceDetailComponent> ReadDetail(int item, bool use_small = false) {
    return Controller::MakeGLReleasable<FaceDetailComponent>(Script(item), use_small);
  }
  // The downcast is unchecked and at() throws for an unknown handle, so call this only after a
  // face-detail item was bound successfully.
  static FaceDetailComponent& Bound(int item) {
    return static_cast<FaceDetailComponent&>(*Registry().at(item));
  }
};

TEST_F(FaceDetail, GlobalsMembersAreReadByKindAndBindingTypesTheNumbers) {
  const std::string image = SolidImage(4, 4, 0xFF336699);
  LogCapture log;
  // One member of each kind: image paths become textures, numbers and lists become float lists, a
  // group object becomes a name map, and a bare boolean or null is only logged. A boolean inside a
  // list is accepted, so [1, true] is stored as {1, 1}.
  const int item = MakeDetail(R"({"name": "mole", "tex_color": "c.png", "tex_mask": "m.png", "tex_gone": "no.png",
      "offset_x": 512, "total_size": 1024, "size_x": 256, "size_y": 512, "blend_color": [0.5],
      "color_change_type": 2.7, "use_tex_group": 0.5, "is_blend_alpha": 1, "arr": [1, true],
      "flag": true, "none": null, "note": "text", "obj": {}, "name_group": {"dc": "c.png"}})",
                              {{"c.png", image}, {"m.png", image}});
  ASSERT_EQ(BindToInstance(CurrentEntity(), item), 1);
  const FaceDetailComponent& detail = Bound(item);
  EXPECT_EQ(detail.m_type, Controller::ComponentType::FaceDetail);
  EXPECT_EQ(detail.m_resource_name, "mole");
  EXPECT_EQ(detail.m_textures.size(), 2u) << "an image in neither variant leaves no entry";
  ASSERT_TRUE(detail.m_color_tex && detail.m_mask_tex);
  EXPECT_EQ(detail.m_color_tex, detail.m_textures.at("tex_color"));
  // A texture of the bundle itself is known by its member name, not by its path; group textures
  // are named by path instead.
  EXPECT_EQ(detail.m_color_tex_name, "tex_color");
  EXPECT_EQ(detail.m_color_tex->lazy, 1);
  EXPECT_TRUE(log.Has("FaceDetailComponent::FaceDetailComponent: load big tex c.png"));
  EXPECT_TRUE(log.Has("FaceDetailComponent: globals.json is invalid, memeber flag's type is invalid"));
  EXPECT_TRUE(log.Has("FaceDetailComponent: globals.json is invalid, memeber none's type is invalid"));
  EXPECT_EQ(detail.m_params.at("arr"), (std::vector<float>{1, 1}));
  // Adding the two counts checks both members at once: neither plain text nor an empty object
  // reaches the numbers table.
  EXPECT_EQ(detail.m_params.count("note") + detail.m_params.count("obj"), 0u);
  EXPECT_EQ(detail.m_name_group.at("dc"), "c.png");

  // Offsets are divided by total_size and sizes divide it: 512 / 1024 = 0.5, the absent offset_y
  // is 0, 1024 / 256 = 4 and 1024 / 512 = 2.
  EXPECT_EQ(detail.m_offset_size, glm::vec4(0.5f, 0.0f, 4.0f, 2.0f));
  // A list shorter than the vector replaces only its leading channels; the other two keep the
  // default of 1.
  EXPECT_EQ(detail.m_blend_color, glm::vec3(0.5f, 1.0f, 1.0f));
  EXPECT_EQ(detail.m_average_color, glm::vec3(1.0f)) << "the scene's 255, 255, 255";
  EXPECT_EQ(detail.m_hsv_max, glm::vec3(1.0f));
  // The second value comes from is_blend_alpha. The first and third are defaults, since the bundle
  // gives neither blend_weight nor is_beauty.
  EXPECT_EQ(detail.m_texture_blend_weight, glm::vec4(1.0f, 1.0f, 1.0f, 1.5f));
  // The fraction is cut off, not rounded: 2.7 gives 2.
  EXPECT_EQ(detail.m_color_change_type, 2);
  EXPECT_FALSE(detail.m_use_tex_group) << "strictly above 0.5";
  // A blend colour from the bundle does not count as one set later; this flag must stay false
  // after a plain bind.
  EXPECT_FALSE(detail.m_blend_color_set);
  EXPECT_TRUE(log.Has("FaceDetailComponent::InitComponent: texture_blend_weight = [1, 1, 1, 1.5]"));

  // Names of another type are numbers like any other; the scene's average colour is the default.
  Scene()->default_facebeauty_avg_color = {255.0f, 127.5f, 0.0f};
  // Here name and name_group hold numbers, so they must land in the numbers table and leave the
  // resource name empty instead of failing the bind.
  const int other = MakeDetail(R"({"name": 5, "name_group": [1, 2], "total_size": 0, "size_y": 0,
      "is_beauty": 0, "average_color": [0.25], "hsv_max": [0.5, 0.25, 2]})");
  ASSERT_EQ(BindToInstance(CurrentEntity(), other), 1);
  const FaceDetailComponent& numbered = Bound(other);
  EXPECT_EQ(numbered.m_resource_name, "");
  EXPECT_EQ(numbered.m_params.at("name"), std::vector<float>{5});
  EXPECT_EQ(numbered.m_params.at("name_group"), (std::vector<float>{1, 2}));
  EXPECT_FALSE(numbered.m_color_tex);
  // The scene's (255, 127.5, 0) over 255 is (1, 0.5, 0); the one listed value replaces the first
  // channel, giving (0.25, 0.5, 0).
  EXPECT_EQ(numbered.m_average_color, glm::vec3(0.25f, 0.5f, 0.0f)) << "a short list ends as the scene's colour";
  EXPECT_EQ(numbered.m_hsv_max, glm::vec3(0.5f, 0.25f, 2.0f));
  EXPECT_EQ(numbered.m_texture_blend_weight, glm::vec4(1.0f, 0.0f, 0.0f, 1.5f)) << "the beauty switch is the third";
  EXPECT_EQ(numbered.m_offset_size, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)) << "sizes of 0 are 1024";
  EXPECT_TRUE(log.Has("FaceDetailComponent::Update: total_size is 0, 1024 is used"));
}

// Each image a member names is logged once as it loads, under the path the member holds: the small
// variant where the scene takes small images and the package has it, else the full image.
TEST_F(FaceDetail, EachTextureLoadLogsItsVariantUnderTheMembersPath) {
  const std::string image = SolidImage(4, 4, 0xFF336699);
  // Only c.png has a small variant, so with small images wanted m.png still has to fall back to
  // its full image, and no.png has nothing to fall back to.
  const int item = MakeDetail(R"({"tex_color": "c.png", "tex_mask": "m.png", "tex_gone": "no.png"})",
                              {{"c.png", image}, {"small/c.png", image}, {"m.png", image}});
  constexpr const char* kLoad = "FaceDetailComponent::FaceDetailComponent: load ";
  const struct {
    bool use_small;
    const char* colour;  // the line of c.png
    const char* not_colour;
  } cases[] = {{true, "small tex c.png", "big tex c.png"}, {false, "big tex c.png", "small tex c.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use_small);
    // A fresh capture per case keeps the counts to the loads of one construction.
    LogCapture log;
    ReadDetail(item, c.use_small);
    // The newline ends the pattern right after the path, so a line with anything appended would
    // not be counted.
    EXPECT_EQ(log.Count(std::string(kLoad) + c.colour + "\n"), 1u) << log.text();
    EXPECT_EQ(log.Count(std::string(kLoad) + c.not_colour), 0u) << log.text();
    EXPECT_EQ(log.Count(std::string(kLoad) + "big tex m.png\n"), 1u) << log.text();
    EXPECT_EQ(log.Count("tex small/"), 0u) << "the line names the member's path";
    EXPECT_EQ(log.Count("tex no.png"), 0u) << "an image in neither variant logs no load";
  }
}

TEST_F(FaceDetail, UnbindingClearsTheFirstLayerTheComponentIs) {
  struct Case {
    const char* numbers;
    bool pupil, eyebrow, eyelash;  // the layers cleared
  };
  // A layer flag counts only above 0.5, and the first match in the order pupil, eyebrow, eyelash
  // wins. So 0.6 clears the eyebrow pair although is_eyelash is 1, while a pupil flag of exactly
  // 0.5 clears nothing.
  const Case cases[] = {
      {R"("is_pupil": 1, "is_eyebrow": 1)", true, false, false},
      {R"("is_eyebrow": 0.6, "is_eyelash": 1)", false, true, false},
      {R"("is_eyelash": 1)", false, false, true},
      {R"("is_pupil": 0.5)", false, false, false},
  };
  Controller::Instance::State& state = *Current()->state;
  // One dummy texture fills all six slots, so a slot that unbinding cleared shows up as null.
  const auto layer = std::make_shared<GLTexture>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    const int item = MakeDetail(std::string("{") + c.numbers + "}");
    ASSERT_EQ(BindToInstance(CurrentEntity(), item), 1);
    EXPECT_EQ(Current()->face_detail_components.back()->m_uuid, item);
    for (auto* texture : {&state.pupil_texture, &state.pupil_mask_texture, &state.eyebrow_layer_texture,
                          &state.eyebrow_mask_texture, &state.eyelash_texture, &state.eyelash_mask_texture})
      *texture = layer;
    // Both flags are lowered after the bind, so finding them raised below proves that the
    // unbinding did it. It must raise them even in the last case, where no layer is cleared.
    state.composition_dirty = state.appearance_dirty = false;
    ASSERT_EQ(UnbindFromInstance(CurrentEntity(), item), 1);
    EXPECT_EQ(!state.pupil_texture && !state.pupil_mask_texture, c.pupil);
    EXPECT_EQ(!state.eyebrow_layer_texture && !state.eyebrow_mask_texture, c.eyebrow);
    EXPECT_EQ(!state.eyelash_texture && !state.eyelash_mask_texture, c.eyelash);
    EXPECT_TRUE(state.composition_dirty && state.appearance_dirty);
    // The list must be empty again before the next case, which looks for its own component at the
    // back.
    EXPECT_TRUE(Current()->face_detail_components.empty());
  }
}

TEST_F(FaceDetail, GroupTexturesFollowTheDrawcallKey) {
  const std::string image = SolidImage(4, 4, 0xFF0000FF);
  // Three keys are tried against this map: hat_dc names an image present in both variants, gone_dc
  // names one the package lacks, and other_dc is not listed at all.
  const int item = MakeDetail(R"({"tex_color": "c.png", "use_tex_group": 1,
                                  "name_group": {"hat_dc": "g.png", "gone_dc": "no.png"}})",
                              {{"c.png", image}, {"g.png", image}, {"small/g.png", image}});
  ASSERT_GT(MakeDetail("{}"), item);  // so the slot can be reused (the last one never is)
  const auto detail = ReadDetail(item);
  // Needed before the group calls: it turns the number use_tex_group into the flag
  // m_use_tex_group.
  detail->Update();
  LogCapture log;
  // Neither an unlisted key nor a missing image may change the colour texture, and both report
  // false.
  EXPECT_FALSE(detail->UpdateTextureColorFromGroup("other_dc", false));
  EXPECT_FALSE(detail->UpdateTextureColorFromGroup("gone_dc", false));
  EXPECT_TRUE(detail->UpdateTextureColorFromGroup("hat_dc", false));
  EXPECT_TRUE(log.Has("UpdateTextureColorFromGroup: load group tex name = hat_dc"));
  EXPECT_EQ(detail->m_color_tex_name, "g.png");
  EXPECT_NE(detail->m_color_tex, detail->m_textures.at("tex_color"));
  log.Clear();
  // True means the texture changed, so callers can tell a switch from a repeat. The empty log
  // shows that the image is not loaded again.
  EXPECT_FALSE(detail->UpdateTextureColorFromGroup("hat_dc", false)) << "already the colour texture";
  EXPECT_EQ(log.text(), "");
  // The variant is part of the texture's identity: g.png is current, but small/g.png is another
  // name, so asking for the small one is a change.
  EXPECT_TRUE(detail->UpdateTextureColorFromGroup("hat_dc", true));
  EXPECT_EQ(detail->m_color_tex_name, "small/g.png");
  detail->Update();
  EXPECT_EQ(detail->m_color_tex_name, "tex_color") << "an update puts the bundle's own texture back";

  // The item gone, another item in its slot: the component never reads that one's package.
  g_context.DestroyItemByHandle(item);
  // The successor carries its own g.png on purpose. A lookup by handle alone would find that image
  // and succeed, so the refusal below shows that the component noticed the change of item.
  const int successor = MakeDetail("{}", {{"g.png", image}});
  ASSERT_EQ(successor, item) << "the slot is reused";
  EXPECT_FALSE(detail->UpdateTextureColorFromGroup("hat_dc", false));
  EXPECT_TRUE(log.Has("UpdateTextureColorFromGroup: destory item before unbind, handle = " + std::to_string(item)));
  EXPECT_EQ(detail->m_color_tex_name, "tex_color");
}

TEST_F(FaceDetail, MipmapLevelsBoundEveryTextureOfTheBundle) {
  // The member is the highest level index, so the count is one more: 3 gives 4. Fractions are cut
  // (2.5 gives 3), negatives count as 0 (-2 gives 1), true is 1 (gives 2), and the result is
  // capped at 32.
  const std::pair<const char*, int32_t> cases[] = {{"3", 4}, {"2.5", 3}, {"-2", 1}, {"true", 2}, {"1e30", 32}};
  for (const auto& [value, levels] : cases) {
    SCOPED_TRACE(value);
    const auto detail = ReadDetail(MakeDetail(std::string(R"({"tex_color": "c.png", "mipmap_max_level": )") + value +
                                                  "}",
                                              {{"c.png", SolidImage(4, 4, 0xFFFFFFFF)}}));
    EXPECT_EQ(detail->m_mipmap_levels, levels);
    EXPECT_EQ(detail->m_textures.at("tex_color")->mipLevelCount, levels);
    // The limit is kept in its own member and must not appear among the numbers as well.
    EXPECT_EQ(detail->m_params.count("mipmap_max_level"), 0u);
  }
  // Without the member the count stays at -1, which no given value can produce, as the smallest of
  // those is 1.
  EXPECT_EQ(ReadDetail(MakeDetail("{}"))->m_mipmap_levels, -1);
}

TEST_F(FaceDetail, AFaultyOrOrphanBundleMakesNoTextures) {
  // In turn: broken JSON, a number for an image path, text for the mipmap limit, a number for a
  // group path, text inside a number list, and a number beyond the range of float.
  const char* const faults[] = {
      "{",
      R"({"tex_color": 5})",
      R"({"mipmap_max_level": "high"})",
      R"({"name_group": {"dc": 1}})",
      R"({"blend_color": ["red"]})",
      R"({"offset_x": 1e300})",
  };
  for (const char* globals : faults) {
    SCOPED_TRACE(globals);
    const int item = MakeDetail(globals);
    // The count is taken before binding and compared afterwards, so a component left registered by
    // a constructor that threw would show.
    const size_t before = Registered();
    LogCapture log;
    EXPECT_EQ(BindToInstance(CurrentEntity(), item), 0);
    // The exception is caught inside the bind and logged; the caller sees only the result 0.
    EXPECT_TRUE(log.Has("OnBind std::exception:"));
    EXPECT_EQ(Registry().count(item), 0u);
    EXPECT_EQ(UUIDOf(item), 0);
    EXPECT_EQ(Registered(), before);
  }
  EXPECT_TRUE(Current()->face_detail_components.empty());

  // No item belongs to this handle, so there is no package to read. The component must still come
  // up with its UUID and, after an update, the default placement.
  DukValue orphan_description = Eval("({name: 'face_detail', handle: -3, UUID: 9})");
  const auto orphan = Controller::MakeGLReleasable<FaceDetailComponent>(orphan_description, true);
  orphan->Update();
  EXPECT_EQ(orphan->m_uuid, 9);
  EXPECT_TRUE(orphan->m_textures.empty() && orphan->m_params.empty());
  EXPECT_EQ(orphan->m_offset_size, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
}

}  // namespace
}  // namespace kelo::test
