// The controller bundle's global data read from fixture bundles of ours.
#include "modules/avt_components/params/controller_global_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/scene/post_processor.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "utils/version.h"

namespace kelo::test {
namespace {

using Controller::BoneGroup;
using Controller::ControllerGlobalParams;
using Controller::Light;
using nlohmann::json;

// Moves on by one character after each hit, so overlapping matches count: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

::testing::AssertionResult Near(glm::vec3 actual, glm::vec3 expected) {
  // The tolerance absorbs float rounding from the lights' angles, where a cosine of 90 degrees
  // comes out near zero but not at it. A NaN component fails, because its comparison is false.
  if (glm::length(actual - expected) < 1e-6f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") against ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Swaps the global platform name for one scope. The destructor puts the old name back even when a
// failed ASSERT leaves the test early, so later tests do not inherit it.
class PlatformName {
 public:
  // saved_ is initialised before the body runs, so it takes the old name and not the new one.
  explicit PlatformName(const std::string& name) : saved_(Platform::ARCH) { Platform::ARCH = name; }
  ~PlatformName() { Platform::ARCH = saved_; }

 private:
  std::string saved_;
};

TEST(ControllerGlobalData, AnEmptyBundleGivesTheDefaults) {
  LogCapture log;
  auto global = GlobalData({});
  EXPECT_EQ(global->version, "no_version");
  EXPECT_TRUE(log.Has("ControllerGlobalParams: controller version = no_version"));
  // The eight registered shaders are missing: each is refused by the registry.
  EXPECT_EQ(Count(log.text(), "ERROR: shader must have #define SHADER_NAME!"), 8u);
  // A refused shader leaves an empty name behind and does not stop the construction.
  EXPECT_EQ(global->vert_default, "");
  EXPECT_EQ(global->quad_vs, "");
  EXPECT_EQ(global->sprite9_vs, "#define PC_PLATFORM\n");  // the defines come whatever the text

  // The post processor exists from the start, while the two renderers checked next are still null
  // after construction.
  ASSERT_TRUE(global->post_processor);
  EXPECT_FALSE(global->background_renderer);
  EXPECT_FALSE(global->sprite9_renderer);
  EXPECT_TRUE(global->tech_map.empty());
  EXPECT_TRUE(global->share_textures.empty());
  EXPECT_TRUE(global->bone_group.mask.empty());
  EXPECT_TRUE(global->nan_materials.is_null());
  EXPECT_TRUE(global->nv_materials.is_null());
  // The "default" set is there even without its file, so at("default") is valid for any bundle
  // that loads.
  ASSERT_EQ(global->expr_postprocess_sets.size(), 1u);
  EXPECT_TRUE(global->expr_postprocess_sets.at("default").empty());
  EXPECT_TRUE(global->init_triggers.empty());
  EXPECT_TRUE(global->color_triggers.empty());
  EXPECT_TRUE(global->material_params.empty());
  EXPECT_FALSE(global->use_program_binary);
  EXPECT_EQ(global->program_binary_directory, "");

  // Without "globals.json" the lights stay as a new set has them.
  ASSERT_TRUE(global->scene_lights);
  const Controller::SceneLights& lights = *global->scene_lights;
  ASSERT_EQ(lights.lights.size(), 2u);
  for (const Light& light : lights.lights) {
    // These values differ from those an empty "globals.json" object gives: there the position
    // becomes (0, 0, 1), light 0 casts a shadow and env_intensity is 1. A missing file and an
    // empty object are therefore separate cases.
    EXPECT_EQ(light.direction, glm::vec3(0, 0, -1));
    EXPECT_EQ(light.position, glm::vec4(0));
    EXPECT_FALSE(light.cast_shadow);
  }
  EXPECT_EQ(lights.env_intensity, 0.0f);
  EXPECT_EQ(lights.env_rotation, 0.0f);
  // Nine zero vectors, the same state that a refused coefficient list leaves.
  EXPECT_EQ(lights.sh, std::vector<glm::vec4>(9, glm::vec4(0)));

  const FaceProcessorResult& face = global->default_face_result;
  EXPECT_EQ(face.size, 296);
  EXPECT_EQ(face.is_face, 1);
  // 8.6 has no exact float form, hence the tolerant comparison; the other values here are exact.
  EXPECT_FLOAT_EQ(face.fov, 8.6f);
  EXPECT_EQ(face.translation[2], -20.0f);
  EXPECT_EQ(face.rotation[3], 1.0f);
  EXPECT_EQ(face.expression_num, 47);

  const auto& rig = global->rigging_retargeter_buffer;
  EXPECT_TRUE(rig.config.empty() && rig.internal_bonemap.empty() && rig.default_target_twohands_gestures.empty());
}

TEST(ControllerGlobalData, VersionAndMaterialDocumentsAreTakenWhole) {
  const char materials[] = R"({"Body": {"color_from": "skin_color", "average_color": [0.5, 0.4, 0.3]}})";
  LogCapture log;
  auto global = GlobalData({{"version.json", R"({"version": "2.4.1", "other": 1})"},
                            {"materials/nan_materials.json", materials},
                            {"materials/nv_materials.json", "[1, 2]"}});
  EXPECT_EQ(global->version, "2.4.1");
  EXPECT_TRUE(log.Has("ControllerGlobalParams: controller version = 2.4.1"));
  // Both sides are parsed documents, so spacing and key order play no part.
  EXPECT_EQ(global->nan_materials, json::parse(materials));
  // An array root is kept as it is; the material documents are not required to be objects.
  EXPECT_EQ(global->nv_materials, json::parse("[1, 2]"));
  // Valid JSON whose root is not an object falls back to the default version. A version key that
  // holds a number is an error instead, as the invalid files test shows.
  EXPECT_EQ(GlobalData({{"version.json", "[\"2.0\"]"}})->version, "no_version");
}

// Registered shaders give their names; texts get the platform defines after a #version line.
TEST(ControllerGlobalData, ShaderSourcesAndPlatformDefines) {
  // Expected texts for one platform name. Each of the three shaders takes a different set of
  // defines, so they are listed apart.
  struct Case {
    const char* platform;
    std::string composition, background3d, sprite9;
  };
  const std::string pc = "#define PC_PLATFORM\n", compatible = "#define USE_GL_COMPATIBLE\n";
  // The composition shader gets USE_GL_COMPATIBLE on linux and mac only. The background shader
  // gets both defines on the three desktop names, the sprite shader PC_PLATFORM alone, and ios
  // adds nothing. Without a #version line the define goes first: "s9" becomes the PC_PLATFORM line
  // followed by "s9".
  const Case cases[] = {
      {"linux", "#version 330\n" + compatible + "body", "#version 120\n" + pc + compatible + "b3d", pc + "s9"},
      {"win64", "#version 330\nbody", "#version 120\n" + pc + compatible + "b3d", pc + "s9"},
      {"mac", "#version 330\n" + compatible + "body", "#version 120\n" + pc + compatible + "b3d", pc + "s9"},
      {"ios", "#version 330\nbody", "#version 120\nb3d", "s9"},
  };
  // The inputs cover the odd cases of the name line: one ended by a carriage return and newline,
  // one whose name is taken, and one file without any. The bloom texts check that unregistered
  // sources arrive unchanged.
  const BundleFiles files = {
      {"complete_shader/vert_default.glsl", "#define SHADER_NAME gdata_vert\nvoid main(){}"},
      {"complete_shader/frag_default.glsl", "#version 330\n#define SHADER_NAME gdata_frag\r\nvoid main(){}"},
      {"complete_shader/frag_eye.glsl", "#define SHADER_NAME gdata_frag\nother"},  // a name already taken
      {"complete_shader/frag_head.glsl", "no name line"},
      {"complete_shader/frag_texture_composition.glsl", "#version 330\nbody"},
      {"complete_shader/background3d_fs.glsl", "#version 120\nb3d"},
      {"complete_shader/sprite9_fs.glsl", "s9"},
      {"complete_shader/cartoon_bloom_10_fs.glsl", "bloom 10"},
      {"complete_shader/cartoon_bloom_2_vs.glsl", "bloom vs 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    // Must be set before GlobalData runs, because the defines are put into the texts during
    // construction.
    PlatformName platform(c.platform);
    LogCapture log;
    auto global = GlobalData(files);
    EXPECT_EQ(global->vert_default, "gdata_vert");
    // The name ends before the carriage return; a stray one would make this comparison fail.
    EXPECT_EQ(global->frag_default, "gdata_frag");
    // A second source under a taken name only warns, and its field still receives that name.
    // frag_eye and frag_default therefore refer to the same registered shader.
    EXPECT_EQ(global->frag_eye, "gdata_frag");
    EXPECT_TRUE(log.Has("WARNING: shader source can't be created repeatly ! "));
    EXPECT_EQ(global->frag_head, "");
    EXPECT_TRUE(log.Has("ERROR: shader must have #define SHADER_NAME! shader id : complete_shader/frag_head.glsl  \n "
                        "source: no name line"));
    EXPECT_EQ(global->frag_texture_composition, c.composition);
    EXPECT_EQ(global->background3d_fs, c.background3d);
    EXPECT_EQ(global->sprite9_fs, c.sprite9);
    // The 10 and the 2 guard against mixing up the numbered bloom files, or a vertex with a
    // fragment text.
    EXPECT_EQ(global->cartoon_bloom_10_fs, "bloom 10");
    EXPECT_EQ(global->cartoon_bloom_2_vs, "bloom vs 2");
  }
}

TEST(ControllerGlobalData, EmptyLightingObjectGivesTwoWhiteLightsFacingTheScene) {
  // The file is present but holds no keys, so every light value below is a default of the reader.
  auto global = GlobalData({{"globals.json", "{}"}});
  const Controller::SceneLights& lights = *global->scene_lights;
  ASSERT_EQ(lights.lights.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Light& light = lights.lights[i];
    EXPECT_EQ(light.color, glm::vec3(1));
    // The position holds the unit vector towards the light, and the direction is its negative.
    EXPECT_TRUE(Near(glm::vec3(light.position), glm::vec3(0, 0, 1)));
    // With w at zero the position is a direction in homogeneous coordinates, not a point.
    EXPECT_EQ(light.position.w, 0.0f);
    EXPECT_TRUE(Near(light.direction, glm::vec3(0, 0, -1)));
    // The right vector is up crossed with direction: (0, 1, 0) x (0, 0, -1) = (-1, 0, 0). The rows
    // of the angle test follow the same rule.
    EXPECT_TRUE(Near(light.right, glm::vec3(-1, 0, 0)));
    EXPECT_TRUE(Near(light.up, glm::vec3(0, 1, 0)));
    EXPECT_EQ(light.cast_shadow, i == 0);  // light 0 casts the shadow
  }
  EXPECT_EQ(lights.env_intensity, 1.0f);
  EXPECT_EQ(lights.env_rotation, 0.0f);
}

TEST(ControllerGlobalData, LightsFollowTheirAnglesAndColours) {
  // One changed setting and the light it is read from; towards is the expected position, and the
  // direction is checked as its negative.
  struct Case {
    const char* globals;
    size_t light;
    glm::vec3 towards, right, up, color;
  };
  // A yaw of 90 degrees turns the light from +Z to -X, and a pitch of 90 lifts it to +Y. Colour is
  // channel times intensity with 1 for a missing channel: R 0.5, B 2 and intensity 2 give (1, 2,
  // 4). The fourth row sets G on both lights and expects light 0 to use its own value.
  const Case cases[] = {
      {R"({"L0_yaw": 90})", 0, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 1, 1}},
      {R"({"L1_pitch": 90})", 1, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 1, 1}},
      {R"({"L1_R": 0.5, "L1_B": 2, "L1_intensity": 2})", 1, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {1, 2, 4}},
      {R"({"L0_G": 0, "L1_G": 0.5})", 0, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 1}},
      {"[1, 2]", 1, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {1, 1, 1}},  // not an object: every default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.globals);
    auto global = GlobalData({{"globals.json", c.globals}});
    const Light& light = global->scene_lights->lights[c.light];
    EXPECT_TRUE(Near(glm::vec3(light.position), c.towards));
    EXPECT_TRUE(Near(light.direction, -c.towards));
    EXPECT_TRUE(Near(light.right, c.right));
    EXPECT_TRUE(Near(light.up, c.up));
    EXPECT_TRUE(Near(light.color, c.color));
  }
  auto environment = GlobalData({{"globals.json", R"({"env_rotate": 180, "env_intensity": 0.25})"}});
  // The file gives degrees and the lights keep radians, so 180 becomes pi.
  EXPECT_FLOAT_EQ(environment->scene_lights->env_rotation, 3.1415927f);
  EXPECT_EQ(environment->scene_lights->env_intensity, 0.25f);
  // An array root still counts as a present file, so the intensity is the reader's 1 and not the 0
  // of an untouched set.
  EXPECT_EQ(GlobalData({{"globals.json", "[]"}})->scene_lights->env_intensity, 1.0f);
}

TEST(ControllerGlobalData, ImageBasedLighting) {
  // Builds a document with n coefficients, where entry i is (0.1 * i, 0.5, 1). The nested braces
  // of name and value become JSON objects.
  auto sh = [](size_t n) {
    json list = json::array();
    for (size_t i = 0; i < n; ++i) list.push_back({0.1 * double(i), 0.5, 1.0});
    return json{{"ibl", {{"sh", list}}}}.dump();
  };
  // Any count but nine is refused, an empty list included. The refusal is logged once, the zeros
  // stay and the construction goes on.
  for (size_t n : {8u, 10u, 0u}) {
    SCOPED_TRACE(n);
    LogCapture log;
    auto global = GlobalData({{"globals.json", sh(n)}});
    EXPECT_EQ(Count(log.text(), "ControllerGlobalParams: ibl::sh is invalid"), 1u);
    EXPECT_EQ(global->scene_lights->sh, std::vector<glm::vec4>(9, glm::vec4(0)));
  }
  LogCapture log;
  auto nine = GlobalData({{"globals.json", sh(9)}});
  EXPECT_FALSE(log.Has("ibl::sh is invalid"));
  // The three numbers fill x, y and z, and w is zero. The last entry, with 0.1 * 8 in x, needs a
  // tolerance for rounding.
  EXPECT_EQ(nine->scene_lights->sh[0], glm::vec4(0, 0.5f, 1, 0));
  EXPECT_TRUE(Near(glm::vec3(nine->scene_lights->sh[8]), glm::vec3(0.8f, 0.5f, 1)));

  auto textured = GlobalData(
      {{"globals.json", R"({"ibl": {"ibl_specular": "specular.png"}})"}, {"specular.png", SolidImage(2, 2, 0xFF00FF00)}});
  const std::shared_ptr<GLTexture>& specular = textured->scene_lights->ibl_specular;
  ASSERT_TRUE(specular);
  // These settings are the reader's own for this texture; an ordinary shared texture such as
  // "noise" has mipmap 1 and wrapMode 0.
  EXPECT_EQ(specular->lazy, 1);
  EXPECT_EQ(specular->mipmap, 0);
  EXPECT_EQ(specular->wrapMode, 1);

  // Emptied so that the message looked for below can only come from the next bundle.
  log.Clear();
  auto missing = GlobalData({{"globals.json", R"({"ibl": {"ibl_specular": "absent.png"}})"}});
  // A missing image is logged and leaves a null pointer, so users of ibl_specular have to allow
  // for null.
  EXPECT_FALSE(missing->scene_lights->ibl_specular);
  EXPECT_TRUE(log.Has("ControllerGlobalParams: load ibl_specular tex failed"));
}

TEST(ControllerGlobalData, ShareTexturesByNameWithTheirOwnSettings) {
  auto global = GlobalData(
      {{"sharetextures.json", R"({"noise": "noise.png", "ibl_cube_specular": "cube.png", "lost": "absent.png"})"},
       {"noise.png", SolidImage(2, 2, 0xFFFFFFFF)},
       {"cube.png", SolidImage(2, 2, 0xFF000000)}});
  // All three names count, including the one whose image is absent. A name found in the map
  // therefore does not mean that there is a texture.
  ASSERT_EQ(global->share_textures.size(), 3u);
  const auto& noise = global->share_textures.at("noise");
  const auto& cube = global->share_textures.at("ibl_cube_specular");
  ASSERT_TRUE(noise && cube);
  EXPECT_EQ(noise->mipmap, 1);
  EXPECT_EQ(noise->wrapMode, 0);
  // The entry named ibl_cube_specular gets the same mipmap and wrap settings as the lights'
  // specular texture, unlike "noise".
  EXPECT_EQ(cube->mipmap, 0);
  EXPECT_EQ(cube->wrapMode, 1);
  EXPECT_FALSE(global->share_textures.at("lost"));  // kept under its name, empty
}

TEST(ControllerGlobalData, BoneGroupsAddUpOverDocuments) {
  // Both documents are read into this one object, so what the second leaves out shows which fields
  // are kept and which are reset.
  BoneGroup group;
  json::parse(R"({"mask": {"upper": ["Spine", "Neck"]}, "HighHeeledBoneData": {"highHeel": {"Foot": [1, 2]}},
                  "bone_name_map": {"head": "Head"}, "camera_focus_bone_name": "Head",
                  "face_processor_masked_bone": {"rotate": ["Neck"], "translate": ["Hips"]}})")
      .get_to(group);
  json::parse(R"({"mask": {"lower": ["Hips"], "upper": ["Chest"]}, "HighHeeledBoneData": {"highHeel": {"Toe": [3]}},
                  "face_processor_masked_bone": {"translate": []}})")
      .get_to(group);
  // Masks merge by key, but a repeated key replaces its list: "upper" ends as Chest alone, without
  // Spine and Neck, while "lower" is added beside it.
  EXPECT_EQ(group.mask.at("upper"), std::vector<std::string>{"Chest"});
  EXPECT_EQ(group.mask.at("lower"), std::vector<std::string>{"Hips"});
  // Here the merge goes one level deeper: both documents fill "highHeel", and Foot from the first
  // stays next to Toe from the second.
  EXPECT_EQ(group.HighHeeledBoneData.at("highHeel").at("Foot"), (std::vector<float>{1, 2}));
  EXPECT_EQ(group.HighHeeledBoneData.at("highHeel").at("Toe"), std::vector<float>{3});
  EXPECT_EQ(group.bone_name_map.at("head"), "Head");
  EXPECT_EQ(group.camera_focus_bone_name, "");  // the second document names none
  // The second document has no "rotate", so the first list stays. Its "translate" is present but
  // empty, and that does clear the Hips entry.
  EXPECT_EQ(group.face_processor_masked_bone_rotate, std::vector<std::string>{"Neck"});
  EXPECT_TRUE(group.face_processor_masked_bone_translate.empty());

