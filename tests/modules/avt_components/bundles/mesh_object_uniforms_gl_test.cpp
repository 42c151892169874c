// The material uniform update of a draw call: its define lines and the switches they mirror, and
// the colours, alpha and textures each material type takes from the instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "core/gl/shader_source_manager.h"
#include "core/mesh/mesh.h"
#include "core/raw_item.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/params/color_manager.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using nlohmann::json;

const glm::vec4 kOn{1, 0, 0, 0};
const glm::vec4 kOff{0.0f};

// Drives the material uniform update of a mesh object and checks what it leaves behind: the define
// lines per draw call, and the switches, vectors and texture names in that draw call's material. A
// test sets colours, textures or alpha values on the instance state, calls Update() with JSON
// settings, then reads the results with Flag(), Vec() or the material's maps. The instance and
// scene live as long as the fixture, so state set before a bundle is swapped still applies after
// it. Materials keep what earlier updates wrote until a test erases them.
class MaterialUniforms : public SceneGLFixture<GLTest> {
 protected:
  // Builds the package on first use, so a test can choose kind beforehand. Changing kind later has
  // no effect until bundle is reset, and the next call then starts over with a new object.
  Controller::MeshComponentObject& object() {
    if (!bundle) bundle = std::make_unique<MeshBundle>(TemplatePackage(kind, {"Face", "eyeL", "EyeRight", "Hair"}));
    return *bundle->object;
  }
  // Makes the material if it is missing, also when called through Flag() or Vec(). A test that
  // needs a draw call without one has to go to the object directly.
  Material& material(const std::string& name) {
    auto& slot = object().m_materials[name];
    if (!slot) slot = std::make_shared<Material>();
    return *slot;
  }
  const kelo::MeshPrimitive& Primitive() { return object().m_mesh->primitives.at(0); }
  // The update of draw call `name`; returns its define lines.
  std::string Update(const std::string& name, json settings, const kelo::MeshPrimitive* primitive = nullptr) {
    // The update passes over a draw call that has no material, and the at() below would then
    // throw.
    material(name);
    object().UpdateUniforms(name, primitive ? *primitive : Primitive(), settings, instance.get(), scene);
    return object().m_material_defines.at(name);
  }
  // Gives -1 for a switch that was not written, which equals neither kOn nor kOff, so a missing
  // switch cannot pass for one that is off.
  glm::vec4 Flag(const std::string& dc, const std::string& name) {
    auto& defines = material(dc).m_defines;
    auto it = defines.find(name);
    return it == defines.end() ? glm::vec4(-1.0f) : it->second;
  }
  // Gives -7 in every component for a vector that was not written. Tests compare with it to show
  // that an update left the vector alone.
  glm::vec4 Vec(const std::string& dc, const std::string& name) {
    auto& vectors = material(dc).m_vec4_params;
    auto it = vectors.find(name);
    return it == vectors.end() ? glm::vec4(-7.0f) : it->second;
  }
  // Only generates a texture name, without storage or an image. That is enough here, since the
  // tests compare names and do not sample these textures.
  std::shared_ptr<GLTexture> Texture(const std::string& name) {
    GLuint id = 0;
    glGenTextures(1, &id);
    return std::make_shared<GLTexture>(name, static_cast<int>(id));
  }
  static uint32_t Name(const std::shared_ptr<GLTexture>& t) { return t->GetTexture(0, false); }
  Controller::Instance::State& state() { return *instance->state; }

  std::string kind = "avatar";
  std::unique_ptr<MeshBundle> bundle;
  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
};

void ExpectNear(glm::vec4 got, glm::vec4 want, const std::string& what, float eps = 1e-4f) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], eps) << what << " component " << i;
}

