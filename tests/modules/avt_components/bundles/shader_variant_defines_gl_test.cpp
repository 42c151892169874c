// The define text and feature switches a mesh draw gets: their order (the text names the
// program), switches that follow the current draw rather than the last one, and the render
// targets bound for the features that sample them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/bundles/shader_variant_defines.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::Constants;
using Controller::LightType;
using Controller::MeshComponentObject;
using nlohmann::json;

// A switch is stored in the material as a vector with its state in x.
constexpr glm::vec4 kOn(1.0f, 0.0f, 0.0f, 0.0f);
constexpr glm::vec4 kOff(0.0f);

// One material serves all Defines calls of a test unless the test replaces it. Switches and
// textures therefore carry over from draw to draw, which lets the tests check that a later draw
// turns off what an earlier one turned on.
class VariantDefines : public SceneGLFixture<GLTest> {
 protected:
  void SetUp() override {
    SceneGLFixture<GLTest>::SetUp();
    state->animator = std::make_shared<Controller::AnimatorComponent>();
    scene->frame_width = 64;
    scene->frame_height = 32;
    // Shadow targets are square with this side, so the lookup of the shadow map further down asks
    // for 16 by 16.
    scene->shadow_map_size = 16;
  }

  // The text starts empty on each call, but the material keeps its contents. The result says
  // whether the draw should take place and is handed out only on request.
  std::string Defines(const Controller::VariantDraw& draw, bool* drawn = nullptr) {
    std::string text;
    const bool result =
        Controller::AppendVariantDefines(*object(), *state, *scene, *lights, draw, *material, text);
    if (drawn) *drawn = result;
    return text;
  }
  Controller::VariantDraw Draw(int32_t queue = Constants::RENDERQUEUE_OPAQUE) const {
    Controller::VariantDraw draw;
    draw.queue = queue;
    // The draw points at the fixture's settings and does not copy them, so edits made after this
    // call still reach it.
    draw.settings = &settings;
    return draw;
  }
  // A switch that was never written reads as -1 in all lanes. That differs from both kOn and kOff,
  // so expecting kOff demands that the switch was really written as off.
  glm::vec4 Flag(const std::string& name) const {
    auto it = material->m_defines.find(name);
    return it == material->m_defines.end() ? glm::vec4(-1.0f) : it->second;
  }
  // The bundle is built on first use so a test can choose the kind beforehand. Changing the kind
  // later has no effect until the bundle is reset.
  std::shared_ptr<MeshComponentObject> object() {
    if (!bundle) bundle = std::make_unique<MeshBundle>(TemplatePackage(kind, {"a"}));
    return bundle->object;
  }
  static bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

  std::string kind = "body";
  std::unique_ptr<MeshBundle> bundle;
  std::shared_ptr<Controller::Instance::State> state = Controller::MakeGLReleasable<Controller::Instance::State>();
  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  std::shared_ptr<Controller::SceneLights> lights = Controller::MakeGLReleasable<Controller::SceneLights>();
  std::shared_ptr<Material> material = std::make_shared<Material>();
  json settings = json::object();
};

