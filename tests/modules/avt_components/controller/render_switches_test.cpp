// The scene rendering switches as a host and a script set them: the exports (direct operations
// and the C-API parameter table), the script keys of the render parameters, and AR mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "modules/avt_components/controller/ar_mode.h"
#include "modules/avt_components/scene/background_component.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/background_fixture.h"

namespace kelo::test {
namespace {

using Controller::SceneParams;

// Sets the scene's rendering switches through the exports, the script keys and the manager, and
// checks the fields they store. SetUp makes a controller and keeps the current scene twice, as the
// handle the exports take and as a shared pointer to its parameters, so a test can call through
// one and read through the other. The large tests are tables of a call and a check that run from
// top to bottom on one scene, so a row may rely on what an earlier one stored. The rest cover
// wrong handles, log lines, the marks a key leaves on instances, AR mode, layers and the program
// binary folder.
class RenderSwitches : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_GE(MakeController(), 1);
    scene = static_cast<int>(Scene()->handle);
    s = Scene();
  }
  int scene = 0;
  std::shared_ptr<SceneParams> s;
};

TEST_F(RenderSwitches, ExportsStoreWhatTheirOperationsMakeOfTheirArguments) {
  // Reflection clamps its first value to 0..1 and its second to 0 or more: (1.7, -3) stores (1, 0)
  // and (-0.2, 12) stores (0, 12). Shadow map sizes below 1 become 1, and 63 is not rounded to a
  // power of two. The lambdas capture by reference, so a check reads the scene when it is called,
  // not when the table is built.
  const struct {
    const char* what;
    std::function<int()> call;
    std::function<bool()> stored;
  } kCases[] = {
      {"render -1 is off", [&] { return vkEnableRender(scene, -1); }, [&] { return !s->enable_render; }},
      {"render 1 is on", [&] { return vkEnableRender(scene, 1); }, [&] { return s->enable_render; }},
      {"reflection on", [&] { return vkEnableGroundReflection(scene, 3); }, [&] { return s->enable_ground_reflection; }},
      {"reflection (1.7, -3)", [&] { return vkSetGroundReflectionPrameters(scene, 1.7f, -3.0f); },
       [&] { return s->ground_reflection_parameters == glm::vec2(1.0f, 0.0f); }},
      {"reflection (-0.2, 12)", [&] { return vkSetGroundReflectionPrameters(scene, -0.2f, 12.0f); },
       [&] { return s->ground_reflection_parameters == glm::vec2(0.0f, 12.0f); }},
      {"dof 5 stores 1", [&] { return vkEnableDof(scene, 5); }, [&] { return s->enable_dof == 1; }},
      {"dof kernel 7", [&] { return vkSetDofParamters(scene, 20, 50, 8, 5.6f, 7); },
       [&] { return s->dof_kernel_size == 7 && s->dof_focus_distance == 50.0f; }},
      {"dof dividing by zero keeps the old values", [&] { return vkSetDofParamters(scene, 30, 30, 0, 0, 1); },
       [&] {
         // Focal length equals focus distance and the aperture is 0, which leaves a zero to divide
         // by. The four lens values stay as the row above left them, while the kernel size is
         // still taken over as 1.
         return s->dof_focal_length == 20.0f && s->dof_focus_distance == 50.0f && s->dof_max_coc == 8.0f &&
                s->dof_aperture == 5.6f && s->dof_kernel_size == 1;
       }},
      {"camera -1 is off", [&] { return vkEnableRenderCamera(scene, -1); }, [&] { return !s->enable_render_camera; }},
      {"background colour on", [&] { return vkEnableBackgroundColor(scene, 1); }, [&] { return s->gl_clear; }},
      {"colour (255, 0, 0, 128)", [&] { return vkSetBackgroundColor(scene, 255, 0, 0, 128); },
       [&] {
         // 128 / 255 is about 0.50196, which the literal gives to five places, hence the
         // tolerance.
         return s->gl_clear_color.r == 1.0f && s->gl_clear_color.g == 0.0f && s->gl_clear_color.b == 0.0f &&
                std::fabs(s->gl_clear_color.a - 0.50196f) < 1e-4f;
       }},
      {"low quality lighting", [&] { return vkEnableLowQualityLighting(scene, 1); },
       [&] { return s->low_quality_lighting; }},
      {"shadows on", [&] { return vkEnableShadow(scene, 1); }, [&] { return s->enable_shadow; }},
      {"shadow map 0 stores 1", [&] { return vkSetShadowMapSize(scene, 0); }, [&] { return s->shadow_map_size == 1; }},
      {"shadow map -5 stores 1", [&] { return vkSetShadowMapSize(scene, -5); }, [&] { return s->shadow_map_size == 1; }},
      {"shadow map 63", [&] { return vkSetShadowMapSize(scene, 63); }, [&] { return s->shadow_map_size == 63; }},
      {"shadow bias", [&] { return vkSetShadowBias(scene, 0.02f, 0.3f); },
       [&] { return s->shadow_uniform_bias == 0.02f && s->shadow_normal_bias == 0.3f; }},
      {"hdr rgba16f", [&] { return vkEnableHDRRGBA16F(scene, 1); }, [&] { return s->m_hdr_use_rgba16f; }},
      {"low resolution", [&] { return vkEnableLowResolutionTexture(scene, 1); },
       [&] { return s->use_low_resolution_tex; }},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.call(), 1) << c.what;
    EXPECT_TRUE(c.stored()) << c.what;
  }
  // A number that is not one keeps the clamped pair stored before.
  EXPECT_EQ(vkSetGroundReflectionPrameters(scene, NAN, NAN), 0);
  // (0, 12) was stored by the second reflection row, so this check depends on the table having
  // run.
  EXPECT_EQ(s->ground_reflection_parameters, glm::vec2(0.0f, 12.0f));
}