  // A null document changes nothing, so the two masks are still there.
  json(nullptr).get_to(group);
  EXPECT_EQ(group.mask.size(), 2u);
  // A mask must be a list; a bare string is not taken as a list of one.
  EXPECT_THROW(json::parse(R"({"mask": {"upper": "Spine"}})").get_to(group), json::type_error);

  auto global = GlobalData({{"bone_group.json", R"({"bone_name_map": {"hips": "Hips"}})"}});
  EXPECT_EQ(global->bone_group.bone_name_map.at("hips"), "Hips");
}

TEST(ControllerGlobalData, ExpressionPostProcessingIsTheDefaultSet) {
  // A file text and the number of entries expected in the default set.
  struct Case {
    const char* file;
    size_t entries;
  };
  // An empty list and a missing key both give an empty set, not a missing one. In the last case
  // the bare {} counts as an entry, which makes two.
  const Case cases[] = {
      {R"({"expression_postprocess": []})", 0},
      {R"({"other": 1})", 0},
      {R"({"expression_postprocess": [{"name": "jaw", "index": 3, "range": [0, 1],
            "bs_list": [{"name": "mouth", "index": 7, "range": [0, 0.5], "enable_max": true}]}, {}]})",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto global = GlobalData({{"expression_postprocess.json", c.file}});
    ASSERT_EQ(global->expr_postprocess_sets.count("default"), 1u);
    EXPECT_EQ(global->expr_postprocess_sets.at("default").size(), c.entries);
  }
  // Takes the third case again to look at its fields, so this index has to follow any change in
  // the order of the cases.
  auto global = GlobalData({{"expression_postprocess.json", cases[2].file}});
  const Controller::ExprPostprocess& jaw = global->expr_postprocess_sets.at("default").front();
  EXPECT_EQ(jaw.index, 3);
  ASSERT_EQ(jaw.bs_list.size(), 1u);
  EXPECT_EQ(jaw.bs_list[0].index, 7);
  EXPECT_TRUE(jaw.bs_list[0].enable_max);
}

