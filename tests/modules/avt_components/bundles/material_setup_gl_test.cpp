// Mesh materials set up from their descriptions: one table from description to material entries,
// the errors the type set-ups let through when called alone, fallbacks a scene lacks, and the
// slots' textures and a uniform drawn on the 3.3 compatibility and core contexts.
#include "modules/avt_components/bundles/material_setup.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/scene/material.h"
#include "tests/core/gl/full_frame_triangle.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::BundleTemplateType;
using MaterialType = Controller::Constants::MaterialType;
using nlohmann::json;

// Every texture a fixture table holds, in a colour of its own.
struct Swatch {
  // The name serves both as the key in the texture table and as the name given to the texture.
  const char* name;
  Rgba colour;
  // Only a swatch whose size matters to a test states it; the others are a single pixel.
  int width = 1, height = 1;
};
// These are the textures the set-ups fall back to, plus scene_only.png. That last name is in this
// table and not in the object's, so a slot that shows it proves the scene was searched for a name
// from the description.
const Swatch kSceneSwatches[] = {
    {"white", {255, 255, 255, 255}},       {"black", {0, 0, 0, 255}},
    {"normal", {128, 128, 255, 255}},      {"m_g_ao", {10, 20, 30, 255}},
    {"zero_alpha", {0, 0, 0, 0}},          {"body", {200, 100, 50, 255}},
    {"tone_mapping_lut", {1, 2, 3, 255}},  {"skin_lookup", {70, 80, 90, 255}},
    {"tex_pre_integrated_brdf", {40, 50, 60, 255}}, {"scene_only.png", {5, 200, 5, 255}},
};
// No name here occurs among the scene's, so a match can come from one table only. The 4 by 2
// swatch has unequal sides so that a swapped width and height would show.
const Swatch kObjectSwatches[] = {
    {"albedo.png", {250, 10, 10, 255}},
    {"mask.png", {10, 250, 10, 255}},
    {"base42.png", {90, 90, 200, 255}, 4, 2},
};

// Fills every pixel with the swatch's colour, four bytes each, channel i % 4 at byte i. The pixels
// are allocated as an array, so the shared pointer is given the array deleter; its default would
// call plain delete.
std::shared_ptr<GLTexture> SwatchTexture(const Swatch& s) {
  const size_t bytes = static_cast<size_t>(s.width) * s.height * 4;
  std::shared_ptr<uint8_t> pixels(new uint8_t[bytes], std::default_delete<uint8_t[]>());
  for (size_t i = 0; i < bytes; ++i) pixels.get()[i] = s.colour[i % 4];
  return std::make_shared<GLTexture>(s.name, pixels, s.width, s.height, 0, 0, 0, 4);
}

template <class Base>
class MaterialSetUp : public SceneGLFixture<Base> {
 protected:
  // The base set-up comes first so that the textures are made with the fixture's context in place.
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    for (const Swatch& s : kSceneSwatches) scene[s.name] = SwatchTexture(s);
    for (const Swatch& s : kObjectSwatches) object[s.name] = SwatchTexture(s);
  }
  // The tables drop their textures before the base fixture is taken down, the reverse of the
  // set-up order.
  void TearDown() override {
    scene.clear();
    object.clear();
    SceneGLFixture<Base>::TearDown();
  }

  // Runs the full set-up on a new Material, so nothing carries over between calls. It passes the
  // fixture's tables as they are at that moment, which lets a test empty or extend them first.
  // Note that InitMaterialOld takes the name before the type.
  std::shared_ptr<Material> Old(MaterialType type, BundleTemplateType template_type, const std::string& name,
                                const json& description) {
    auto m = std::make_shared<Material>();
    InitMaterialOld(name, type, template_type, scene, object, description, m);
    return m;
  }

  // "s:" names a scene texture, "o:" an object one.
  const std::shared_ptr<GLTexture>& Texture(const std::string& ref) {
    // Only the first letter is tested: 's' selects the scene table and anything else the object
    // table. The name starts after the colon, so "s:white" looks up "white". An unknown name
    // throws from at(), which turns a typing error in a table row into a failure.
    return (ref[0] == 's' ? scene : object).at(ref.substr(2));
  }

  MaterialTextureTable scene, object;
};

// The table tests compare entries and texture names, not pixels, and run on the one context.
class MaterialSetUpTable : public MaterialSetUp<GLTest> {};