TEST_F(VariantDefines, PlatformLineComesFirstAndSkeletonLinesFollowTheObject) {
  struct Case {
    const char* kind;
    int32_t role;
    int bones;  // 0: no skeleton
    int capacity;
    const char* line;
    const char* flag;
  };
  // Glass and hat get a fixed number without any bones, and a plain body without a skeleton
  // follows the head. With bones the number is the larger of bone count and capacity, at most 300:
  // 20 bones with capacity 75 give 75, 90 give 90, and 301 give 300.
  const Case cases[] = {
      {"glass", MeshComponentObject::kRoleGlass, 0, 75, "#define SF_USE_SKELETON 3\n", "SF_USE_SKELETON"},
      {"hat", MeshComponentObject::kRoleHat, 0, 75, "#define SF_USE_SKELETON 5\n", "SF_USE_SKELETON"},
      {"body", MeshComponentObject::kRoleNone, 0, 75, "#define USE_HEAD_SKELETON_TRANSFORM\n",
       "SF_USE_HEAD_SKELETON_TRANSFORM"},
      {"body", MeshComponentObject::kRoleNone, 20, 75, "#define USE_SKELETON 75\n", "SF_USE_SKELETON"},
      {"body", MeshComponentObject::kRoleNone, 90, 75, "#define USE_SKELETON 90\n", "SF_USE_SKELETON"},
      // The bone block holds 300 bones; the shader is told no more.
      {"body", MeshComponentObject::kRoleNone, 301, 75, "#define USE_SKELETON 300\n", "SF_USE_SKELETON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    kind = c.kind;
    // Dropping the bundle makes the next object() call build one of the new kind. Material and
    // animator are renewed too, so neither switches nor bones of the previous case remain.
    bundle.reset();
    material = std::make_shared<Material>();
    state->animator = std::make_shared<Controller::AnimatorComponent>();
    object()->m_mesh_role = c.role;
    scene->skeleton_capacity_size = c.capacity;
    if (c.bones > 0) {
      const std::string bones = Controller::test::Chain(c.bones);
      // The object finds its bones in the animator by hash, so its bone map must carry the hash
      // under which the chain is merged.
      object()->m_bone_map.hashCode = Controller::test::HashOf(bones);
      ASSERT_TRUE(state->animator->MergeBoneToSkeletonTree(object()->m_bone_map.hashCode, bones, 300));
    }
    const std::string text = Defines(Draw());
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // first line of the text.
    EXPECT_EQ(text.rfind("#define USE_GL_COMPATIBLE\n", 0), 0u) << text;
    EXPECT_TRUE(Has(text, c.line)) << text;
    EXPECT_EQ(Flag(c.flag), kOn);
  }
}

TEST_F(VariantDefines, MissingBoneMemoryIsLoggedAndDrawnWithOneBone) {
  // No bones were merged under this hash, so the lookup comes up empty. The draw still counts as
  // skinned, with one bone instead of the capacity.
  object()->m_bone_map.hashCode = 1234;
  LogCapture log;
  const std::string text = Defines(Draw());
  EXPECT_TRUE(Has(text, "#define USE_SKELETON 1\n")) << text;
  EXPECT_TRUE(log.Has("animation_memory is NULL"));
  EXPECT_EQ(Flag("SF_USE_SKELETON"), kOn);
}

TEST_F(VariantDefines, GroundLinesByPassAndMode) {
  struct Case {
    int32_t queue;
    bool reflection;
    int32_t mode;
    const char* present;  // nullptr: neither line
  };
  // With reflection enabled, an ordinary pass is cut at the ground and a reflection pass gets the
  // reflection line. The shadow queue gets neither, and neither does render mode 1.
  const Case cases[] = {
      {Constants::RENDERQUEUE_OPAQUE, false, 0, "#define CUTBY_GROUND\n"},
      {Constants::RENDERQUEUE_OPAQUE, true, 0, "#define GROUND_REFLECTION\n"},
      {Constants::RENDERQUEUE_SHADOW, false, 0, nullptr},
      {Constants::RENDERQUEUE_OPAQUE, false, 1, nullptr},
  };
  scene->enable_ground_reflection = true;
  scene->reflection_plane_height = 0.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue * 10 + c.reflection + c.mode * 100);
    scene->render_mode = c.mode;
    Controller::VariantDraw draw = Draw(c.queue);
    draw.reflection_pass = c.reflection;
    const std::string text = Defines(draw);
    for (const char* line : {"#define CUTBY_GROUND\n", "#define GROUND_REFLECTION\n"})
      EXPECT_EQ(Has(text, line), c.present && std::string(c.present) == line) << text;
    // The previous case's switch must not survive into this one.
    EXPECT_EQ(Flag("SF_CUTBY_GROUND") == kOn, c.present && Has(c.present, "CUTBY"));
    // The null test has to come first: Has takes strings, and building one from a null pointer is
    // undefined.
    EXPECT_EQ(Flag("SF_GROUND_REFLECTION") == kOn, c.present && Has(c.present, "REFLECTION"));
  }
  // The plane height goes in x, followed by the two scene parameters; w stays 0.
  EXPECT_EQ(material->m_vec4_params.at("groundReflectionParam"),
            glm::vec4(0.25f, scene->ground_reflection_parameters.x, scene->ground_reflection_parameters.y, 0.0f));
}