TEST_F(RenderSwitches, InstanceExportsSetTheirScenesShadowFilterAndOffset) {
  const uint32_t instance = CurrentEntity();
  // Levels other than 1 and 2 store 0 rather than the nearest level: 3 gives 0, not 2. That row
  // follows the one that stored 2, so the 0 must really have been written.
  const struct {
    int level;
    int stored;
  } kLevels[] = {{1, 1}, {2, 2}, {3, 0}, {-1, 0}, {0, 0}};
  for (const auto& c : kLevels) {
    EXPECT_EQ(vkSetInstanceShadowPCFLevel(static_cast<int>(instance), c.level), 1);
    EXPECT_EQ(s->shadow_pcf_level, c.stored) << c.level;
  }
  // On an instance of a scene that is not current: that scene changes, the current one stays.
  const int other = vkCreateScene();
  const int other_instance = vkCreateInstance(other);
  ASSERT_GT(other_instance, 0);
  std::shared_ptr<SceneParams> o;
  ASSERT_TRUE(Manager().QuerySceneBySceneHandle(o, static_cast<unsigned int>(other)));
  EXPECT_EQ(vkSetInstanceShadowSampleOffset(other_instance, 3), 1);
  EXPECT_EQ(o->shadow_sample_offset_scale, 3.0f);
  // A setter that wrote to the current scene instead of the instance's own would leave 3 here.
  EXPECT_EQ(s->shadow_sample_offset_scale, 1.16f);
  EXPECT_EQ(Scene(), s);
}

TEST_F(RenderSwitches, WrongHandlesAndNoControllerGiveZero) {
  // An instance handle that cannot pass for a scene handle (its low byte is not 1).
  int instance = static_cast<int>(CurrentEntity());
  while ((instance & 0xFF) == 1) instance = vkCreateInstance(scene);
  // These exports share one signature, so one loop covers them. The two handles fail for different
  // reasons: the instance has the wrong low byte, while scene + 256 keeps the low byte 1 but names
  // no scene.
  for (auto* set : {vkEnableRender, vkEnableGroundReflection, vkEnableHDRRGBA16F, vkEnableRenderCamera,
                    vkEnableBackgroundColor, vkEnableLowQualityLighting, vkEnableShadow, vkSetShadowMapSize}) {
    EXPECT_EQ(set(instance, 1), 0);
    EXPECT_EQ(set(scene + 256, 1), 0);
  }
  EXPECT_EQ(vkSetInstanceShadowPCFLevel(0x7FFFFF01, 1), 0);
  EXPECT_TRUE(s->enable_render);
  // The loop passed 1 throughout, so a call that got through would have switched shadows on.
  EXPECT_FALSE(s->enable_shadow);
  Manager().Destroy();
  EXPECT_EQ(vkEnableRender(scene, 0), 0);
  EXPECT_EQ(vkSetBackgroundColor(scene, 1, 2, 3, 4), 0);
  EXPECT_EQ(vkSetGroundReflectionPrameters(scene, 0.5f, 1.0f), 0);
}