TEST(ControllerGlobalData, TriggerListsKeepFileOrder) {
  auto global = GlobalData({{"trigger_config.json", R"({
      "init_triggers": [{"name": "wave", "duration": 1.5}, 7, {}],
      "color_triggers": [{"name": "red", "color_val": [0.5]}, {"name": "none"},
                         {"name": "full", "color_val": [0.1, 0.2, 0.3, 0.4]}]})"}});
  // The 7 is no object, yet it keeps its place as a blank trigger. Positions in the list therefore
  // match positions in the file.
  ASSERT_EQ(global->init_triggers.size(), 3u);
  EXPECT_EQ(global->init_triggers[0].name, "wave");
  EXPECT_EQ(global->init_triggers[0].duration, 1.5f);
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(global->init_triggers[i].name, "");
    EXPECT_EQ(global->init_triggers[i].duration, 0.0f);
  }
  ASSERT_EQ(global->color_triggers.size(), 3u);
  EXPECT_EQ(global->color_triggers[0].name, "red");
  // A short colour is filled up with zeros, so [0.5] becomes (0.5, 0, 0). A missing one is all
  // zero, and a fourth number is ignored.
  EXPECT_EQ(global->color_triggers[0].color, glm::vec3(0.5f, 0, 0));
  EXPECT_EQ(global->color_triggers[1].color, glm::vec3(0));
  EXPECT_EQ(global->color_triggers[2].color, glm::vec3(0.1f, 0.2f, 0.3f));
}