TEST_F(VariantDefines, ShadowsNeedAReceiverStrictlyAboveHalfAndBindTheirMaps) {
  scene->enable_shadow = true;
  lights->lights.assign(2, Controller::Light{});
  lights->lights[1].cast_shadow = true;

  // Exactly one half does not count as receiving. No texture entry is made at all, unlike the zero
  // entries of the shadow queue below.
  settings["receive_shadow"] = 0.5;
  std::string text = Defines(Draw());
  EXPECT_FALSE(Has(text, "USE_SHADOW")) << text;
  EXPECT_FALSE(material->m_textures.count("tex_shadowmap"));

  settings["receive_shadow"] = 1.0;
  text = Defines(Draw());
  EXPECT_TRUE(Has(text, "#define USE_SHADOW\n#define USE_SHADOW_1\n")) << text;
  EXPECT_EQ(Flag("SF_USE_SHADOW_1"), kOn);
  // The two lights need separate depth textures, so both names must be real and different.
  const uint32_t map0 = material->m_textures.at("tex_shadowmap");
  const uint32_t map1 = material->m_textures.at("tex_shadowmap_1");
  EXPECT_NE(map0, 0u);
  EXPECT_NE(map1, 0u);
  EXPECT_NE(map0, map1);
  // Asking for the target by name again yields the one already created, and its depth texture is
  // what the material samples.
  EXPECT_EQ(map0, g_context.CheckAndCreateRTT("controller_shadow_map_0", 16, 16, scene->shadow_map_target_flags, 0,
                                              false, 0x8058)
                      ->getTexDepth());

  // The shadow queue keeps the variant's lines but samples no map: it draws them.
  text = Defines(Draw(Constants::RENDERQUEUE_SHADOW));
  EXPECT_TRUE(Has(text, "#define USE_SHADOW\n#define USE_SHADOW_1\n")) << text;
  EXPECT_EQ(material->m_textures.at("tex_shadowmap"), 0u);
  EXPECT_EQ(material->m_textures.at("tex_shadowmap_1"), 0u);
  // Called only for its effect on the material. The zeros left by the shadow queue must be
  // replaced by the same two maps, not by newly created ones.
  Defines(Draw());
  EXPECT_EQ(material->m_textures.at("tex_shadowmap"), map0);
  EXPECT_EQ(material->m_textures.at("tex_shadowmap_1"), map1);

  // A reflection pass never samples shadows and always lights cheaply.
  Controller::VariantDraw reflection = Draw();
  reflection.reflection_pass = true;
  text = Defines(reflection);
  EXPECT_FALSE(Has(text, "USE_SHADOW")) << text;
  EXPECT_TRUE(Has(text, "#define USE_LOW_QUALITY\n"));
  // The material still held these switches as on from the draws before, so they have to be written
  // as off and not merely left out of the text.
  EXPECT_EQ(Flag("SF_USE_SHADOW"), kOff);
  EXPECT_EQ(Flag("SF_USE_SHADOW_1"), kOff);
}

TEST_F(VariantDefines, OnlyThreeLightsAndSpotSwitchesFollowTheCurrentType) {
  // One light more than the shader text has room for; the fourth must leave no trace.
  lights->lights.assign(4, Controller::Light{});
  lights->lights[0].type = LightType::Spot;
  std::string text = Defines(Draw());
  EXPECT_TRUE(Has(text, "#define ENABLE_LIGHT_0\n#define USE_SPOTLIGHT_0\n#define ENABLE_LIGHT_1\n"
                        "#define ENABLE_LIGHT_2\n"))
      << text;
  EXPECT_FALSE(Has(text, "LIGHT_3"));
  EXPECT_EQ(Flag("SF_USE_SPOTLIGHT_0"), kOn);

  // The material still has the spot switch and the second light turned on. With a point light and
  // a list of one, both must be switched off again.
  lights->lights[0].type = LightType::Point;
  lights->lights.resize(1);
  text = Defines(Draw());
  EXPECT_FALSE(Has(text, "SPOTLIGHT")) << text;
  EXPECT_EQ(Flag("SF_USE_SPOTLIGHT_0"), kOff);
  EXPECT_EQ(Flag("SF_ENABLE_LIGHT_1"), kOff);
}