TEST_F(RenderSwitches, TheSixteenBitSwitchLogsItsValueAndNoCalledLine) {
  LogCapture log;
  EXPECT_EQ(vkEnableHDRRGBA16F(scene, 1), 1);
  EXPECT_TRUE(log.Has("EnableHDRRGBA16F: m_hdr_use_rgba16f = true")) << log.text();
  // Has to come before the vkEnableRender call, whose own "called" line goes into the same
  // capture.
  EXPECT_FALSE(log.Has("called")) << log.text();
  EXPECT_EQ(vkEnableRender(scene, 1), 1);
  EXPECT_TRUE(log.Has("vkEnableRender called")) << log.text();
}

TEST_F(RenderSwitches, ScriptKeysStoreTheirValues) {
  // Lists may be short or long, and a bare number acts as the first element. Missing colour
  // channels count as 255, so [] is white, and 51 / 255 gives 0.2; elements past the fourth are
  // dropped. Missing shadow biases fall back to 0.01 and 0.1, not to the stored pair: [] after
  // 0.02 gives 0.01 again. hair_mask_modify fills up with 0 instead.
  const struct {
    const char* key;
    const char* value;
    // Keys convert numbers differently. shadow_map_size cuts the fraction (63.7 gives 63), lifts
    // 0.5 and NaN to 1 and holds 1e30 at the int32 maximum. shadow_pcf_level rounds first: 1.4
    // gives 1, 1.5 gives 2, and 2.6 becomes 3, which stores 0. The blur count is cut towards zero
    // and may be negative, -2.9 giving -2. enable_hdr turns on above 0.5, so 0.5 itself is off.
    std::function<bool()> stored;
  } kCases[] = {
      {"set_background_color", "[255, 0, 0]", [&] { return s->gl_clear_color == glm::vec4(1, 0, 0, 1); }},
      {"set_background_color", "[]", [&] { return s->gl_clear_color == glm::vec4(1, 1, 1, 1); }},
      {"set_background_color", "[0, 51, 255, 255, 9, 9]",
       [&] { return s->gl_clear_color == glm::vec4(0, 0.2f, 1, 1); }},
      {"shadow_bias", "0.02", [&] { return s->shadow_uniform_bias == 0.02f && s->shadow_normal_bias == 0.1f; }},
      {"shadow_bias", "[]", [&] { return s->shadow_uniform_bias == 0.01f && s->shadow_normal_bias == 0.1f; }},
      {"shadow_bias", "[0.02, 0.3, 9]",
       [&] { return s->shadow_uniform_bias == 0.02f && s->shadow_normal_bias == 0.3f; }},
      {"shadow_map_size", "0.5", [&] { return s->shadow_map_size == 1; }},
      {"shadow_map_size", "NaN", [&] { return s->shadow_map_size == 1; }},
      {"shadow_map_size", "63.7", [&] { return s->shadow_map_size == 63; }},
      {"shadow_map_size", "1e30", [&] { return s->shadow_map_size == std::numeric_limits<int32_t>::max(); }},
      {"shadow_pcf_level", "1.4", [&] { return s->shadow_pcf_level == 1; }},
      {"shadow_pcf_level", "1.5", [&] { return s->shadow_pcf_level == 2; }},
      {"shadow_pcf_level", "2.6", [&] { return s->shadow_pcf_level == 0; }},
      {"ar_mode_head_shadow_intensity", "1.2", [&] { return s->m_ar_mode_head_shadow_intensity == 0.9f; }},
      {"ar_mode_head_shadow_intensity", "-1", [&] { return s->m_ar_mode_head_shadow_intensity == 0.0f; }},
      {"depth_to_alpha_mask_blur_iterator_count", "2.9",
       [&] { return s->depth_to_alpha_mask_blur_iterator_count == 2; }},
      {"depth_to_alpha_mask_blur_iterator_count", "-2.9",
       [&] { return s->depth_to_alpha_mask_blur_iterator_count == -2; }},
      {"enable_hdr", "0.5", [&] { return !s->enable_hdr; }},
      {"enable_hdr", "0.51", [&] { return s->enable_hdr; }},
      {"cartoon_bloom_coef", "[0.5, 0.25, 2]", [&] { return s->cartoon_bloom_coef == glm::vec3(0.5f, 0.25f, 2); }},
      {"hair_mask_modify", "[1]", [&] { return s->hair_mask_modify_weight == glm::vec3(1, 0, 0); }},
      {"prepare_gl_time_per_frame", "0", [&] { return s->prepare_gl_time_per_frame == 0.0f; }},
      {"enable_render", "0", [&] { return !s->enable_render; }},
      {"bloom_threshold", "2", [&] { return s->bloom_threshold == 2.0f; }},
      {"prepare_gl_use_program_binary", "1", [&] { return Manager().m_global_params->use_program_binary; }},
  };
  for (const auto& c : kCases) {
    EXPECT_TRUE(SetParam(c.key, c.value)) << c.key << " " << c.value;
    EXPECT_TRUE(c.stored()) << c.key << " " << c.value;
  }
}

