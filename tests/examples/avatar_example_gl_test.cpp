// The avatar example as a host runs it: its controller item, its background bundle (made at pack
// time by the example's own script) and its light bundle, bound to the controller's scene with a
// floor-and-box body of the test's own, seen by the host's camera from above and drawn through
// the bundle path, which runs the controller's main loop from the controller item's pass: the
// background, then the floor, lit beside the box and darker in the box's shadow; the bloom the
// host asks for glows where the floor is lit. The example's own body, the head and shoulders its
// script makes, binds as one skinned mesh with its blendshapes, its shirt and skin take the
// instance's colours, and it turns by the angle a host asks for, once, on every frame path and both
// 3.3 contexts, whichever matrix carries the turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/gl_render_target.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "support/example_package.h"
#include "support/item_frame_harness.h"
#include "support/zip_writer.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/avatar_draw_fixture.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/instance/turn_frames.h"
#include "tests/support/promised_bounds.h"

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
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  void TearDown() override {
    g_context.DestroyAllItems();
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }
  // One frame of the bundle path over the controller item, read back (RGBA, row 0 at the top).
  std::vector<uint8_t> RenderFrame(int controller, int size = kSize) {
    std::vector<uint8_t> in(size_t(size) * size * 4, 0), out(in.size());
    int items[] = {controller};
    vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), size, size, ++frame_id_,
                    items, 1);
    return out;
  }
  // The controller with the example's own body and its light bound; the instance's handle.
  int BindTheExampleBody(int& controller) {
    controller = CreateItem(ExamplePackage("avatar/controller"));
    const int body = CreateItem(PackWithMadeFiles("body"));
    const int light = CreateItem(ExamplePackage("avatar/light"));
    EXPECT_GE(controller, 1);
    EXPECT_GE(body, 1);
    EXPECT_GE(light, 1);
    if (!Scene()) return 0;
    EXPECT_EQ(Bind(Scene()->handle, body), 1);
    EXPECT_EQ(Bind(Scene()->handle, light), 1);
    return static_cast<int>(CurrentEntity());
  }
  static Rgba At(const std::vector<uint8_t>& frame, int x, int y) {
    const uint8_t* p = &frame[(size_t(y) * kSize + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  int frame_id_ = 0;
};

TEST_F(AvatarExample, TheFloorIsLitBesideTheBoxAndShadowedBehindIt) {
  const int controller = CreateItem(ExamplePackage("avatar/controller"));
  ASSERT_GE(controller, 1);
  const Rgba base{200, 160, 120, 255};
  const int body = CreateItem(FloorAndBoxBody(base));
  const int background = CreateItem(PackWithMadeFiles("background"));
  const int light = CreateItem(ExamplePackage("avatar/light"));
  ASSERT_GE(body, 1);
  ASSERT_GE(light, 1);
  ASSERT_GE(background, 1);
  const auto scene = Scene();
  ASSERT_TRUE(scene);
  const int s = static_cast<int>(scene->handle);
  EXPECT_EQ(Bind(scene->handle, body), 1);
  EXPECT_EQ(Bind(scene->handle, light), 1);
  EXPECT_EQ(Bind(scene->handle, background), 1);
  ASSERT_EQ(Current()->mesh_objects.size(), 1u);
  // The host's camera looks straight down on the floor, two units across, -z up the picture.
  EXPECT_EQ(vkSetViewMatrix(s, 0, 50, 0, 0, 0, 0, 0, 0, -1), 1);
  EXPECT_EQ(vkEnableOrthogonalProjection(s, 1), 1);
  EXPECT_EQ(vkSetProjectionMatrixOrthoSize(s, 2.0f), 1);
  EXPECT_EQ(vkEnableShadow(s, 1), 1);
  const std::vector<uint8_t> frame = RenderFrame(controller);
  EXPECT_EQ(vkCheckGLError(), 0);
  ASSERT_TRUE(scene->light_system.m_current_lights);
  ASSERT_FALSE(scene->light_system.m_current_lights->lights.empty());

  // The light falls from +z, slanting down, so the box's shadow lies on the floor towards -z.
  const glm::vec3 direction = scene->light_system.m_current_lights->lights[0].direction;
  ASSERT_LT(direction.z, -0.5f);
  EXPECT_TRUE(ColorNear(At(frame, 8, 12), LitModel(base, {0, 1, 0}, direction, false)));  // floor at z = 0.6
  EXPECT_TRUE(ColorNear(At(frame, 8, 4), LitModel(base, {0, 1, 0}, direction, true)));    // z = -0.45, shadowed
  // Past the floor's edge the background shows: the sky's gradient of 32 rows, its top row first.
  auto sky = [](int y) {
    const float t = ((y + 0.5f) / kSize * 32.0f - 0.5f) / 31.0f;
    const glm::vec3 c = glm::mix(glm::vec3(70, 120, 210), glm::vec3(190, 214, 240), t);
    return Rgba{static_cast<uint8_t>(std::lround(c.r)), static_cast<uint8_t>(std::lround(c.g)),
                static_cast<uint8_t>(std::lround(c.b)), 255};
  };
  EXPECT_TRUE(ColorNear(At(frame, 0, 0), sky(0)));
  EXPECT_TRUE(ColorNear(At(frame, 15, 8), sky(8)));

  // The host asks for bloom. The scene is then drawn in linear colour, and the highlight pass keeps
  // what is above the threshold: the lit floor's red, nothing of the shadow or the sky's top.
  EXPECT_EQ(vkEnableBloom(s, 1), 1);
  EXPECT_EQ(vkSetBloomParamters(s, 0.2f, 1.0f), 1);
  scene->bloom_pyramid_levels = 1;  // the highlights, unblurred
  RenderFrame(controller);
  EXPECT_EQ(vkCheckGLError(), 0);
  auto highlights = g_context.QueryRtt("controller_rtt_pyramid_without_depth_0");
  ASSERT_TRUE(highlights);
  glBindFramebuffer(GL_FRAMEBUFFER, highlights->getFBO());
  auto red = [](int x, int y) {
    float rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    return rgba[0];
  };
  const float lit = LitModel(base, {0, 1, 0}, direction, false)[0] / 255.0f;
  EXPECT_NEAR(red(8, 12), std::pow(lit, 2.2f) - 0.2f, 0.01f);
  EXPECT_EQ(red(8, 4), 0.0f);
  EXPECT_EQ(red(0, 0), 0.0f);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(vkCheckGLError(), 0);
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

// The example's own body recoloured: the shirt takes the green set for it, the skin turns toward
// the blue set for it, and each leaves the other's pixels alone; nothing turns black.
TEST_F(AvatarExample, ItsShirtAndSkinTakeTheInstanceColours) {
  constexpr int kBig = 96;
  int controller = 0;
  const int instance = BindTheExampleBody(controller);
  ASSERT_GT(instance, 0);
  RenderFrame(controller, kBig);  // the first frame prepares the meshes and builds the programs
  const std::vector<uint8_t> plain = RenderFrame(controller, kBig);
  ASSERT_EQ(vkSetInstanceColor(instance, "shirt_color", 60, 170, 90), 1);
  const std::vector<uint8_t> shirt = RenderFrame(controller, kBig);
  ASSERT_EQ(vkSetInstanceColor(instance, "skin_color", 90, 160, 230), 1);
  const std::vector<uint8_t> both = RenderFrame(controller, kBig);
  EXPECT_EQ(vkCheckGLError(), 0);

  auto at = [](const std::vector<uint8_t>& frame, size_t i) {
    return glm::ivec3(frame[i], frame[i + 1], frame[i + 2]);
  };
  auto brightest = [](glm::ivec3 c) { return std::max({c.r, c.g, c.b}); };
  int shirt_pixels = 0, skin_pixels = 0;
  for (size_t i = 0; i < plain.size(); i += 4) {
    const glm::ivec3 before = at(plain, i), recoloured = at(shirt, i), after = at(both, i);
    const bool lit = brightest(before) >= 60;  // the hues of the faintly lit edges are rounding
    if (recoloured != before) {
      ++shirt_pixels;
      EXPECT_EQ(after, recoloured) << i / 4;  // the skin colour leaves the shirt alone
      if (!lit) continue;
      // Orange before; green after, as bright as the green is against the orange (170 to 232),
      // so the shading stays.
      EXPECT_GT(before.r, before.g) << i / 4;
      EXPECT_GT(recoloured.g, recoloured.r + 10) << i / 4;
      EXPECT_GT(recoloured.g, recoloured.b + 10) << i / 4;
      EXPECT_NEAR(brightest(recoloured), brightest(before) * 170.0 / 232.0, 3.0) << i / 4;
    } else if (after != recoloured) {
      ++skin_pixels;
      if (!lit) continue;
      // Warm skin before, more blue than red after, and not darker.
      EXPECT_GT(before.r, before.b) << i / 4;
      EXPECT_GT(after.b, after.r) << i / 4;
      EXPECT_GE(brightest(after), brightest(before) - 2) << i / 4;
    }
  }
  EXPECT_GT(shirt_pixels, 200);
  EXPECT_GT(skin_pixels, 100);
}

// A colour is looked for among the draw calls at the end of the first frame after it is set, so a
// bundle bound in between counts; one that no draw call takes is said once.
TEST_F(AvatarExample, AColourNoDrawCallTakesIsSaidOnce) {
  LogCapture log;
  const int controller = CreateItem(ExamplePackage("avatar/controller"));
  const int body = CreateItem(PackWithMadeFiles("body"));
  ASSERT_GE(controller, 1);
  ASSERT_GE(body, 1);
  const int instance = static_cast<int>(CurrentEntity());
  for (const char* colour : {"sleeve_color", "shirt_color", "skin_color", "avt_hair_color"})
    EXPECT_EQ(vkSetInstanceColor(instance, colour, 10, 20, 30), 1) << colour;
  EXPECT_EQ(Bind(Scene()->handle, body), 1);
  EXPECT_EQ(log.Count("reaches no draw call"), 0u);
  RenderFrame(controller);
  EXPECT_EQ(log.Count("colour sleeve_color reaches no draw call of instance"), 1u) << log.text();
  EXPECT_EQ(log.Count("reaches no draw call"), 1u) << log.text();
  EXPECT_EQ(vkSetInstanceColor(instance, "sleeve_color", 40, 50, 60), 1);
  RenderFrame(controller);
  RenderFrame(controller);
  EXPECT_EQ(log.Count("reaches no draw call"), 1u) << log.text();
}

// The example's head and shoulders seen from straight above, with its nose in a colour of its
// own: the part of the nose beyond the head's outline turns about the head bone's axis.
template <class Base>
class AvatarExampleTurnT : public turn::ControllerFrames<Base> {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  void ExpectEveryTurnOnce() {
    const int controller = CreateItem(ExamplePackage("avatar/controller"));
    ASSERT_GT(controller, 0);
    const int body = CreateItem(MadeExamplePackage("avatar", "body", [](const fs::path& folder) {
      const std::string png = SolidImage(4, 4, 0xff00ff00u);
      std::ofstream(folder / "nose.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
    }));
    // A light straight down: what the camera above sees is lit by its height alone, whichever
    // way the avatar faces.
    const int light =
        CreateItem(PackageEntries{{"builtin_info.json", R"({"name": "light"})"},
                                  {"light.json", R"({"L0_intensity": 1.0, "L0_type": 0.0, "L0_pitch": 90.0})"}});
    ASSERT_GT(body, 0);
    ASSERT_GT(light, 0);
    const auto scene = ControllerBundles::Scene();
    ASSERT_EQ(ControllerBundles::Bind(scene->handle, body), 1);
    ASSERT_EQ(ControllerBundles::Bind(scene->handle, light), 1);
    turn::LookDown(static_cast<int>(scene->handle), 18.0f);
    int frame_id = 0;
    const auto nose = [&](const std::vector<uint8_t>& frame) {
      return turn::Find(frame, [](const uint8_t* p) { return p[1] > 24 && 2 * p[0] < p[1] && 2 * p[2] < p[1]; });
    };
    const auto frame = [&](turn::Path path) { return turn::Render(path, controller, ++frame_id); };
    const turn::Region rest = nose(frame(turn::Path::kBundle));
    ASSERT_GT(rest.pixels, 30);
    // It faces +z, the camera in front: the picture's bottom.
    EXPECT_GT(rest.y, turn::kSize / 2.0 + 30.0);
    EXPECT_NEAR(rest.x, turn::kSize / 2.0, 0.5);
    turn::EveryTurn(static_cast<int>(ControllerBundles::CurrentEntity()), frame,
                    [&](const std::vector<uint8_t>& picture, double expected) {
                      const turn::Region now = nose(picture);
                      ASSERT_GT(now.pixels, rest.pixels / 2) << "the nose is in view";
                      EXPECT_NEAR(turn::TurnBetween(rest, now), expected, 1.0);
                    });
    EXPECT_EQ(vkCheckGLError(), 0);
  }
};

using AvatarExampleTurn = AvatarExampleTurnT<GLTest>;
using AvatarExampleTurnCore = AvatarExampleTurnT<GLCoreTest>;

TEST_F(AvatarExampleTurn, ItTurnsByTheAngleAskedOnce) { ExpectEveryTurnOnce(); }
TEST_F(AvatarExampleTurnCore, ItTurnsByTheAngleAskedOnce) { ExpectEveryTurnOnce(); }

}  // namespace
}  // namespace kelo::test