TEST_F(VariantDefines, HeadFaceTakesTheCompositionsAndRenderNormalHasNoLineBreak) {
  kind = "avatar";
  Controller::VariantDraw face = Draw();
  face.head_kind = 0;
  scene->enable_render_normal = true;
  scene->enable_change_lip_color = false;
  std::string text = Defines(face);
  // The texture composition does not exist yet, so the face still applies its lookup table in the
  // shader.
  EXPECT_TRUE(Has(text, "#define RENDER_NORMAL#define enable_lut\n")) << text;
  EXPECT_EQ(Flag("enable_lut"), kOn);
  EXPECT_EQ(Flag("enable_color_scale"), kOff);

  face.queue = Constants::RENDERQUEUE_TRANSPARENT;
  // Starts as true so that the false below can only come from the call.
  bool drawn = true;
  Defines(face, &drawn);
  EXPECT_FALSE(drawn) << "no beauty composition yet";

  // Real texture names are generated so that the two compositions can be told apart by the number
  // bound.
  GLuint names[2] = {};
  glGenTextures(2, names);
  auto plain = std::make_shared<GLTexture>("plain", static_cast<int>(names[0]));
  auto beauty = std::make_shared<GLTexture>("beauty", static_cast<int>(names[1]));
  // A transparent face draw samples composed_main_texture and an opaque one
  // composed_normal_texture. Once they exist, the lookup table switch goes off.
  state->composed_main_texture = beauty;
  state->composed_normal_texture = plain;
  text = Defines(face, &drawn);
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(Has(text, "enable_lut")) << text;
  EXPECT_EQ(Flag("enable_lut"), kOff);
  EXPECT_EQ(material->m_textures.at("tex_base_color"), names[1]);

  face.queue = Constants::RENDERQUEUE_OPAQUE;
  Defines(face);
  EXPECT_EQ(material->m_textures.at("tex_base_color"), names[0]);
}

TEST_F(VariantDefines, OutlineColourFromAnExplicitInstanceColour) {
  // Three components are enough; the fourth is filled with 0.
  settings["outline_color"] = {0.1, 0.2, 0.3};
  Defines(Draw(Constants::RENDERQUEUE_BACKFACING));
  EXPECT_EQ(material->m_vec4_params.at("outline_color"), glm::vec4(0.1f, 0.2f, 0.3f, 0.0f));

  // This names an entry among the instance's colour changes. The entry replaces the configured
  // colour only in mode 2; in mode 1 the configured colour stays.
  settings["outline_color_from"] = "hair_color";
  Controller::ColorChangeItem average;  // mode 1: not an explicit colour
  state->color_change_items["hair_color"] = average;
  Defines(Draw(Constants::RENDERQUEUE_BACKFACING));
  EXPECT_EQ(material->m_vec4_params.at("outline_color"), glm::vec4(0.1f, 0.2f, 0.3f, 0.0f));

  state->color_change_items["hair_color"].mode = 2;
  state->color_change_items["hair_color"].rgb = glm::vec3(0.5f, 0.6f, 0.7f);
  Defines(Draw(Constants::RENDERQUEUE_BACKFACING));
  EXPECT_EQ(material->m_vec4_params.at("outline_color"), glm::vec4(0.5f, 0.6f, 0.7f, 0.0f));

  // The configured colour is read even though the instance colour from the step before would
  // replace it, so a string in place of the array raises a json exception that reaches the caller.
  settings["outline_color"] = "red";
  EXPECT_THROW(Defines(Draw(Constants::RENDERQUEUE_BACKFACING)), json::exception);
}

}  // namespace
}  // namespace kelo::test