// One description and what the material must hold after it. For params, slots and defines only the
// listed names are compared, so extra entries pass. The mode, the blend word, the culling, the
// base texture and the flags are compared for every row, so leaving them out means expecting the
// default given here.
struct Case {
  const char* label = "";
  MaterialType type = MaterialType::Default;
  BundleTemplateType template_type = BundleTemplateType::Avatar;
  // The name matters beyond the log lines: for the Nuvra type on an avatar, "EyeLeft" gets a
  // different set-up from "eyeleft".
  std::string name = {};
  const char* description = "{}";
  std::map<std::string, glm::vec4> params = {};
  std::map<std::string, std::string> slots = {};
  std::map<std::string, glm::vec4> defines = {};
  std::vector<std::string> absent = {};  // no parameter, define or slot of these names
  uint8_t mode = 0;
  // Rows with modes 0 and 3 expect this same word; rows with modes 1 and 2 give their own.
  uint32_t word0 = 0xF1717600u;
  uint8_t cull = 2;
  // The reference has the same "s:" or "o:" form as the slots. An empty one demands that the base
  // texture is null.
  std::string base_texture = {};  // "" for none
  // Left unset, the blend colour is not compared at all, which differs from asking for zero as the
  // one-half row does.
  std::optional<glm::vec4> blend_colour = {};
  // The order must match the array the table test builds from the material.
  std::array<bool, 5> flags = {false, true, false, false, false};  // outline, shadow, d2a, ar, depth
  // Null demands that no line says "is invalid"; a text demands that it appears exactly once.
  const char* log = nullptr;
};

// The colour change expected for hair and cartoon when the description has no usable colour. A
// given colour is converted: [0, 0, 255] has hue 240 of 360 degrees and expects 2/3 in x, and [0,
// 255, 0] expects 1/3.
const glm::vec4 kWhiteHsvi(0.f, 0.f, 1.f, 1.f);
// A scalar is expected in x with the other components zero, and the comparison covers all four.
glm::vec4 S(float v) { return {v, 0.f, 0.f, 0.f}; }