TEST_F(MaterialUniforms, DefineLinesInTheirOrderWithTheSwitchesTheyMirror) {
  struct Case {
    const char* what;
    json settings;
    uint32_t arMaskMode;
    std::string defines;
    std::vector<std::string> on;
  };
  // The define text is compared whole, so order and line ends count. A number counts as on above
  // 0.5: 0.5 gives no line, 0.51 gives one. Method code 2 gives the HSV_BRIGHT_SHIFT line, code 9
  // falls back to HSV, and without a code there is no method line. A dependent key such as
  // use_alpha_as_mask gives nothing until the switch it depends on is on too.
  const std::vector<Case> cases = {
      {"empty settings", json::object(), 0, "", {}},
      {"settings of another kind read as empty", json::array({1, 2}), 0, "", {}},
      {"the recolouring example",
       {{"enable_change_color", 1}, {"color_change_type", 2}, {"use_alpha_as_mask", 1}, {"is_skin", 1}},
       0,
       "#define enable_change_color\n#define COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT\n#define USE_ALPHA_CHANGE_MASK\n"
       "#define USE_SUBSURFACE\n",
       {"enable_change_color", "SF_COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT", "use_alpha_as_mask", "SF_USE_SUBSURFACE"}},
      {"0.5 is off", {{"enable_change_color", 0.5}}, 0, "", {}},
      {"0.51 is on, without a method", {{"enable_change_color", 0.51}}, 0, "#define enable_change_color\n",
       {"enable_change_color"}},
      {"an unknown method recolours by HSV",
       {{"enable_change_color", true}, {"color_change_type", 9}},
       0,
       "#define enable_change_color\n#define COLOR_CHANGE_TYPE_HSV\n",
       {"enable_change_color", "SF_COLOR_CHANGE_TYPE_HSV"}},
      {"mask switches need recolouring", {{"use_alpha_as_mask", 1}, {"tex_change_mask", "mask.png"}}, 0, "", {}},
      {"a change mask the object does not hold",
       {{"enable_change_color", 1}, {"tex_change_mask", "missing.png"}},
       0,
       "#define enable_change_color\n",
       {"enable_change_color"}},
      {"the change mask the object holds",
       {{"enable_change_color", 1}, {"tex_change_mask", "mask.png"}},
       0,
       "#define enable_change_color\n#define use_change_mask\n",
       {"enable_change_color", "use_change_mask"}},
      {"emissive colour change needs emissive", {{"enable_change_emissive_color", 1}}, 0, "", {}},
      {"every plain line",
       {{"normal_flip_x", 1}, {"normal_flip_y", 1}, {"enable_directional_light_ao", 1}, {"base_color_only", 1},
        {"enable_second_specular", 1}, {"enable_emissive", 1}, {"enable_change_emissive_color", 1},
        {"use_alpha_as_cast_shadow", 1}, {"use_alpha_as_specalur_level", 1}, {"is_skin", 1}},
       4,
       "#define normal_flip_x\n#define normal_flip_y\n#define USE_DIRECTIONAL_LIGHT_AO\n#define USE_BASE_COLOR_ONLY\n"
       "#define USE_SECOND_SPECULAR\n#define USE_EMISSIVE\n#define enable_change_emissive_color\n"
       "#define use_alpha_as_cast_shadow\n#define use_alpha_as_specalur_level\n#define USE_SUBSURFACE\n"
       "#define use_depth_alpha_as_color\n",
       {"normal_flip_x", "normal_flip_y", "USE_DIRECTIONAL_LIGHT_AO", "base_color_only", "USE_SECOND_SPECULAR",
        "enable_emissive", "enable_change_emissive_color", "use_alpha_as_cast_shadow", "use_alpha_as_specalur_level",
        "SF_USE_SUBSURFACE", "use_depth_alpha_as_color"}},
      {"AR mask 2 draws no depth alpha", json::object(), 2, "", {}},
      {"AR mask 6 draws depth alpha", json::object(), 6, "#define use_depth_alpha_as_color\n",
       {"use_depth_alpha_as_color"}},
  };
  // A switch is compared only if it is named here, so a new one belongs in this list as well as in
  // its case.
  const std::vector<std::string> all = {"normal_flip_x", "enable_change_color", "SF_COLOR_CHANGE_TYPE_RGB",
                                        "SF_COLOR_CHANGE_TYPE_HSV", "SF_COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT",
                                        "use_change_mask", "use_alpha_as_mask", "SF_USE_SUBSURFACE",
                                        "enable_change_emissive_color", "use_depth_alpha_as_color"};
  // Held by the object, not the material, so it outlasts the erase in each round. No texture is
  // stored as missing.png, which is what that case relies on.
  object().m_textures["mask.png"] = Texture("mask.png");
  state().targetHeadColor = glm::vec3(0.2f, 0.4f, 0.6f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh material each case, after a case that turned everything on: nothing may carry over.
    object().m_materials.erase("Face");
    object().m_ar_mask_mode = c.arMaskMode;
    EXPECT_EQ(Update("Face", c.settings), c.defines);
    EXPECT_FALSE(material("Face").needsUniformUpdate);
    for (const std::string& flag : all) {
      const bool on = std::find(c.on.begin(), c.on.end(), flag) != c.on.end();
      // An off switch has to be written, not just absent: Flag() gives -1 for a missing name, so
      // the update must store the off switches as well.
      EXPECT_EQ(Flag("Face", flag), on ? kOn : kOff) << flag;
    }
    ExpectNear(Vec("Face", "skin_color_blend"), glm::vec4(0.2f, 0.4f, 0.6f, 0.0f), "skin_color_blend");
  }
}

TEST_F(MaterialUniforms, SwitchesFollowTheLatestSettingsNotTheirHistory) {
  // The material is kept between these updates, unlike in the table above, so a switch left on by
  // the first would show in the second. Code 4 is the HSL hue and saturation method.
  Update("Face", {{"enable_change_color", 1}, {"color_change_type", 4}, {"is_skin", 1}, {"skin_color_blend_alpha", 0.3}});
  EXPECT_EQ(Flag("Face", "SF_COLOR_CHANGE_TYPE_HSL_HUE_SATURATION"), kOn);
  EXPECT_FLOAT_EQ(Vec("Face", "skin_color_blend").w, 0.3f);
  EXPECT_EQ(Update("Face", {{"enable_change_color", 1}, {"color_change_type", 1}}),
            "#define enable_change_color\n#define COLOR_CHANGE_TYPE_HSV\n");
  EXPECT_EQ(Flag("Face", "SF_COLOR_CHANGE_TYPE_HSV"), kOn);
  EXPECT_EQ(Flag("Face", "SF_COLOR_CHANGE_TYPE_HSL_HUE_SATURATION"), kOff);
  EXPECT_EQ(Flag("Face", "SF_USE_SUBSURFACE"), kOff);
  EXPECT_EQ(Update("Face", json::object()), "");
  EXPECT_EQ(Flag("Face", "SF_COLOR_CHANGE_TYPE_HSV"), kOff);
  EXPECT_EQ(Flag("Face", "enable_change_color"), kOff);
}