TEST(ControllerGlobalData, DefaultMaterialParametersComeFromTheText) {
  // The line is indented on purpose: blanks before the //@mparam mark must not hide it.
  auto global = GlobalData({{"materials/default_param.txt",
                             "  //@mparam roughness {\"type\": \"slider\", \"max\": 1, \"default_value\": 0.5}\n"}});
  ASSERT_EQ(global->material_params.count("roughness"), 1u);
  // A single number is spread over all three components, so 0.5 becomes (0.5, 0.5, 0.5).
  EXPECT_EQ(global->material_params.at("roughness").default_value, glm::vec3(0.5f));
}

TEST(ControllerGlobalData, RiggingFilesCountOnlyWithTheirConfiguration) {
  // The length is given because a plain C string would end at the zero byte and leave only "a".
  const std::string zeros("a\0b", 3);
  // Every rigging file but the configuration and the gestures, shared by the two bundles below.
  const BundleFiles others = {{"rigging/internal_bonemap_A.json", "{\"bones\": []}"},
                              {"rigging/internal_retarget_config.json", "retarget"},
                              {"rigging/default_target_retarget_config.json", "target"},
                              {"rigging/default_target_mirror_info.json", zeros},
                              {"rigging/default_target_twist_info.json", "twist"}};
  BundleFiles without = others;
  // The configuration is present but empty, which counts the same as having none.
  without["rigging/config.json"] = "";
  without["rigging/default_target_twohands_gestures.json"] = "hands";
  auto unconfigured = GlobalData(without);
  const auto& empty = unconfigured->rigging_retargeter_buffer;
  // All seven buffers must be empty, though six of the files are in the bundle with contents.
  for (const std::vector<char>* buffer :
       {&empty.config, &empty.internal_bonemap, &empty.internal_retarget_config, &empty.default_target_retarget_config,
        &empty.default_target_mirror_info, &empty.default_target_twist_info, &empty.default_target_twohands_gestures})
    EXPECT_TRUE(buffer->empty());

  BundleFiles with = others;
  // Two bytes are enough for the other files to be read; an empty JSON object counts as a
  // configuration.
  with["rigging/config.json"] = "{}";
  auto global = GlobalData(with);
  const auto& rig = global->rigging_retargeter_buffer;
  // Copies the whole range by iterators, so a zero byte in the middle does not cut the text short.
  auto text = [](const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); };
  EXPECT_EQ(text(rig.config), "{}");
  EXPECT_EQ(text(rig.internal_bonemap), "{\"bones\": []}");
  EXPECT_EQ(text(rig.internal_retarget_config), "retarget");
  EXPECT_EQ(text(rig.default_target_retarget_config), "target");
  EXPECT_EQ(text(rig.default_target_mirror_info), zeros);  // bytes as they are, no terminator
  EXPECT_EQ(text(rig.default_target_twist_info), "twist");
  EXPECT_TRUE(rig.default_target_twohands_gestures.empty());  // absent
}