// Rows differ in where a texture name is searched. scene_only.png is found for tex_base_color in
// the default and cartoon rows, but the same name for tex_normal, tex_dark or the hair's
// tex_albedo gives the fallback. A change mask found in the object sets use_change_mask to 1 and
// forces use_alpha_as_mask to 0 even when the description asks for 1; with "nothing.png" the two
// come out as 0 and 1.
std::vector<Case> Cases() {
  // The blending rows follow one threshold: 0.51 blends with mode 1, while 0.5 is still opaque and
  // its tint is not read, so the colour stays zero. An additive row gives mode 2 and a tint of 0.5
  // becomes 0.21764, which is 0.5 to the power 2.2; without a tint the colour is white. When
  // cut-out and transparency are both on, cut-out wins with mode 3.
  const auto A = BundleTemplateType::Avatar;
  // A missing enable_doubleside leaves two different results: the parameter is 1 while the cull
  // mode stays 2. Only a key above one half, as in the culling row, brings the cull mode to 0.
  const auto D = MaterialType::Default;
  // In the rows with a log text, a value of the wrong type costs only its own key: the default
  // stays and the other keys are still read, so roughness is 0.25 beside a bad alphaThreshold.
  // Booleans count as numbers, as "gloss": true gives 1. Designated initialisers must keep the
  // order in which Case declares its fields, or the row does not compile.
  return {
      {.label = "default type, empty description", .type = D, .template_type = A, .name = "Face",
       .description = "{}",
       .params = {{"specular_level", S(0.5f)}, {"alpha_threshold", S(0.f)}, {"alphaThreshold", S(0.5f)},
                  {"uv_scale_offset", {1, 1, 0, 0}}, {"color", {1, 1, 1, 0}}, {"roughness", S(1.f)},
                  {"metalness", S(0.f)}, {"change_color_hsvi", kWhiteHsvi},
                  {"emissive_change_color_hsvi", kWhiteHsvi}, {"enable_doubleside", S(1.f)},
                  {"second_specular_color", {1, 1, 1, 0}}, {"scatter_smoothstep", {1, 0, 0, 0}},
                  {"specular_intensity", {1, 1, 0, 0}}, {"mask_smoothstep", {1, 1, 0, 1}},
                  {"normal_second_shfit", {0, 0, 0, 0}}},
       .slots = {{"tex_base_color", "s:white"}, {"tex_change_mask", "s:white"},
                 {"tex_metallic_gloss_ao", "s:m_g_ao"}, {"tex_normal", "s:normal"}, {"tex_emissive", "s:black"}},
       .defines = {{"use_change_mask", S(0.f)}, {"use_alpha_as_mask", S(0.f)}, {"normal_flip_x", S(0.f)}}},
      {.label = "a description that is not an object", .type = D, .template_type = A, .name = "Face",
       .description = "[1, 2]",
       .params = {{"specular_level", S(0.5f)}, {"diffuse_wrap", S(0.f)}, {"enable_doubleside", S(1.f)}},
       .slots = {{"tex_base_color", "s:white"}, {"tex_normal", "s:normal"}}},
      {.label = "default type, textures by lookup order", .type = D, .template_type = A, .name = "Face",
       .description = R"({"tex_base_color": "scene_only.png", "tex_normal": "scene_only.png",
                          "tex_change_mask": "mask.png", "use_alpha_as_mask": 1, "tex_emissive": "albedo.png",
                          "color": [0.2, 0.4, 0.6, 0.8], "normal_second_shfit_x": 0.25, "normal_flip_y": true})",
       .params = {{"color", {0.2f, 0.4f, 0.6f, 0.f}}, {"normal_second_shfit", {0.25f, 0, 0, 0}}},
       .slots = {{"tex_base_color", "s:scene_only.png"}, {"tex_normal", "s:normal"},
                 {"tex_change_mask", "o:mask.png"}, {"tex_emissive", "o:albedo.png"}},
       .defines = {{"use_change_mask", S(1.f)}, {"use_alpha_as_mask", S(0.f)}, {"normal_flip_y", S(1.f)}}},
      {.label = "a change mask the object lacks", .type = D, .template_type = A, .name = "Face",
       .description = R"({"tex_change_mask": "nothing.png", "use_alpha_as_mask": 1})",
       .slots = {{"tex_change_mask", "s:white"}},
       .defines = {{"use_change_mask", S(0.f)}, {"use_alpha_as_mask", S(1.f)}}},
      {.label = "cut-out", .type = D, .template_type = A, .name = "Face",
       .description = R"({"has_transparency": 1, "enable_cutout": 1})",
       .params = {{"enable_cutout", S(1.f)}, {"has_transparency", S(1.f)}}, .mode = 3, .word0 = 0xF1717600u},
      {.label = "additive with a tint", .type = D, .template_type = A, .name = "Face",
       .description = R"({"has_transparency": 1, "transparency_add": true, "transparency_tint_color": [0.5, 0.5, 0.5]})",
       .mode = 2, .word0 = 0xF171B601u, .blend_colour = glm::vec4(0.21764f, 0.21764f, 0.21764f, 1.f)},
      {.label = "additive without a tint", .type = D, .template_type = A, .name = "Face",
       .description = R"({"enable_transparency": 1, "transparency_add": 1})", .mode = 2, .word0 = 0xF171B601u,
       .blend_colour = glm::vec4(1.f)},
      {.label = "alpha blended just above one half", .type = D, .template_type = A, .name = "Face",
       .description = R"({"has_transparency": 0.51})", .mode = 1, .word0 = 0xF1717601u},
      {.label = "one half is opaque, and the tint stays unread", .type = D, .template_type = A, .name = "Face",
       .description = R"({"has_transparency": 0.5, "transparency_add": 1, "transparency_tint_color": [0.5, 0.5, 0.5]})",
       .blend_colour = glm::vec4(0.f)},
      {.label = "culling and queue flags", .type = D, .template_type = A, .name = "Face",
       .description = R"({"outline": 1, "cast_shadow": false, "depth_to_alpha_mask_in_ar_mode": 0.6,
                          "transparency_in_ar_mode": true, "enable_depth_write": 1, "enable_doubleside": true})",
       .params = {{"enable_doubleside", S(1.f)}}, .cull = 0, .flags = {true, false, true, true, true}},
      {.label = "a key of the wrong type, read twice, logs once and keeps its defaults", .type = D,
       .template_type = A, .name = "Face",
       .description = R"({"alphaThreshold": "x", "enable_doubleside": "yes", "roughness": 0.25})",
       .params = {{"alpha_threshold", S(0.f)}, {"alphaThreshold", S(0.5f)}, {"enable_doubleside", S(1.f)},
                  {"roughness", S(0.25f)}},
       .log = "material Face key alphaThreshold is invalid"},
      {.label = "hair, blue", .type = MaterialType::Hair, .template_type = BundleTemplateType::Hair, .name = "hair",
       .description = R"({"color_change": [0, 0, 255]})",
       .params = {{"change_color_hsvi", {2.f / 3.f, 1, 1, 1}}, {"gloss", S(0.544f)}, {"fresnel_intensity", S(0.507f)},
                  {"spec_intensity", S(1.f)}, {"albedo_intensity", S(1.f)}, {"alphaThreshold", S(0.5f)},
                  {"SpecularColor", {1, 1, 1, 0}}, {"use_change_mask", S(0.f)}},
       .slots = {{"tex_albedo", "s:white"}, {"tex_spec", "s:white"}, {"tex_normal", "s:normal"},
                 {"tex_change_mask", "s:white"}}},
      {.label = "hair, a colour of two numbers: logged, its default, later keys read", .type = MaterialType::Hair,
       .template_type = BundleTemplateType::Hair, .name = "hair",
       .description = R"({"gloss": 0.25, "color_change": [10, 20], "tex_change_mask": "mask.png"})",
       .params = {{"gloss", S(0.25f)}, {"change_color_hsvi", kWhiteHsvi}, {"use_change_mask", S(1.f)}},
       .slots = {{"tex_change_mask", "o:mask.png"}}, .log = "material hair key color_change is invalid"},
      {.label = "hair, single channels and a scene-only albedo", .type = MaterialType::Hair,
       .template_type = BundleTemplateType::Hair, .name = "hair",
       .description = R"({"S_Color_G": 0.5, "gloss": true, "tex_albedo": "scene_only.png"})",
       .params = {{"SpecularColor", {1, 0.5f, 1, 0}}, {"gloss", S(1.f)}}, .slots = {{"tex_albedo", "s:white"}}},
      {.label = "Koval without its texture", .type = MaterialType::Koval, .template_type = BundleTemplateType::Facepup,
       .name = "Brow", .description = R"({"changemask_weight_b": 0, "color_change": [0, 255, 0]})",
       .params = {{"diffuse_wrap", S(1.f)}, {"occlusion_intensity", S(1.f)}, {"fresnel_intensity", S(0.f)},
                  {"changemask_weight", {1, 1, 0, 1}}, {"change_color_hsvi", {1.f / 3.f, 1, 1, 1}},
                  {"second_specular_color", {1, 1, 1, 0}}, {"enable_second_specular", S(0.f)}},
       .slots = {{"tex_base_color", "s:white"}, {"tex_pre_integrated_brdf", "s:tex_pre_integrated_brdf"},
                 {"tex_metallic_gloss_ao", "s:m_g_ao"}, {"tex_normal", "s:normal"}, {"tex_change_mask", "s:white"}},
       .absent = {"use_change_mask"}, .base_texture = "s:white"},
      {.label = "Koval eyebrow", .type = MaterialType::Koval, .template_type = BundleTemplateType::Facepup,
       .name = "Brow",
       .description = R"({"tex_base_color": "albedo.png", "is_eyebrow": true, "tex_change_mask": "mask.png"})",
       .slots = {{"tex_base_color", "o:albedo.png"}, {"tex_change_mask", "o:mask.png"}},
       .absent = {"use_change_mask"}, .base_texture = "o:albedo.png"},
      {.label = "Koval, not quite an eyebrow", .type = MaterialType::Koval,
       .template_type = BundleTemplateType::Facepup, .name = "Brow",
       .description = R"({"tex_base_color": "albedo.png", "is_eyebrow": 0.5})",
       .slots = {{"tex_base_color", "o:albedo.png"}}},
      {.label = "cartoon, a 4x2 base", .type = MaterialType::Cartoon, .template_type = BundleTemplateType::Cartoon,
       .name = "body", .description = R"({"tex_base_color": "base42.png"})",
       .params = {{"tex_base_color_size", {4, 2, 0, 0}}, {"fresnelColor", {0.411f, 0.561f, 0.607f, 0}},
                  {"IOR", S(0.9f)}, {"alphaThreshold", S(0.5f)}, {"alpha_threshold", S(0.f)},
                  {"enable_specular_isotropic", S(1.f)}, {"change_color_hsvi", kWhiteHsvi},
                  {"use_change_mask", S(0.f)}, {"ambient_color", {1, 1, 1, 0}}},
       .slots = {{"tex_base_color", "o:base42.png"}, {"tex_beauty", "s:zero_alpha"}, {"tex_lightmap", "s:black"},
                 {"tex_emissive", "s:black"}, {"tex_dark", "s:white"}, {"tex_hair_AO", "s:white"}}},
      {.label = "cartoon transparency and masks", .type = MaterialType::Cartoon,
       .template_type = BundleTemplateType::Cartoon, .name = "body",
       .description = R"({"has_transparency": 0.3, "enable_transparency": 0.8, "tex_dark": "scene_only.png",
                          "tex_base_color": "scene_only.png", "tex_change_mask": "mask.png", "use_alpha_as_mask": 1})",
       .params = {{"has_transparency", S(0.8f)}, {"enable_transparency", S(0.8f)}, {"use_change_mask", S(1.f)},
                  {"use_alpha_as_mask", S(0.f)}, {"tex_base_color_size", {1, 1, 0, 0}}},
       .slots = {{"tex_dark", "s:white"}, {"tex_base_color", "s:scene_only.png"}, {"tex_change_mask", "o:mask.png"}},
       .mode = 1, .word0 = 0xF1717601u},
      {.label = "Nuvra eye", .type = MaterialType::Nuvra, .template_type = A, .name = "EyeLeft",
       .description = R"({"tex_base_color": "albedo.png", "opacity": 0.5})",
       .params = {{"change_color_hsvi", {1, 1, 1, 1}}, {"enable_lut", S(1.f)}, {"opacity", S(0.5f)},
                  {"use_facebeauty", S(0.f)}, {"enable_color_scale", S(0.f)}},
       .slots = {{"tex_base_color", "s:white"}, {"tex_change_mask", "s:white"}, {"tex_metallic_gloss_ao", "s:m_g_ao"}},
       .absent = {"tex_lut", "tex_lookupDirect", "tex_dsm"}},
      {.label = "Nuvra skin, an eye name in other letters", .type = MaterialType::Nuvra, .template_type = A,
       .name = "eyeleft", .description = R"({"tex_tone_mapping_lut": "tone_mapping_lut", "tex_base_color": "body"})",
       .params = {{"opacity", S(0.f)}, {"enable_lut", S(1.f)}},
       .slots = {{"tex_base_color", "s:body"}, {"tex_lut", "s:tone_mapping_lut"}, {"tex_lookupDirect", "s:white"},
                 {"tex_dsm", "s:white"}},
       .absent = {"change_color_hsvi", "use_facebeauty", "tex_change_mask"}},
      {.label = "Nuvra body from the scene", .type = MaterialType::Nuvra, .template_type = BundleTemplateType::Body,
       .name = "body", .description = "{}", .params = {{"change_color_hsvi", {1, 1, 1, 1}}},
       .slots = {{"tex_base_color", "s:body"}, {"tex_lut", "s:tone_mapping_lut"},
                 {"tex_lookupDirect", "s:skin_lookup"}}},
      {.label = "Nuvra body, its own texture", .type = MaterialType::Nuvra,
       .template_type = BundleTemplateType::Body, .name = "body", .description = R"({"tex_base_color": "albedo.png"})",
       .slots = {{"tex_base_color", "o:albedo.png"}}},
      {.label = "Nuvra on a hair bundle", .type = MaterialType::Nuvra, .template_type = BundleTemplateType::Hair,
       .name = "hair", .description = "{}", .params = {{"diffuse_wrap", S(0.f)}},
       .absent = {"enable_lut", "tex_base_color", "tex_lut"}},
  };
}