// The draw calls' lines are built in shared storage: each keeps its own through the others' updates.
TEST_F(MaterialUniforms, EachDrawCallKeepsItsOwnLinesThroughTheOthersUpdates) {
  // The order of the keys does not decide the order of the lines: normal_flip_x stands third here
  // and comes first in the text.
  const json many = {{"enable_change_color", 1}, {"color_change_type", 5}, {"normal_flip_x", 1}, {"is_skin", 1}};
  const std::string manyLines =
      "#define normal_flip_x\n#define enable_change_color\n#define COLOR_CHANGE_TYPE_HSL_HUE_SATURATION_SHADING\n"
      "#define USE_SUBSURFACE\n";
  // The second round begins with the short text the first left for Face, so both longer lines
  // after shorter and shorter after longer are covered.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Update("Face", many), manyLines);
    EXPECT_EQ(Update("Hair", {{"base_color_only", 1}}), "#define USE_BASE_COLOR_ONLY\n");
    EXPECT_EQ(object().m_material_defines.at("Face"), manyLines);
    EXPECT_EQ(Update("Face", {{"is_skin", 1}}), "#define USE_SUBSURFACE\n");
    EXPECT_EQ(object().m_material_defines.at("Hair"), "#define USE_BASE_COLOR_ONLY\n");
  }
}

TEST_F(MaterialUniforms, AMistypedKeyRaisesAndKeepsTheOldLinesAndThePendingUpdate) {
  Update("Face", {{"is_skin", 1}});
  // The first update cleared the mark, so it is set by hand to show that a failed update does not
  // clear it.
  material("Face").needsUniformUpdate = true;
  // A wrong type in three places: a switch, an average colour and a mask file name. In the third
  // the recolouring switch itself is valid and only the mask name is not.
  for (json bad : {json{{"enable_change_color", "yes"}}, json{{"color_from", "hair_color"}, {"average_color", 3}},
                   json{{"enable_change_color", 1}, {"tex_change_mask", 5}}}) {
    json settings = bad;
    EXPECT_ANY_THROW(object().UpdateUniforms("Face", Primitive(), settings, instance.get(), scene)) << bad.dump();
    EXPECT_EQ(object().m_material_defines.at("Face"), "#define USE_SUBSURFACE\n");
    EXPECT_TRUE(material("Face").needsUniformUpdate);
  }
  // A draw call without a material is not updated.
  json settings = {{"is_skin", 1}};
  // Called on the object directly, because Update() would first make the material whose absence is
  // tested.
  object().UpdateUniforms("Neck", Primitive(), settings, instance.get(), scene);
  EXPECT_FALSE(object().m_material_defines.count("Neck"));
}

TEST_F(MaterialUniforms, EyesOfAHeadRecolourTheIrisOrTakeTheComposedPupil) {
  // The instance's own iris colour, the scene's default: the average of the painted eyes.
  ASSERT_TRUE(state().color_change_items.count("iris_color"));
  // The settings have no enable_change_color; for an eye of an avatar the iris colour on the
  // instance turns recolouring on.
  EXPECT_EQ(Update("eyeL", {{"material_type", 1}}), "#define enable_change_color\n");
  ExpectNear(Vec("eyeL", "change_color_hsvi"), glm::vec4(0.0621f, 0.596f, 0.3882f, 1.0f), "change_color_hsvi", 1e-3f);
  ExpectNear(Vec("eyeL", "hsv_shift"), glm::vec4(0.0f), "hsv_shift", 1e-5f);
  ExpectNear(Vec("eyeL", "hsv_max"), glm::vec4(1, 1, 1, 0), "hsv_max");
  ExpectNear(Vec("eyeL", "eye_uv_scale"), glm::vec4(1.75f, 0, 0, 0), "eye_uv_scale");
  EXPECT_FALSE(material("eyeL").m_textures.count("tex_base_color"));
  // Without one the eye is not recoloured, and reading makes none.
  state().color_change_items.erase("iris_color");
  // Vectors of the earlier update would otherwise still be in the material, and the count checks
  // below would fail.
  object().m_materials.erase("eyeL");
  EXPECT_EQ(Update("eyeL", {{"material_type", 1}}), "");
  EXPECT_FALSE(material("eyeL").m_vec4_params.count("change_color_hsvi"));
  EXPECT_FALSE(material("eyeL").m_vec4_params.count("hsv_shift"));
  EXPECT_FALSE(state().color_change_items.count("iris_color"));

  // A copy, so that the sclera scale does not alter the mesh of the package.
  kelo::MeshPrimitive sclera = Primitive();
  sclera.sclera_scale = 2.0f;
  state().tex_pupil = Texture("pupil");
  Update("EyeRight", {{"material_type", 1}}, &sclera);
  // 1.75 / 2: the eye's scale is divided by the primitive's sclera scale.
  ExpectNear(Vec("EyeRight", "eye_uv_scale"), glm::vec4(0.875f, 0, 0, 0), "eye_uv_scale");
  EXPECT_EQ(material("EyeRight").m_textures.at("tex_base_color"), Name(state().tex_pupil));
  // The package's own eye scale, when its record names one, over the instance's.
  auto info = std::make_shared<Controller::AVTServerInfo>();
  info->eye_uv_scale = 3.0f;
  // The record counts only with has_eye_uv_scale set. Until then its 3 is ignored and the result
  // stays 0.875; afterwards it is 3 / 2 = 1.5.
  bundle->component->m_server_info = info;
  Update("EyeRight", {{"material_type", 1}}, &sclera);
  ExpectNear(Vec("EyeRight", "eye_uv_scale"), glm::vec4(0.875f, 0, 0, 0), "record without the key");
  info->has_eye_uv_scale = true;
  Update("EyeRight", {{"material_type", 1}}, &sclera);
  ExpectNear(Vec("EyeRight", "eye_uv_scale"), glm::vec4(1.5f, 0, 0, 0), "record with the key");

  // The composition's pupil layer, not recoloured.
  state().pupil_texture = Texture("composed pupil");
  state().pupil_avg_hsv = glm::vec3(0.1f, 0.2f, 0.3f);
  state().pupil_target_hsv = glm::vec4(0.5f, 0.5f, 0.5f, 2.0f);
  EXPECT_EQ(Update("eyeL", {{"material_type", 1}}), "");
  // Target minus average for each channel: 0.5 - 0.1, 0.5 - 0.2, 0.5 - 0.3. The target's fourth
  // component goes to change_color_hsvi, not into the shift.
  ExpectNear(Vec("eyeL", "hsv_shift"), glm::vec4(0.4f, 0.3f, 0.2f, 0.0f), "hsv_shift");
  ExpectNear(Vec("eyeL", "change_color_hsvi"), glm::vec4(0.5f, 0.5f, 0.5f, 2.0f), "change_color_hsvi");
  // tex_pupil is still set from above, so this also shows that the composed layer goes before it.
  EXPECT_EQ(material("eyeL").m_textures.at("tex_base_color"), Name(state().pupil_texture));
}