// A bad file stops the construction: nothing of the half-built data stays registered.
TEST(ControllerGlobalData, InvalidFilesFailWholeAndAreNamed) {
  // A bundle file and the contents that must make the construction throw.
  struct Case {
    const char* file;
    const char* bytes;
  };
  // The rows mix broken JSON with valid JSON of the wrong type, such as a number for the version
  // or a string for a colour channel. Other wrong roots are tolerated: an array in "globals.json"
  // gives defaults, but one in "bone_group.json" fails.
  const Case cases[] = {
      {"version.json", "{\"version\": "},
      {"version.json", "{\"version\": 5}"},
      {"bone_group.json", "[1"},
      {"bone_group.json", "[]"},  // a root that is not an object
      {"materials/nv_materials.json", "nope"},
      {"sharetextures.json", "{\"a\": 5}"},
      {"globals.json", "{\"L0_R\": \"red\"}"},
      {"globals.json", "{\"ibl\": {\"sh\": 9}}"},
      {"expression_postprocess.json", "{\"expression_postprocess\": 5}"},
      {"trigger_config.json", "{\"init_triggers\": 5}"},
      {"materials/default_param.txt", "//@mparam a {bad"},
  };
  // Taken once before the loop, so each failed construction is measured against the same set and a
  // leftover from any case shows up.
  const auto before = Controller::GLReleasable::RegisteredObjects();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.bytes);
    try {
      // The result is not kept, since only the exception matters. If none comes, the next line
      // records the failure and the loop goes on to the other cases.
      GlobalData({{c.file, c.bytes}});
      ADD_FAILURE() << "taken";
    } catch (const std::exception& e) {
      // The message has to name the file, so someone with a broken bundle can tell which one to
      // mend. Only this part is compared, because the parser's own wording may follow.
      EXPECT_NE(std::string(e.what()).find(std::string("ControllerGlobalParams: ") + c.file +
                                           " of the controller bundle is invalid"),
                std::string::npos)
          << e.what();
    }
    const auto after = Controller::GLReleasable::RegisteredObjects();
    // The registry may hand back null, which is compared as an empty set.
    EXPECT_EQ(after ? *after : Controller::GLReleasable::ObjectSet{},
              before ? *before : Controller::GLReleasable::ObjectSet{});
  }
}

TEST(ControllerConstants, NameTables) {
  const Controller::Constants& constants = Controller::g_controller_constants;
  using Head = Controller::Constants::HeadDrawCallMap;
  // The sizes are pinned along with the entries, so a name added to a table has to be added here
  // as well.
  EXPECT_EQ(constants.head_drawcall_map.size(), 9u);
  EXPECT_EQ(constants.head_drawcall_map.at("Brow"), Head::Brow);
  EXPECT_EQ(constants.head_drawcall_map.at("eyeL"), Head::EyeLeft);
  EXPECT_EQ(constants.head_drawcall_map.at("eyeR"), Head::EyeRight);
  // The number is checked besides the enumerator, so reordering the enumeration fails here even
  // though the names still match.
  EXPECT_EQ(static_cast<int>(constants.head_drawcall_map.at("eyeL")), 3);
  EXPECT_EQ(static_cast<int>(constants.color_change_type_map.at("hue_saturation_shading")), 5);
  EXPECT_EQ(constants.color_change_type_map.size(), 6u);
  EXPECT_EQ(static_cast<int>(constants.alpha_change_type_map.at("offset")), 2);
  EXPECT_EQ(constants.alpha_change_type_map.size(), 3u);
}

}  // namespace
}  // namespace kelo::test