// Counts how often the text occurs, moving on by one character after each hit, so overlapping hits
// count separately.
size_t Occurrences(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

::testing::AssertionResult Near(const glm::vec4& a, const glm::vec4& b) {
  // The tolerance is absolute and applies to each component, which suits values around one and
  // absorbs rounded expectations such as 0.21764. On failure only the material's value is printed;
  // the caller adds the entry's name.
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > 1e-4f)
      return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ")";
  return ::testing::AssertionSuccess();
}

// Each row goes through the full set-up and is then compared field by field. A missing entry ends
// the whole test, so later rows do not run, while a wrong value is reported and the loop goes on.
TEST_F(MaterialSetUpTable, DescriptionsGiveTheirEntries) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.label);
    // The capture is made anew for each row and before the set-up, so the log check sees the lines
    // of this row alone.
    LogCapture log;
    auto m = Old(c.type, c.template_type, c.name, json::parse(c.description));
    for (const auto& [name, value] : c.params) {
      // Checked before at(), which would throw without saying which entry is missing.
      ASSERT_TRUE(m->m_vec4_params.count(name)) << name;
      EXPECT_TRUE(Near(m->m_vec4_params.at(name), value)) << name;
    }
    for (const auto& [name, value] : c.defines) {
      ASSERT_TRUE(m->m_defines.count(name)) << name;
      EXPECT_TRUE(Near(m->m_defines.at(name), value)) << name;
    }
    for (const auto& [slot, ref] : c.slots) {
      ASSERT_TRUE(m->m_textures.count(slot)) << slot;
      // Without this check a slot and a reference texture that both had name 0 would compare
      // equal.
      EXPECT_NE(m->m_textures.at(slot), 0u) << slot;
      // Slots hold GL names, so this shows that the very texture was bound, not merely one of the
      // same colour.
      EXPECT_EQ(m->m_textures.at(slot), Texture(ref)->getTex()) << slot << " is not " << ref;
    }
    for (const std::string& name : c.absent)
      EXPECT_FALSE(m->m_vec4_params.count(name) || m->m_defines.count(name) || m->m_textures.count(name)) << name;
    EXPECT_EQ(m->m_blend_mode, c.mode);
    EXPECT_EQ(m->m_blend_states[0], c.word0);
    // The second word is the same for every row, whatever the blend mode, so Case has no field for
    // it.
    EXPECT_EQ(m->m_blend_states[1], 0xF4717600u);
    EXPECT_EQ(m->m_cull_mode, c.cull);
    if (c.blend_colour) {
      EXPECT_TRUE(Near(m->m_blend_color, *c.blend_colour));
    }
    // Koval rows set this: without tex_base_color it is the scene's white, and with is_eyebrow
    // true it is the object's albedo. With the flag at 0.5 it stays null although the slot itself
    // is filled.
    EXPECT_EQ(m->baseTexture, c.base_texture.empty() ? nullptr : Texture(c.base_texture));
    const std::array<bool, 5> flags = {m->m_outline, m->m_cast_shadow, m->m_depth_to_alpha_mask_in_ar_mode,
                                       m->m_transparency_in_ar_mode, m->m_enable_depth_write};
    EXPECT_EQ(flags, c.flags);
    EXPECT_TRUE(m->m_dirty);
    if (c.log) {
      // Exactly one line is wanted even where the bad key is read twice, as alphaThreshold is for
      // two parameters.
      EXPECT_EQ(Occurrences(log.text(), c.log), 1u) << log.text();
    } else {
      EXPECT_FALSE(log.Has("is invalid")) << log.text();
    }
  }
}