TEST_F(MaterialUniforms, HeadAndBodySkinScaleByTheSkinColour) {
  state().avgHeadColor = glm::vec3(0.5f, 0.0f, 1.0f);  // a black channel is bounded, not infinite
  state().targetHeadColor = glm::vec3(0.25f, 0.5f, 1.0f);
  state().skin_spec_intensity = 0.7f;
  state().lip_color_scale = glm::vec3(0.9f, 0.8f, 0.7f);
  state().composed_main_texture = Texture("head");
  Update("Face", {{"material_type", 1}});
  // Target divided by average, with a small average raised to a floor first. Green gives 0.5 / 0.1
  // = 5; red is 0.25 / 0.5 and blue 1 / 1.
  ExpectNear(Vec("Face", "colorScale"), glm::vec4(0.5f, 5.0f, 1.0f, 0.0f), "colorScale");
  ExpectNear(Vec("Face", "skin_spec_intensity"), glm::vec4(0.7f, 0, 0, 0), "skin_spec_intensity");
  ExpectNear(Vec("Face", "lip_color_scale"), glm::vec4(0.9f, 0.8f, 0.7f, 0.0f), "lip_color_scale");
  EXPECT_EQ(material("Face").m_textures.at("tex_base_color"), Name(state().composed_main_texture));

  // kind is read only when the package is built, so the old bundle goes first. The instance keeps
  // its skin colours and the composed head for the second half.
  bundle.reset();
  kind = "body";
  Update("Face", {{"material_type", 1}});
  ExpectNear(Vec("Face", "colorScale"), glm::vec4(0.5f, 5.0f, 1.0f, 0.0f), "body colorScale");
  EXPECT_EQ(Vec("Face", "lip_color_scale"), glm::vec4(-7.0f));
  EXPECT_FALSE(material("Face").m_textures.count("tex_base_color"));
}

// Clothes packed with a body recolour as clothes of their own would, its skin by the skin colour.
TEST_F(MaterialUniforms, ABodysPartsTakeTheColourTheirMaterialsName) {
  kind = "body";
  state().avgHeadColor = glm::vec3(0.5f);
  state().targetHeadColor = glm::vec3(0.25f, 0.5f, 1.0f);
  // An average of (0.5, 0.25, 0.25) is hue 0, saturation 0.5 and value 0.5, the source that both
  // halves of the shirt check measure from.
  const json shirt = {{"material_type", 1}, {"enable_change_color", 1}, {"color_from", "shirt_color"},
                      {"color_change_type", 2}, {"average_color", {0.5, 0.25, 0.25}}};
  EXPECT_EQ(Update("shoulders", shirt), "#define enable_change_color\n#define COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT\n");
  // Not set yet: the colour is the texture's average, so the value shift leaves the texture as it
  // is (the average's hue, saturation and value, a value ratio of 1, no shift), and no colour is made.
  ExpectNear(Vec("shoulders", "change_color_hsvi"), glm::vec4(0.0f, 0.5f, 0.5f, 1.0f), "unset change_color_hsvi");
  ExpectNear(Vec("shoulders", "hsv_shift"), glm::vec4(0.0f), "unset hsv_shift");
  EXPECT_FALSE(state().color_change_items.count("shirt_color"));
  ExpectNear(Vec("shoulders", "hsv_max"), glm::vec4(1, 1, 1, 0), "hsv_max");
  ExpectNear(Vec("shoulders", "colorScale"), glm::vec4(0.5f, 1.0f, 2.0f, 0.0f), "colorScale");
  // Green: a third of a turn on, saturation and value from a half to 1.
  state().color_change_items["shirt_color"].SetRGB(glm::vec3(0.0f, 255.0f, 0.0f));
  Update("shoulders", shirt);
  ExpectNear(Vec("shoulders", "hsv_shift"), glm::vec4(1.0f / 3.0f, 0.5f, 0.5f, 0.0f), "hsv_shift");
  // The last component is the value ratio, 1 / 0.5 = 2; the first three are the target's own hue,
  // saturation and value.
  ExpectNear(Vec("shoulders", "change_color_hsvi"), glm::vec4(1.0f / 3.0f, 1.0f, 1.0f, 2.0f), "change_color_hsvi");

  EXPECT_EQ(Update("head", {{"material_type", 1}, {"enable_change_color", 1}, {"color_from", "skin_color"},
                            {"color_change_type", 0}}),
            "#define enable_change_color\n#define COLOR_CHANGE_TYPE_RGB\n");
  // With the RGB method the vector holds the target skin colour divided by the average one, not
  // hue, saturation and value, with 1 in the last component.
  ExpectNear(Vec("head", "change_color_hsvi"), glm::vec4(0.5f, 1.0f, 2.0f, 1.0f), "skin change_color_hsvi");
}