TEST_F(RenderSwitches, ShadowKeysMarkTheInstancesWhoseUniformsFollow) {
  const uint32_t second = Manager().CreateInstance(s->handle);
  auto first = Current();
  auto other = s->instances.at(second);
  // Both flags have to be down before a key is set, or a mark left by an earlier step would pass
  // for a new one.
  auto clear = [&] { first->state->appearance_dirty = other->state->appearance_dirty = false; };
  clear();
  EXPECT_TRUE(SetParam("enable_shadow", "1"));
  EXPECT_TRUE(first->state->appearance_dirty && other->state->appearance_dirty);
  clear();
  // enable_shadow marked both instances; this key marks just the current one, although the level
  // itself is stored on the scene.
  EXPECT_TRUE(SetParam("shadow_pcf_level", "1"));
  EXPECT_TRUE(first->state->appearance_dirty);
  EXPECT_FALSE(other->state->appearance_dirty);
}

TEST_F(RenderSwitches, ArModeSwitchesTheRenderModeAndTheRuleVariableTogether) {
  EXPECT_TRUE(SetParam("enter_ar_mode", "1"));
  EXPECT_EQ(s->render_mode, 1);
  EXPECT_TRUE(s->camera_dirty);
  // AddVariable serves as a probe here: it returns false when the name exists.
  EXPECT_FALSE(s->avatar_system.AddVariable("builtin_ar_mode")) << "already there";
  EXPECT_TRUE(Controller::EnterARMode_Impl(s));
  EXPECT_EQ(s->render_mode, 1);
  EXPECT_TRUE(SetParam("quit_ar_mode", "1"));
  EXPECT_EQ(s->render_mode, 0);
  // The probe itself puts the variable back, so the EnableARMode call below enters with the name
  // already present and must still succeed.
  EXPECT_TRUE(s->avatar_system.AddVariable("builtin_ar_mode")) << "removed on quitting";
  EXPECT_FALSE(Controller::QuitARMode_Impl(nullptr));
  EXPECT_TRUE(Manager().EnableARMode(s->handle, 2));
  EXPECT_EQ(s->render_mode, 1);
  EXPECT_TRUE(Manager().EnableARMode(s->handle, -1));
  EXPECT_EQ(s->render_mode, 0);
}

TEST_F(RenderSwitches, LayerKeysAddressTheLayerTheJsonNames) {
  const int item = CreateItem(BackgroundBundle("", {}));
  ASSERT_EQ(Bind(s->handle, item), 1);
  ASSERT_EQ(s->sprite_components.count(item), 1u);
  auto layer = s->sprite_components.at(item);
  // The key is itself JSON text whose UUID is the item's handle, for example {"name":
  // "zero_alpha", "UUID": 7} for item 7.
  const std::string key = "{\"name\": \"zero_alpha\", \"UUID\": " + std::to_string(item) + "}";
  EXPECT_TRUE(SetParam(key, "1"));
  EXPECT_TRUE(layer->m_zero_alpha);
  // No such layer: nothing happens, still true.
  EXPECT_TRUE(SetParam("{\"name\": \"zero_alpha\", \"UUID\": 99999}", "0"));
  // Without a UUID the key does not reach this layer, which keeps the value set above.
  EXPECT_TRUE(SetParam("zero_alpha", "0"));
  EXPECT_TRUE(layer->m_zero_alpha);
  // A light no light has.
  EXPECT_FALSE(SetParam("{\"name\": \"switch_light\", \"param\": 4242}", "0"));
  EXPECT_TRUE(SetParam("enable_cartoon_outline", "1"));
}

TEST_F(RenderSwitches, AScriptsProgramBinaryFolderStaysUnderTheCacheDirectory) {
  LogCapture log;
  const std::string before = Manager().m_global_params->program_binary_directory;
  // One path is absolute and the other climbs out with two dots; the single quotes are part of the
  // script's value.
  for (const char* refused : {"'/tmp/x/'", "'../up/'"}) {
    // A refused folder still returns true; the refusal shows in the log and in the unchanged
    // directory.
    EXPECT_TRUE(SetParam("program_binary_directory", refused));
    EXPECT_EQ(Manager().m_global_params->program_binary_directory, before) << refused;
  }
  EXPECT_TRUE(log.Has("is refused")) << log.text();
}

}  // namespace
}  // namespace kelo::test