// The list is compared whole, so an extra common parameter fails here even though the table above
// would let it pass.
TEST_F(MaterialSetUpTable, TypesWithoutASetUpGetTheCommonEntriesOnly) {
  // Keep this list in alphabetical order; the names collected from the material are sorted before
  // the comparison.
  const std::vector<std::string> common = {
      "alpha_threshold", "diffuse_wrap",  "emissive_intensity", "enable_doubleside", "enable_emissive",
      "mask_smoothstep", "scatter_color", "scatter_smoothstep", "second_specular_color", "shadow_wrap",
      "specular_intensity"};
  // Neither number selects a type set-up, so what remains is what the common step writes. The
  // unrelated key "alpha" in the description must not add an entry.
  for (int type : {7, -1}) {
    SCOPED_TRACE(type);
    auto m = Old(static_cast<MaterialType>(type), BundleTemplateType::Avatar, "Face", json::parse(R"({"alpha": 3})"));
    std::vector<std::string> names;
    for (const auto& entry : m->m_vec4_params) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, common);
    EXPECT_TRUE(m->m_textures.empty());
    EXPECT_TRUE(m->m_defines.empty());
    EXPECT_EQ(m->m_blend_mode, 0);
    EXPECT_EQ(m->m_cull_mode, 2);
  }
}