TEST_F(MaterialUniforms, DrawCallsTakeTheColoursOfTheirTypeAndTheColoursTheirMaterialsName) {
  struct Case {
    const char* kind;
    json materials;
    std::vector<std::string> taken, not_taken;
  };
  // The kind matters: the same skin material takes lip_color in an avatar and not in a body. In a
  // body a named shirt_color comes on top of skin_color, and an empty color_from leaves hair with
  // hair_color. A malformed record gives no match instead of raising, unlike the update, where a
  // mistyped key throws.
  const std::vector<Case> cases = {
      {"body", {{"Face", {{"material_type", 1}}}}, {"skin_color"}, {"lip_color", "shirt_color", "hair_color"}},
      {"body", {{"Face", {{"material_type", 1}, {"color_from", "shirt_color"}}}}, {"shirt_color", "skin_color"}, {}},
      {"avatar", {{"Face", {{"material_type", 1}}}}, {"skin_color", "lip_color"}, {"iris_color"}},
      {"hair", {{"Hair", {{"material_type", 2}, {"color_from", ""}}}}, {"hair_color"}, {"", "skin_color"}},
      {"default", {{"Face", {{"emissive_color_from", "glow"}, {"outline_color_from", "edge"}}}}, {"glow", "edge"},
       {"skin_color"}},
      {"hat", {{"Face", {{"material_type", 0}, {"color_from", "hat_color"}}}}, {"hat_color"}, {"skin_color"}},
      // The composed head, which the skin colour tints, and the face layers, which it does not.
      {"facepup", {{"Face", {{"material_type", 3}, {"color_from", ""}}}}, {"skin_color"}, {"lip_color"}},
      {"facepup", {{"Face", {{"material_type", 3}, {"color_from", "eyebrow_color"}}}}, {"eyebrow_color"},
       {"skin_color"}},
      {"default", {{"Face", {{"use_facebeauty", 1}}}}, {"skin_color"}, {}},
      {"default", {{"Face", {{"use_facebeauty", 1}, {"is_eyelash", true}}}}, {}, {"skin_color"}},
      {"default", {{"Face", {{"use_facebeauty", "yes"}}}}, {}, {"skin_color"}},
      // A material of no draw call, one that is no object, a type of the wrong kind: none takes it.
      {"body", {{"Sleeve", {{"color_from", "sleeve_color"}}}, {"Face", 3}}, {}, {"sleeve_color", "skin_color"}},
      {"body", {{"Face", {{"material_type", "one"}, {"color_from", 7}}}}, {}, {"skin_color"}},
      {"body", json::array({1}), {}, {"skin_color"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.materials.dump());
    bundle.reset();
    kind = c.kind;
    // TakesColour() is asked with nothing but a colour name, so the record is put straight on the
    // object and no update runs first.
    object().m_materials_json = c.materials;
    for (const std::string& colour : c.taken) EXPECT_TRUE(object().TakesColour(colour)) << colour;
    for (const std::string& colour : c.not_taken) EXPECT_FALSE(object().TakesColour(colour)) << colour;
  }
}

TEST_F(MaterialUniforms, HairAndKovalTakeTheirNamedColours) {
  // In this mode the item does not recolour the hair; SetRGB() below moves it to mode 2, where it
  // does.
  state().color_change_items["hair_color"].mode = 1;
  state().color_change_items.erase("eyebrow_color");
  EXPECT_EQ(Update("Hair", {{"material_type", 2}}), "");
  EXPECT_EQ(Vec("Hair", "change_color_hsvi"), glm::vec4(-7.0f));
  state().color_change_items["hair_color"].SetRGB(glm::vec3(255.0f, 0.0f, 0.0f));
  ASSERT_EQ(state().color_change_items["hair_color"].mode, 2);
  EXPECT_EQ(Update("Hair", {{"material_type", 2}}), "#define enable_change_color\n");
  ExpectNear(Vec("Hair", "change_color_hsvi"), glm::vec4(0.0f, 1.0f, 1.0f, 1.0f), "hair change_color_hsvi");

  // The eyebrow colour: the composed layer, else the material's own base texture, else nothing.
  const json koval = {{"material_type", 3}, {"color_from", "eyebrow_color"}};
  // No eyebrow colour: the material's own colour stays, and none is made.
  Update("Face", koval);
  EXPECT_EQ(Vec("Face", "change_color_hsvi"), glm::vec4(-7.0f));
  EXPECT_FALSE(material("Face").m_textures.count("tex_base_color"));
  EXPECT_FALSE(state().color_change_items.count("eyebrow_color"));
  state().color_change_items["eyebrow_color"].SetRGB(glm::vec3(0.0f, 0.0f, 255.0f));
  Update("Face", koval);
  ExpectNear(Vec("Face", "change_color_hsvi"), glm::vec4(2.0f / 3.0f, 1.0f, 1.0f, 1.0f), "koval change_color_hsvi");
  // The sources are added from the weaker to the stronger: the material's own texture first, then
  // the composed layer, which replaces it.
  material("Face").baseTexture = Texture("own brow");
  Update("Face", koval);
  EXPECT_EQ(material("Face").m_textures.at("tex_base_color"), Name(material("Face").baseTexture));
  state().eyebrow_layer_texture = Texture("composed brow");
  Update("Face", koval);
  EXPECT_EQ(material("Face").m_textures.at("tex_base_color"), Name(state().eyebrow_layer_texture));
}

TEST_F(MaterialUniforms, GeneralRecolouringByMethod) {
  Controller::ColorChangeItem& hair = state().color_change_items["hair_color"];
  hair.mode = 2;
  // Against the grey average below, whose value is 0.5, this gives a value ratio of 0.5 and a
  // difference of -0.25.
  hair.hsv = glm::vec3(0.0f, 0.0f, 0.25f);
  struct Case {
    const char* what;
    json settings;
    const char* vector;
    glm::vec4 value;
  };
  state().avgHeadColor = glm::vec3(0.5f);
  state().targetHeadColor = glm::vec3(0.25f, 0.5f, 1.0f);
  const json grey = {0.5, 0.5, 0.5};
  // Codes 2 and -1 put the value ratio in the fourth component: 0.25 / 0.5 = 0.5, or 0.25 / 0.1 =
  // 2.5 where a black average is raised to the floor. Code 0 ignores the named item and takes the
  // skin ratio. alpha_change reads (1, 0) by default, (0, 0.25) for an override and (1, 0.3) for
  // an offset; the instance's fade of 0.25 goes before the 0.9 in the settings. The emissive
  // average is on a 0 to 255 scale, so 127.5 counts as 0.5.
  const std::vector<Case> cases = {
      {"value shift, V ratio", {{"color_from", "hair_color"}, {"color_change_type", 2}, {"average_color", grey}},
       "change_color_hsvi", {0.0f, 0.0f, 0.25f, 0.5f}},
      {"value shift, hue difference", {{"color_from", "hair_color"}, {"color_change_type", 3}, {"average_color", grey}},
       "hsv_shift", {0.0f, 0.0f, -0.25f, 0.0f}},
      {"a negative code shifts too", {{"color_from", "hair_color"}, {"color_change_type", -1}, {"average_color", grey}},
       "change_color_hsvi", {0.0f, 0.0f, 0.25f, 0.5f}},
      {"a black average is bounded", {{"color_from", "hair_color"}, {"color_change_type", 2}, {"average_color", {0, 0, 0}}},
       "change_color_hsvi", {0.0f, 0.0f, 0.25f, 2.5f}},
      {"an average colour keeps the value", {{"color_from", "beard_color"}, {"color_change_type", 2},
                                              {"average_color", grey}},
       "change_color_hsvi", {0.0f, 0.0f, 0.5f, 1.0f}},
      {"a colour never set is the texture's average", {{"color_from", "new_color"}, {"color_change_type", 2},
                                                        {"average_color", grey}},
       "change_color_hsvi", {0.0f, 0.0f, 0.5f, 1.0f}},
      {"an hsv colour never set is all ones", {{"color_from", "new_color"}, {"color_change_type", 1}},
       "change_color_hsvi", {1.0f, 1.0f, 1.0f, 1.0f}},
      {"rgb scales by the skin", {{"color_from", "hair_color"}, {"color_change_type", 0}}, "change_color_hsvi",
       {0.5f, 1.0f, 2.0f, 1.0f}},
      {"hsv takes the item", {{"color_from", "hair_color"}, {"color_change_type", 1}}, "change_color_hsvi",
       {0.0f, 0.0f, 0.25f, 1.0f}},
      {"hue and saturation shading", {{"color_from", "beard_color"}, {"color_change_type", 5}, {"average_color", grey}},
       "hsl_shift", {0.0f, 0.0f, 0.0f, 0.0f}},
      {"bright max", {{"bright_max", 0.8}}, "hsv_max", {1.0f, 1.0f, 0.8f, 0.0f}},
      {"alpha multiplies by default", json::object(), "alpha_change", {1, 0, 0, 0}},
      {"default alpha weight", json::object(), "alpha_change_weight", {1, 0, 0, 0}},
      {"alpha override from the instance", {{"alpha_from", "fade"}, {"alpha_change_type", 1}, {"alpha", 0.9}},
       "alpha_change", {0.0f, 0.25f, 0.0f, 0.0f}},
      {"alpha offset from the setting", {{"alpha_from", "unknown"}, {"alpha_change_type", 2}, {"alpha", 0.3}},
       "alpha_change_weight", {1.0f, 1.0f, 0.0f, 0.0f}},
      {"offset value", {{"alpha_change_type", 2}, {"alpha", 0.3}}, "alpha_change", {1.0f, 0.3f, 0.0f, 0.0f}},
      {"emissive of a known colour, unscaled", {{"emissive_color_from", "hair_color"}, {"average_emissive_color", {0, 0, 127.5}}},
       "emissive_change_color_hsvi", {0.0f, 0.0f, 0.25f, 0.5f}},
      // Only a colour given recolours the emissive; a texture's average leaves it.
      {"emissive of an average colour", {{"emissive_color_from", "beard_color"}, {"average_emissive_color", {0, 0, 127.5}}},
       "emissive_change_color_hsvi", glm::vec4(-7.0f)},
  };
  state().alpha_values["fade"] = 0.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Several rows check a vector of the same name, so a value left by an earlier row could decide
    // a later one.
    object().m_materials.erase("Hair");
    Update("Hair", c.settings);
    ExpectNear(Vec("Hair", c.vector), c.value, c.vector);
  }
  EXPECT_FALSE(state().alpha_values.count("unknown"));
  EXPECT_FALSE(state().color_change_items.count("new_color"));
  // An emissive colour the instance does not know is not made.
  object().m_materials.erase("Hair");
  Update("Hair", {{"emissive_color_from", "glow"}});
  EXPECT_EQ(Vec("Hair", "emissive_change_color_hsvi"), glm::vec4(-7.0f));
  EXPECT_FALSE(state().color_change_items.count("glow"));
}

