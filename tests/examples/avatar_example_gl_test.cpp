// The avatar example as a host loads it: its controller item, its background bundle (made at pack
// time by the example's own script) and its light bundle, bound to the controller's scene with a
// floor-and-box body of the test's own, and drawn as the frame renderer draws: the background, then
// the floor, lit beside the box and darker in the box's shadow; the bloom the host asks for glows
// where the floor is lit. The example's own body, the head and shoulders its script makes, binds
// as one skinned mesh with its blendshapes.
#include <gtest/gtest.h>


#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/api/kelo_avatar_api.h"
#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_render_target.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/scene/background_component.h"
#include "modules/avt_components/scene/background_renderer.h"
#include "modules/avt_components/scene/post_process_bloom.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "support/example_package.h"
#include "support/item_frame_harness.h"
#include "support/zip_writer.h"
#include "tests/modules/avt_components/bundles/avatar_draw_fixture.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSize = 16;

// A bundle folder of the example completed by the example's make_files.py and archived.
std::vector<unsigned char> PackWithMadeFiles(const std::string& bundle) {
  const fs::path example = fs::path(KELO_EXAMPLES_SOURCE) / "items" / "avatar";
  std::vector<unsigned char> package = ZipFolderCompletedBy(example / bundle, example / "make_files.py", bundle);
  EXPECT_FALSE(package.empty()) << bundle;
  return package;
}

// A floor of half-size 0.8 (the camera sees past its edges) and a box floating over it, in the
// example's body bundle's form.
PackageEntries FloorAndBoxBody(Rgba base) {
  PkgDrawCall floor = FloorQuad("floor", 0.8f, 0.0f), box = BoxMesh("box", {-0.2f, 0.4f, -0.2f}, {0.2f, 0.5f, 0.2f});
  floor.dynamic = box.dynamic = false;  // no blendshapes: the frame played here blends none
  floor.extra["bounding"] = {-0.8f, 0.0f, -0.8f, 0.8f, 0.0f, 0.8f};  // the shadow camera frames these
  box.extra["bounding"] = {-0.2f, 0.4f, -0.2f, 0.2f, 0.5f, 0.2f};
  const Package mesh = WritePackage(MakeSpec({floor, box}));
  return {{"builtin_info.json", BuiltinName("body")},
          {"avatar.json", mesh.HeaderText()},
          {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())},
          {"base.png", QuadrantImage(4, {base, base, base, base})},
          {"materials.json", R"({"floor": {"tex_base_color": "base.png", "receive_shadow": 1.0, "cast_shadow": 0, "enable_doubleside": 1},
                                 "box": {"tex_base_color": "base.png", "enable_doubleside": 1}})"}};
}

class AvatarExample : public LibraryGLTest, public ControllerBundles {
 protected:
  void TearDown() override {
    g_context.DestroyAllItems();
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }
};