// Called directly, a set-up throws at the bad key instead of logging it and going on as
// InitMaterialOld does. What was written before the throw stays in the material, so these rows
// also fix the order in which a set-up handles its keys.
TEST_F(MaterialSetUpTable, SetUpsCalledAloneStopAtAKeyOfTheWrongType) {
  using SetUpFn = void (*)(const std::string&, const MaterialTextureTable&, const MaterialTextureTable&,
                           const json&, std::shared_ptr<Material>);
  // An empty written list is the strictest form: the material must then have no parameters and no
  // textures at all.
  struct Stop {
    const char* label;
    SetUpFn set_up;
    const char* description;
    std::vector<std::string> written;
    std::vector<std::string> unwritten;
  };
  // The written names come before the bad key in the set-up and the unwritten ones are that key's
  // entry or later ones. For hair with a null gloss, tex_normal is there but gloss is not, which
  // also shows that null counts as a wrong type and not as a missing key. Moving a read inside a
  // set-up can require changing its row.
  const Stop stops[] = {
      {"hair colour of two numbers", InitHairMaterial, R"({"color_change": [10, 20]})", {"SpecularColor", "tex_normal"},
       {"change_color_hsvi", "use_change_mask", "tex_change_mask"}},
      {"hair texture name that is a number", InitHairMaterial, R"({"tex_albedo": 5})", {}, {"tex_albedo", "gloss"}},
      {"hair null scalar", InitHairMaterial, R"({"gloss": null})", {"tex_normal"}, {"gloss"}},
      {"Koval colour of two numbers", InitKovalMaterial, R"({"color_change": [10, 20]})", {"changemask_weight"},
       {"change_color_hsvi", "enable_second_specular", "tex_pre_integrated_brdf", "second_specular_color"}},
      {"Koval eyebrow flag as text", InitKovalMaterial, R"({"is_eyebrow": "yes"})", {}, {"tex_base_color"}},
      {"Koval null factor", InitKovalMaterial, R"({"metallic_factor": null})", {"diffuse_wrap"}, {"metallic_factor"}},
      {"cartoon colour of two numbers", InitCartoonMaterial, R"({"ambient_color": [1, 1]})", {"tex_lightmap"},
       {"ambient_color", "dark_color"}},
      {"cartoon texture name that is a number", InitCartoonMaterial, R"({"tex_dark": 5})", {"tex_ilm_mask_color"},
       {"tex_dark"}},
      {"default colour of one number", InitDefaultMaterial, R"({"color": [1]})", {"invert_roughness"},
       {"color", "metalness"}},
      {"common flag as text", InitMaterialCommon, R"({"enable_doubleside": "yes"})", {"mask_smoothstep"},
       {"enable_doubleside", "emissive_intensity"}},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.label);
    auto m = std::make_shared<Material>();
    // The parse sits in the same statement and its errors share this base class, so the
    // descriptions have to stay valid JSON for the throw to come from the set-up.
    EXPECT_THROW(s.set_up("x", scene, object, json::parse(s.description), m), json::exception);
    // Looks among parameters and textures only; a define of that name does not count.
    auto has = [&m](const std::string& n) { return m->m_vec4_params.count(n) || m->m_textures.count(n); };
    for (const std::string& n : s.written) EXPECT_TRUE(has(n)) << n;
    for (const std::string& n : s.unwritten) EXPECT_FALSE(has(n)) << n;
    if (s.written.empty()) {
      EXPECT_TRUE(m->m_vec4_params.empty() && m->m_textures.empty());
    }
  }
}