TEST_F(MaterialUniforms, HueSaturationTakesTheTableShiftAndTheAverage) {
  // The record maps a grey source to a red target. Its param reads as degrees and percentages: 36
  // / 360 = 0.1, -50 / 100 = -0.5 and 10 / 100 = 0.1, the shift expected below.
  Controller::ColorManager::Inst().LoadHusSaturationParams(
      json::parse(R"({"hue_saturation_params": [{"src": [127, 127, 127], "tar": [255, 0, 0], "param": [36, -50, 10]}]})"));
  state().color_change_items["red_color"].SetRGB(glm::vec3(255.0f, 0.0f, 0.0f));
  Update("Hair", {{"color_from", "red_color"}, {"color_change_type", 4}, {"average_color", {0.5, 0.5, 0.5}}});
  // The average of 0.5 is 127.5 on the record's scale, close enough to its 127 for the record to
  // be found.
  ExpectNear(Vec("Hair", "hsl_shift"), glm::vec4(0.1f, -0.5f, 0.1f, 0.0f), "hsl_shift");
  ExpectNear(Vec("Hair", "average_color"), glm::vec4(0.5f, 0.5f, 0.5f, 0.0f), "average_color");
  // The shading form: the target's hue and saturation, lightness relative to the source.
  Update("Hair", {{"color_from", "red_color"}, {"color_change_type", 5}, {"average_color", {0.25, 0.25, 0.25}}});
  // Red has hue 0, saturation 1 and lightness 0.5. The rise from 0.25 is taken as a share of what
  // is left up to 1: 0.25 / 0.75, one third.
  ExpectNear(Vec("Hair", "hsl_shift"), glm::vec4(0.0f, 1.0f, (0.5f - 0.25f) / 0.75f, 0.0f), "shading hsl_shift", 2e-3f);
}