TEST_F(AvatarExample, TheFloorIsLitBesideTheBoxAndShadowedBehindIt) {
  ASSERT_GE(CreateItem(ExamplePackage("avatar/controller")), 1);
  const Rgba base{200, 160, 120, 255};
  const int body = CreateItem(FloorAndBoxBody(base));
  const int background = CreateItem(PackWithMadeFiles("background"));
  const int light = CreateItem(ExamplePackage("avatar/light"));
  ASSERT_GE(body, 1);
  ASSERT_GE(light, 1);
  ASSERT_GE(background, 1);
  const auto scene = Scene();
  ASSERT_TRUE(scene);
  EXPECT_EQ(Bind(scene->handle, body), 1);
  EXPECT_EQ(Bind(scene->handle, light), 1);
  EXPECT_EQ(Bind(scene->handle, background), 1);
  auto layer = std::dynamic_pointer_cast<Controller::BackgroundComponent>(scene->sprite_components.at(background));
  ASSERT_TRUE(layer);
  auto instance = Current();
  ASSERT_EQ(instance->mesh_objects.size(), 1u);
  scene->enable_shadow = true;
  scene->light_system.Update(0.0);
  ASSERT_TRUE(scene->light_system.m_current_lights);
  ASSERT_FALSE(scene->light_system.m_current_lights->lights.empty());

  const auto globals = Manager().m_global_params;
  // The render's first frame with backgrounds makes the renderer from the controller's shaders.
  globals->background_renderer = Controller::MakeGLReleasable<Controller::BackgroundRenderer>(
      globals->background_vs, globals->background_fs, globals->background3d_vs, globals->background3d_fs,
      globals->background_animation_fs);
  scene->frame_width = scene->input_width = kSize;
  scene->frame_height = scene->input_height = kSize;
  // What binding leaves to the main loop: the preprocessing that picks each draw call's shaders.
  for (const auto& object : instance->mesh_objects) object->PreProcess(scene, globals);
  Controller::LightSystem::InstanceMap instances{{1, instance}};
  // The frame driver hands the library GL in its default state, the state cache agreeing.
  GLBackend& backend = GLBackend::getInstance();
  backend.depthStencilState = {};
  backend.blendState = {};
  backend.InitState();
  // Binding enters the item with no draw calls yet; the instance's per-frame component state
  // names them, as here.
  auto& avatars = scene->avatar_system;
  const auto entry = avatars.FGetInstance(instance->entity);
  for (const auto& object : instance->mesh_objects) {
    const auto uuid = static_cast<uint32_t>(object->GetUUID());
    avatars.RemoveItem(entry, uuid);
    avatars.AddItem(entry, uuid, "body", DrawcallNames(*object->m_draw_mesh));
  }
  DrawTarget target(kSize);
  PlayFrame(scene, *instance, instances, globals, target, [&] {
    BlendState blend;
    blend.targets[0].blendEnable = 1;
    Controller::PushBlendState(blend);
    layer->Render(scene.get(), globals->background_renderer.get(), 0.0);
  });
  EXPECT_EQ(GLErrorNow(), 0u);

  // The light falls from +z, slanting down, so the box's shadow lies on the floor towards -z.
  const glm::vec3 direction = scene->light_system.m_current_lights->lights[0].direction;
  ASSERT_LT(direction.z, -0.5f);
  EXPECT_TRUE(ColorNear(ReadPixel(8, 12), LitModel(base, {0, 1, 0}, direction, false)));  // floor at z = 0.6
  EXPECT_TRUE(ColorNear(ReadPixel(8, 4), LitModel(base, {0, 1, 0}, direction, true)));    // z = -0.45, shadowed
  // Past the floor's edge the background shows: the sky's gradient of 32 rows, its top row first.
  auto sky = [](int y) {
    const float t = ((y + 0.5f) / kSize * 32.0f - 0.5f) / 31.0f;
    const glm::vec3 c = glm::mix(glm::vec3(70, 120, 210), glm::vec3(190, 214, 240), t);
    return Rgba{static_cast<uint8_t>(std::lround(c.r)), static_cast<uint8_t>(std::lround(c.g)),
                static_cast<uint8_t>(std::lround(c.b)), 255};
  };
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), sky(0)));
  EXPECT_TRUE(ColorNear(ReadPixel(15, 8), sky(8)));

  // The host asks for bloom over half brightness; the highlight pass keeps the lit floor's red
  // above the threshold and nothing of the shadow or the sky.
  EXPECT_EQ(vkEnableBloom(static_cast<int>(scene->handle), 1), 1);
  EXPECT_EQ(vkSetBloomParamters(static_cast<int>(scene->handle), 0.5f, 1.0f), 1);
  ASSERT_TRUE(scene->enable_bloom);
  scene->bloom_pyramid_levels = 1;  // the highlights, unblurred
  std::unique_ptr<GLRenderTarget> frame(GLRenderTargetFactory::CopyOutterRTT(
      static_cast<int>(target.colour.fbo()), kSize, kSize, static_cast<int>(target.colour.texture())));
  Controller::BloomPassParam param{frame.get(), globals, scene, &g_context, target.colour.texture()};
  Controller::PostProcessBloom bloom(param);
  ASSERT_NE(bloom.UseBloom(), 0u);
  auto highlights = g_context.QueryRtt("controller_rtt_pyramid_without_depth_0");
  ASSERT_TRUE(highlights);
  glBindFramebuffer(GL_FRAMEBUFFER, highlights->getFBO());
  auto red = [](int x, int y) {
    float rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    return rgba[0];
  };
  EXPECT_NEAR(red(8, 12), LitModel(base, {0, 1, 0}, direction, false)[0] / 255.0f - 0.5f, 0.01f);
  EXPECT_EQ(red(8, 4), 0.0f);
  EXPECT_EQ(red(0, 0), 0.0f);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(AvatarExample, ItsHeadAndShouldersBindAsOneSkinnedMeshWithBlendshapes) {
  ASSERT_GE(CreateItem(ExamplePackage("avatar/controller")), 1);
  const int body = CreateItem(PackWithMadeFiles("body"));
  ASSERT_GE(body, 1);
  EXPECT_EQ(Bind(Scene()->handle, body), 1);
  auto instance = Current();
  ASSERT_EQ(instance->mesh_objects.size(), 1u);
  const auto& object = *instance->mesh_objects[0];
  for (const char* bone : {"Root_M", "Neck_M", "Head_M"}) EXPECT_TRUE(object.m_bone_map.bones.count(bone)) << bone;
  ASSERT_TRUE(object.m_draw_mesh);
  std::set<std::string> names;
  for (const auto& drawcall : object.m_draw_mesh->primitives) names.insert(drawcall.name);
  for (const char* part : {"head", "neck", "shoulders", "eye_left", "eye_right", "brows", "mouth"})
    EXPECT_TRUE(names.count(part)) << part;
  // Its draw calls carry their boxes, so the box query answers: shoulders to the top of the head,
  // about the camera's centre at 140 up.
  std::array<float, 6> box{};
  ASSERT_EQ(vkGetInstanceLocalBoundingBox(int(CurrentEntity()), box.data(), 6), 1);
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(box[i], box[i + 3]) << i;
  EXPECT_LT(box[1], 140.0f);
  EXPECT_GT(box[4], 140.0f);
  // Blinks, brows up, jaw and smile: the targets the tracker's coefficients drive.
  for (const auto& drawcall : object.m_draw_mesh->primitives) {
    if (drawcall.name != "mouth" && drawcall.name != "eye_left") continue;
    ASSERT_EQ(drawcall.morph.targets.size(), 29u);
    const std::vector<int> driven = drawcall.name == "mouth" ? std::vector<int>{21, 27, 28} : std::vector<int>{0};
    for (int target : driven) EXPECT_FALSE(drawcall.morph.targets[static_cast<size_t>(target)].blocks.empty()) << target;
    EXPECT_TRUE(drawcall.morph.targets[5].blocks.empty());
  }
}

}  // namespace
}  // namespace kelo::test