// Transparency and mask each have two keys and either one is enough. The limit is exclusive, so
// 0.5 does not count and 0.51 does.
TEST_F(MaterialSetUpTable, DescriptionTestsReadBothKeysStrictlyAboveOneHalf) {
  struct Row {
    const char* description;
    // The initialisers in the rows follow this order: transparency, mask, doubleside, add.
    bool transparency, mask, doubleside, add;
  };
  // A null description behaves like an empty one, every test giving false. In the last row the
  // second key is 0 and does not cancel the first.
  const Row rows[] = {
      {"{}", false, false, false, false},
      {"null", false, false, false, false},
      {R"({"has_transparency": 0.5, "has_alphacut": 0.5})", false, false, false, false},
      {R"({"enable_transparency": 0.51, "enable_cutout": true, "enable_doubleside": 1, "transparency_add": 2})",
       true, true, true, true},
      {R"({"has_transparency": true, "enable_transparency": 0})", true, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    const json d = json::parse(r.description);
    EXPECT_EQ(IsEnableTransparency(d), r.transparency);
    EXPECT_EQ(IsEnableMask(d), r.mask);
    EXPECT_EQ(IsDoubleside(d), r.doubleside);
    EXPECT_EQ(IsTransparencyAdd(d), r.add);
  }
  // The second key is read even when the first already holds.
  EXPECT_THROW(IsEnableTransparency(json::parse(R"({"has_transparency": 1, "enable_transparency": "x"})")),
               json::exception);
  // Text is an error to the caller, not a false. In the full set-up the same description only
  // costs the key and leaves culling on.
  EXPECT_THROW(IsDoubleside(json::parse(R"({"enable_doubleside": "yes"})")), json::exception);
}

// With no fallback to be had, the slots still get entries, but with texture name 0, and the set-up
// runs to its end.
TEST_F(MaterialSetUpTable, FallbacksTheSceneLacksBindNothing) {
  scene.clear();
  object["nothing.png"] = nullptr;  // an entry without a texture counts as absent
  LogCapture log;
  auto cartoon = Old(MaterialType::Cartoon, BundleTemplateType::Cartoon, "body",
                     json::parse(R"({"tex_base_color": "nothing.png"})"));
  // With no base texture the size is zero; the 1 by 1 white fallback would have given (1, 1).
  EXPECT_TRUE(Near(cartoon->m_vec4_params.at("tex_base_color_size"), glm::vec4(0.f)));
  for (const char* slot : {"tex_base_color", "tex_beauty", "tex_dark", "tex_lightmap", "tex_emissive"})
    EXPECT_EQ(cartoon->m_textures.at(slot), 0u) << slot;
  // One line per missing name, though six slots fall back to "white".
  EXPECT_EQ(Occurrences(log.text(), "the scene has no texture"), 3u) << log.text();
  // The three names are white, black and zero_alpha, the cartoon fallbacks seen in the table.
  EXPECT_EQ(Occurrences(log.text(), "the scene has no texture white"), 1u) << log.text();

  // This comes after the counts, so its own log lines cannot change them. Without a white texture
  // to fall back to, the base texture stays null as well.
  auto koval = Old(MaterialType::Koval, BundleTemplateType::Facepup, "Brow", json::object());
  EXPECT_FALSE(koval->baseTexture);
  EXPECT_EQ(koval->m_textures.at("tex_base_color"), 0u);
}

// Both the dispatcher and a set-up called alone have to return without touching the pointer. Each
// line starts with the name of the function that refused.
TEST_F(MaterialSetUpTable, ANullMaterialIsRefusedWithALine) {
  LogCapture log;
  InitMaterialOld("Face", MaterialType::Default, BundleTemplateType::Avatar, scene, object, json::object(), nullptr);
  InitHairMaterial("hair", scene, object, json::object(), nullptr);
  EXPECT_TRUE(log.Has("InitMaterialOld: no material to set up for Face"));
  EXPECT_TRUE(log.Has("InitHairMaterial: no material to set up for hair"));
}

// Each slot's GL name samples the colour of the texture it was bound from.
template <class Base>
class MaterialSetUpPixels : public MaterialSetUp<Base> {
 protected:
  // Draws the texture alone and returns the resulting pixel. A swatch has one colour throughout,
  // so sampling at its centre gives that colour whatever the filter or size. Each call compiles
  // its own program, so no binding is left over from the slot before.
  Rgba Sample(uint32_t texture) {
    GLProgramNew program;
    program.SetVertexShader("#version 330\nin vec2 P;\nvoid main(){ gl_Position = vec4(P, 0.0, 1.0); }\n");
    program.SetFragmentShader(
        "#version 330\nuniform sampler2D tex;\nout vec4 color;\nvoid main(){ color = texture(tex, vec2(0.5)); }\n");
    EXPECT_TRUE(program.CreateProgram());
    return Draw(program, [texture](GLProgramNew& p) { p.SetTexture("tex", texture); });
  }

  // The program must already be linked, since the attribute location is asked for here. prepare
  // runs after the target is bound and cleared and before the draw, which is the place to set
  // uniforms and textures.
  template <class Prepare>
  Rgba Draw(GLProgramNew& program, Prepare&& prepare) {
    TestFramebuffer target(4, 4);
    target.Bind();
    // The clear gives a known start, so a pixel the triangle misses reads as zeros.
    ClearColor(0, 0, 0, 0);
    prepare(program);
    FullFrameTriangle triangle(glGetAttribLocation(program.program, "P"));
    EXPECT_TRUE(program.DrawElements(0, 0, GL_TRIANGLES, 3, nullptr));
    // The read happens while target is still alive and bound; its pixel lies inside the 4 by 4
    // area.
    return ReadPixel(2, 1);
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(MaterialSetUpPixels, Contexts);

// Where the table compares GL names, this checks the pixels behind them on both contexts: the
// names could match while a texture's contents were never uploaded correctly.
TYPED_TEST(MaterialSetUpPixels, EachSlotSamplesItsTexture) {
  struct Drawn {
    MaterialType type;
    BundleTemplateType template_type;
    const char* description;
    std::map<std::string, Rgba> slots;
  };
  // The expected colours repeat those of the swatches, so a changed swatch has to be changed here
  // too. Slots the description does not name show their fallback, such as the scene's "body" for a
  // Nuvra body.
  const Drawn drawn[] = {
      {MaterialType::Default, BundleTemplateType::Cloth,
       R"({"tex_base_color": "albedo.png", "tex_change_mask": "mask.png"})",
       {{"tex_base_color", {250, 10, 10, 255}},
        {"tex_change_mask", {10, 250, 10, 255}},
        {"tex_metallic_gloss_ao", {10, 20, 30, 255}},
        {"tex_normal", {128, 128, 255, 255}},
        {"tex_emissive", {0, 0, 0, 255}}}},
      {MaterialType::Nuvra, BundleTemplateType::Body, "{}",
       {{"tex_base_color", {200, 100, 50, 255}},
        {"tex_lut", {1, 2, 3, 255}},
        {"tex_lookupDirect", {70, 80, 90, 255}}}},
      {MaterialType::Cartoon, BundleTemplateType::Cartoon, R"({"tex_base_color": "base42.png"})",
       {{"tex_base_color", {90, 90, 200, 255}}, {"tex_beauty", {0, 0, 0, 0}}, {"tex_ilm_mask_color", {255, 255, 255, 255}}}},
  };
  for (const Drawn& d : drawn) {
    SCOPED_TRACE(d.description);
    auto m = this->Old(d.type, d.template_type, "x", json::parse(d.description));
    // A slot the material lacks throws from at() and ends the test; a wrong colour is reported
    // with the slot's name and the loop goes on.
    for (const auto& [slot, colour] : d.slots) EXPECT_TRUE(ColorNear(this->Sample(m->m_textures.at(slot)), colour, 1)) << slot;
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

// Runs the path a mesh draw takes through the material: defines into the program, then the link,
// then the uniforms and textures.
TYPED_TEST(MaterialSetUpPixels, BaseColourTimesColourDrawsThroughTheMaterial) {
  auto m = this->Old(MaterialType::Default, BundleTemplateType::Cloth, "cloth",
                     json::parse(R"({"color": [0.2, 0.4, 0.6]})"));
  GLProgramNew program;
  program.SetVertexShader("#version 330\nin vec2 P;\nvoid main(){ gl_Position = vec4(P, 0.0, 1.0); }\n");
  program.SetFragmentShader(
      "#version 330\nuniform block_fs { vec4 color; vec4 alpha; };\nuniform sampler2D tex_base_color;\n"
      "out vec4 o;\nvoid main(){ o = vec4(texture(tex_base_color, vec2(0.5)).rgb * color.rgb, alpha.x); }\n");
  // The defines take effect when the shaders are compiled, so they have to be in the program
  // before CreateProgram.
  m->updateProgramDefines(program);
  ASSERT_TRUE(program.CreateProgram());
  // The description names no texture, so the base is white and the result is the colour alone:
  // 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153. The full alpha shows that the block's alpha.x
  // is 1, though the description does not give it.
  EXPECT_TRUE(ColorNear(this->Draw(program, [&m](GLProgramNew& p) { m->updateProgram(p); }), {51, 102, 153, 255}, 1));
  // Shows that the values went through a uniform buffer of the material's own.
  EXPECT_NE(m->m_block_fs_buffer, 0u);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