// Two items' data bundles, each configuring a scene of its own, preload a shift for the same pair:
// each scene's avatar draws with its own bundle's, and an avatar no bundle configures with neither.
TEST_F(MaterialUniforms, EachAvatarTakesOnlyItsOwnDataBundlesTransfers) {
  auto& manager = Controller::ColorManager::Inst();
  // Their addresses tell whose records are whose, so both have to live until ForgetRecordsOf() at
  // the end.
  const auto first = std::make_shared<CRawItem>(), second = std::make_shared<CRawItem>();
  // Makes a record for the same grey to blue pair each time, differing only in its hue in degrees:
  // 36 comes out as 0.1 and 72 as 0.2.
  const auto records = [](int hue) {
    return Controller::ColorManager::ReadHusSaturationParams(json::parse(
        R"({"hue_saturation_params": [{"src": [127, 127, 127], "tar": [0, 0, 255], "param": [)" +
        std::to_string(hue) + ", 0, 0]}]}"));
  };
  manager.AppendHusSaturationRecords(records(36), first.get());
  manager.AppendHusSaturationRecords(records(72), second.get());
  auto other = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  auto avatar = std::make_shared<Controller::Instance>(other, nullptr, -1);
  // This ties a scene to its records: the item in data_items is the one the records were appended
  // under.
  scene->data_items.push_back(first);
  other->data_items.push_back(second);
  const json settings = {{"color_from", "blue"}, {"color_change_type", 4}, {"average_color", {0.5, 0.5, 0.5}}};
  // Does by hand what Update() does, since that one is bound to the fixture's own instance and
  // scene. The material is erased first, so the shift read is the one this call wrote.
  const auto hue = [&](Controller::Instance& drawn, const std::shared_ptr<Controller::SceneParams>& in) {
    drawn.state->color_change_items["blue"].SetRGB(glm::vec3(0.0f, 0.0f, 255.0f));
    object().m_materials.erase("Hair");
    material("Hair");
    json s = settings;
    object().UpdateUniforms("Hair", Primitive(), s, &drawn, in);
    return Vec("Hair", "hsl_shift").x;
  };
  EXPECT_NEAR(hue(*instance, scene), 0.1f, 1e-5f);
  EXPECT_NEAR(hue(*avatar, other), 0.2f, 1e-5f);
  auto plain = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  auto unconfigured = std::make_shared<Controller::Instance>(plain, nullptr, -1);
  const float searched = hue(*unconfigured, plain);
  // The plain scene has no data item, so neither record may apply. Which shift comes out instead
  // is left open; it only has to differ from both 0.1 and 0.2 by more than 0.001.
  EXPECT_GT(std::min(std::abs(searched - 0.1f), std::abs(searched - 0.2f)), 1e-3f);
  // The manager outlives this test and the items do not: records left behind would be filed under
  // addresses that no longer belong to them. The checks above are all EXPECT, so a failed one
  // still gets here.
  manager.ForgetRecordsOf(first.get());
  manager.ForgetRecordsOf(second.get());
}

TEST_F(MaterialUniforms, FaceBeautyLayersReplaceThePackageTextures) {
  state().eyebrow_layer_texture = Texture("brow layer");
  state().eyebrow_mask_texture = Texture("brow mask");
  // With this set the eyebrow recolours although the settings have no enable_change_color.
  state().eyebrow_change_color = true;
  state().eyebrow_target_hsv = glm::vec4(0.3f, 0.4f, 0.5f, 0.6f);
  state().tex_pupil = Texture("pupil");
  const std::string lines =
      Update("Face", {{"use_facebeauty", 1}, {"is_eyebrow", 1}, {"is_pupil", 1}, {"color_change_type", 1}});
  // is_eyebrow and is_pupil are both on, and the eyebrow wins: its layer is the base texture, not
  // the pupil. The mask line comes from the instance's mask layer; the settings name no
  // tex_change_mask.
  EXPECT_EQ(lines, "#define enable_change_color\n#define COLOR_CHANGE_TYPE_HSV\n#define use_change_mask\n");
  EXPECT_EQ(material("Face").m_textures.at("tex_base_color"), Name(state().eyebrow_layer_texture));
  EXPECT_EQ(material("Face").m_textures.at("tex_change_mask"), Name(state().eyebrow_mask_texture));
  ExpectNear(Vec("Face", "change_color_hsvi"), glm::vec4(0.3f, 0.4f, 0.5f, 0.6f), "change_color_hsvi");

  // Without its composed layer the pupil falls back to the head's pupil texture.
  EXPECT_EQ(Update("Hair", {{"use_facebeauty", 1}, {"is_pupil", 1}}), "");
  EXPECT_EQ(material("Hair").m_textures.at("tex_base_color"), Name(state().tex_pupil));

  // Neither layer: the composed head, as beauty texture when the composition fills with zero alpha.
  state().composed_main_texture = Texture("head");
  // Face still holds the brow layer from the first update, so the composed head has to overwrite
  // it.
  Update("Face", {{"use_facebeauty", 1}});
  EXPECT_EQ(material("Face").m_textures.at("tex_base_color"), Name(state().composed_main_texture));
  object().m_use_beauty_texture = true;
  // eyeL has not been updated in this test, so its missing tex_base_color shows that the head goes
  // to tex_beauty instead of to both.
  Update("eyeL", {{"use_facebeauty", 1}});
  EXPECT_EQ(material("eyeL").m_textures.at("tex_beauty"), Name(state().composed_main_texture));
  EXPECT_FALSE(material("eyeL").m_textures.count("tex_base_color"));
}

// The vectors reach the fragment shader through the material's own block, not as loose uniforms.
TEST_F(MaterialUniforms, TheIrisShiftIsDrawnThroughTheFragmentBlock) {
  // Needs no vertex data: gl_VertexID modulo 4 picks the corners (-1, -1), (1, -1), (1, 1) and
  // (-1, 1) of the target. SHADER_NAME carries the name by which the draw call below asks for the
  // source.
  static const char kVs[] =
      "#version 330\n#define SHADER_NAME uniforms_test_vs\n"
      "void main(){ int i = gl_VertexID % 4;\n"
      "  vec2 c = vec2((i == 1 || i == 2) ? 1.0 : -1.0, i >= 2 ? 1.0 : -1.0);\n"
      "  gl_Position = vec4(c, 0.0, 1.0); }\n";
  // Puts the shift in rgb and hsv_max.r in alpha, so one pixel shows both vectors. If the two were
  // written to the block at swapped or wrong offsets, the colour would change.
  static const char kFs[] =
      "#version 330\n#define SHADER_NAME uniforms_test_fs\nout vec4 color;\n"
      "layout(std140) uniform block_fs { vec4 hsv_max; vec4 hsv_shift; };\n"
      "void main(){ color = vec4(hsv_shift.rgb, hsv_max.r); }\n";
  const auto sources = std::make_shared<ShaderSourceManager>();
  sources->AddShaderSource(kVs);
  sources->AddShaderSource(kFs);
  // In hue, saturation and value this is (0.3958, 0.8, 0.7843). Less the painted iris at (0.0621,
  // 0.596, 0.3882), that leaves the shift the pixel shows; hue 0.3337 * 255 is the 85 in red. All
  // three differences are positive, so the colour target does not clip them.
  state().color_change_items["iris_color"].SetRGB(glm::vec3(40.0f, 200.0f, 100.0f));
  Update("eyeL", {{"material_type", 1}});
  Controller::MeshComponentObject& o = object();
  if (!o.m_draw_mesh) o.m_draw_mesh = o.m_mesh;
  std::vector<float> none;
  o.ComputeBlendshape(none, 0, 0);
  // Points into m_draw_mesh, the mesh that is drawn, so it is looked up after that has been set.
  const kelo::MeshPrimitive* eye = nullptr;
  for (const kelo::MeshPrimitive& p : o.m_draw_mesh->primitives)
    if (p.name == "eyeL") eye = &p;
  ASSERT_NE(eye, nullptr);
  o.m_vertex_shader_names["eyeL"] = "uniforms_test_vs";
  o.m_fragment_shader_names["eyeL"] = "uniforms_test_fs";

  TestFramebuffer target(8, 8);
  target.Bind();
  // The quad must reach the pixel unchanged: depth or culling could drop it, and blending would
  // mix by its alpha, which carries data here.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  ClearColor(0, 0, 0, 0);
  std::map<std::string, std::shared_ptr<GLProgramNew>> programs;
  const std::string pass = Controller::ProgramPassText(4, o.m_material_defines.at("eyeL"), "uniforms_test_vs",
                                                       "uniforms_test_fs");
  o.RenderBlendshape("eyeL", *eye, static_cast<int>(eye->index_count), pass, sources, programs, false, "");
  // From the painted iris to (40, 200, 100): (0.3337, 0.2040, 0.3961), and hsv_max's 1.
  EXPECT_TRUE(ColorNear(ReadPixel(4, 4), {85, 52, 101, 255}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test
