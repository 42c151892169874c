// The scene's settings of its sprite layers, on a scene the controller made with a nine-slice
// layer bound, and on a layer kind of the test's own that records what reaches it: parameters
// and the order they are written in, roles, live textures from host pixels, animation, and
// handles the scene has no layer under.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/scene/nine_slice_sprite_component.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/sprite_bundle_fixture.h"

namespace kelo::test {
namespace {

using Controller::MakeGLReleasable;
using Controller::SceneParams;
using Controller::Sprite9Component;
using Controller::SpriteComponent;

// A layer kind that notes its parameters at each UpdateParams and the animation calls.
class RecordingLayer : public SpriteComponent {
 public:
  int GetType() override { return kBackground; }
  // Stores a copy of the whole map at each call. The number of entries is therefore the number of
  // calls, and an entry shows which keys had been written by then. The parameters are not turned
  // into fields here, so tests of this kind look at the map itself.
  void UpdateParams() override { updates.push_back(m_params); }
  void ResetAnimation() override { ++resets; }
  void EnableAnimationLoop(bool enable) override { loops.push_back(enable); }

  std::vector<std::map<std::string, std::vector<float>>> updates;
  int resets = 0;
  std::vector<bool> loops;
};

// Puts two layers in one scene: a real nine-slice layer that went through the controller's
// binding, and a recording layer placed straight into the map. The first shows the effect of a
// setting, the second shows which calls were made and in what order.
class SceneSpriteSettings : public ControllerTest {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp ends it and the test body is not run, so the tests can use the
    // pointers below without checking them.
    ASSERT_GE(MakeController(), 1);
    handle = CreateItem(Sprite9Bundle(R"({"name": "frame", "tex_frame": "live.png"})"));
    ASSERT_EQ(Bind(Scene()->handle, handle), 1);
    ASSERT_TRUE(Manager().QuerySceneBySceneHandle(scene, Scene()->handle));
    layer = std::dynamic_pointer_cast<Sprite9Component>(scene->sprite_components.at(handle));
    ASSERT_TRUE(layer);
    recording = MakeGLReleasable<RecordingLayer>();
    scene->sprite_components[kRecording] = recording;
  }

  // The key of the recording layer. It has to differ from the handle the controller gave out, or
  // the recording layer would take the real layer's place in the map.
  static constexpr int32_t kRecording = 77777;
  int handle = 0;
  std::shared_ptr<SceneParams> scene;
  std::shared_ptr<Sprite9Component> layer;
  std::shared_ptr<RecordingLayer> recording;
};

using Operation = std::function<bool(SceneParams&, int32_t)>;

// Sixteen bytes fill either a 2 x 2 or a 4 x 1 image of four channels. The values rise from 1 to
// 16, so a single byte tells whether the copy reached the end.
const uint8_t kPixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Pairs each operation with the name it logs under, so that the two tests below run over the same
// table. An operation added here is covered by both, provided its log line starts with the name
// given.
const std::vector<std::pair<const char*, Operation>>& EveryOperation() {
  static const std::vector<std::pair<const char*, Operation>> operations = {
      {"SetBackgroundParams", [](SceneParams& s, int32_t h) { return s.SetBackgroundParams(h, "is_mask", {1}); }},
      {"SetBackgroundAllParams",
       [](SceneParams& s, int32_t h) { return s.SetBackgroundAllParams(h, 0.5f, 0.5f, 0, 0, 1, 1); }},
      {"SetSprite9AllParams",
       [](SceneParams& s, int32_t h) { return s.SetSprite9AllParams(h, 1, 2, 3, 4, 0.5f, 0.5f, 0, 0, 1); }},
      {"SetSpriteUsage", [](SceneParams& s, int32_t h) { return s.SetSpriteUsage(h, 1); }},
      {"UpdateBackgroundTexture",
       [](SceneParams& s, int32_t h) { return s.UpdateBackgroundTexture(h, kPixels, 2, 2); }},
      {"UpdateSprite9Texture", [](SceneParams& s, int32_t h) { return s.UpdateSprite9Texture(h, kPixels, 2, 2); }},
      {"ResetBackgroundAnimation", [](SceneParams& s, int32_t h) { return s.ResetBackgroundAnimation(h); }},
      {"EnableBackgroundAnimationLoop",
       [](SceneParams& s, int32_t h) { return s.EnableBackgroundAnimationLoop(h, true); }},
  };
  return operations;
}

// Tries three ways to miss: a handle no layer has, a negative one, and a valid handle on a scene
// without layers. Each must return false, log nothing under its name and leave both layers alone.
TEST_F(SceneSpriteSettings, AHandleWithoutALayerChangesNothing) {
  auto empty = MakeGLReleasable<SceneParams>(nullptr, -1);
  // A copy, not a reference, so that a change to the layer's map would show in the comparison
  // after the loop.
  const auto params = layer->m_params;
  for (const auto& [name, operation] : EveryOperation()) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_FALSE(operation(*scene, handle + 1000));
    EXPECT_FALSE(operation(*scene, -1));
    EXPECT_FALSE(operation(*empty, handle));
    EXPECT_FALSE(log.Has(name)) << log.text();
  }
  EXPECT_EQ(layer->m_params, params);
  EXPECT_FALSE(layer->m_live_tex);
  EXPECT_FALSE(layer->m_mask);
  EXPECT_TRUE(recording->updates.empty());
  // A lookup that inserts missing keys would have added entries for the unknown handles, and the
  // count would be above two.
  EXPECT_EQ(scene->sprite_components.size(), 2u);
}

// The operations run one after another on the same two layers, so state builds up through the
// loop; just the result and the log are checked here.
TEST_F(SceneSpriteSettings, EveryOperationReachesTheLayerUnderItsHandle) {
  for (const auto& [name, operation] : EveryOperation()) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_TRUE(operation(*scene, handle));
    EXPECT_TRUE(operation(*scene, kRecording));
    EXPECT_TRUE(log.Has(std::string(name) + ": ")) << log.text();
  }
}

// Uses the real layer to show that the values end up in its fields, and the recording layer to
// show how they got there.
TEST_F(SceneSpriteSettings, NineSliceSettingsAreWrittenThenReadOnce) {
  LogCapture log;
  ASSERT_TRUE(scene->SetSprite9AllParams(handle, 10, 20, 30, 40, 0.5f, 0.25f, 0.125f, 0.75f, 5));
  EXPECT_TRUE(log.Has(
      "SetSprite9AllParams: x_size = 0.5, y_size = 0.25, x_offset = 0.125, y_offset = 0.75, is_foreground = 5"));
  EXPECT_EQ(layer->m_params.at("src_slice"), (std::vector<float>{10, 20, 30, 40}));
  // The switch was passed as 5 and is stored as 1, while the log line above keeps the number as
  // passed.
  EXPECT_EQ(layer->m_params.at("is_foreground"), std::vector<float>{1.0f});
  // The nine-slice call has no aspect argument and must not write the key, not even as zero.
  EXPECT_EQ(layer->m_params.count("scale_to_screen_aspect"), 0u);
  EXPECT_EQ(layer->m_slice, (std::vector<float>{10, 20, 30, 40}));
  EXPECT_EQ(layer->m_size, glm::vec2(0.5f, 0.25f));
  EXPECT_EQ(layer->m_offset, glm::vec2(0.125f, 0.75f));
  EXPECT_TRUE(layer->m_foreground);

  // One UpdateParams, after every key was written.
  ASSERT_TRUE(scene->SetSprite9AllParams(kRecording, 1, 2, 3, 4, 0.5f, 0.25f, 0.125f, 0.75f, 0));
  // An update after each key would give several entries here, the early ones with part of the
  // values missing.
  ASSERT_EQ(recording->updates.size(), 1u);
  const std::map<std::string, std::vector<float>> expected = {
      {"size_x_tex_live", {0.5f}},    {"size_y_tex_live", {0.25f}}, {"offset_x_tex_live", {0.125f}},
      {"offset_y_tex_live", {0.75f}}, {"is_foreground", {0.0f}},    {"src_slice", {1, 2, 3, 4}}};
  // Comparing the whole map also catches a key that should not have been written.
  EXPECT_EQ(recording->updates[0], expected);
}

// Passes the same number for both switches and goes through values on each side of zero: 5 and 1
// store 1, while 0 and -1 store 0.
TEST_F(SceneSpriteSettings, IntegerSwitchesStoreOneWhenAboveZero) {
  struct Case {
    int32_t value;
    float stored;
  };
  for (const Case c : {Case{5, 1.0f}, Case{1, 1.0f}, Case{0, 0.0f}, Case{-1, 0.0f}}) {
    SCOPED_TRACE(c.value);
    LogCapture log;
    ASSERT_TRUE(scene->SetBackgroundAllParams(kRecording, 0.5f, 1.5f, -0.25f, 2.0f, c.value, c.value));
    EXPECT_EQ(recording->updates.back().at("is_foreground"), std::vector<float>{c.stored});
    EXPECT_EQ(recording->updates.back().at("scale_to_screen_aspect"), std::vector<float>{c.stored});
    EXPECT_EQ(recording->updates.back().at("size_y_tex_live"), std::vector<float>{1.5f});
    // The slice key belongs to the nine-slice call, so the background call must leave it out.
    EXPECT_EQ(recording->updates.back().count("src_slice"), 0u);
    EXPECT_TRUE(
        log.Has("SetBackgroundAllParams: x_size = 0.5, y_size = 1.5, x_offset = -0.25, y_offset = 2, "
                "is_foreground = " +
                std::to_string(c.value)));
    // The nine-slice kind takes the foreground switch and keeps the aspect key unread.
    ASSERT_TRUE(scene->SetBackgroundAllParams(handle, 0.5f, 1.5f, -0.25f, 2.0f, c.value, c.value));
    EXPECT_EQ(layer->m_foreground, c.stored > 0);
  }
  // One update for each of the four cases; the calls on the nine-slice layer do not count here.
  EXPECT_EQ(recording->updates.size(), 4u);
}

// Runs the usages in sequence on one layer, so each step starts with the roles left by the one
// before. After usage 1 the mask role stays through 0, 2 and -7.
TEST_F(SceneSpriteSettings, UsageGivesRolesThatNoUsageTakesBack) {
  struct Step {
    int32_t usage;
    bool mask, scissor;
  };
  // Usages other than 1 and 2 change no role, yet the parameters are read again.
  const Step steps[] = {{0, false, false}, {3, false, false}, {1, true, false},
                        {0, true, false},  {2, true, true},   {-7, true, true}};
  float size = 0.1f;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.usage);
    LogCapture log;
    // Writes a new size into the map without having it read. The field checked below can match
    // just if SetSpriteUsage reads the parameters again, even for a usage such as 3 that gives no
    // role.
    layer->SetParam("size_x_tex_live", {size});
    EXPECT_TRUE(scene->SetSpriteUsage(handle, s.usage));
    EXPECT_TRUE(log.Has("SetSpriteUsage: usage = " + std::to_string(s.usage)));
    EXPECT_EQ(layer->m_mask, s.mask);
    EXPECT_EQ(layer->m_scissor_target, s.scissor);
    EXPECT_EQ(layer->m_size.x, size);
    size += 0.1f;
  }
  // The mask role is kept as a parameter, which is why the next step can take it away by writing 0
  // to the same key.
  EXPECT_EQ(layer->m_params.at("is_mask"), std::vector<float>{1.0f});

  // A mask stops being one only through its parameter; a clipped layer stays clipped.
  LogCapture log;
  ASSERT_TRUE(scene->SetBackgroundParams(handle, "is_mask", {0.0f}));
  EXPECT_TRUE(log.Has("SetBackgroundParams: param = is_mask, value = { 0.000000 }"));
  EXPECT_FALSE(layer->m_mask);
  EXPECT_TRUE(layer->m_scissor_target);
}

// Sets a size first, so that the return to the default cannot be confused with a field that was
// never changed. Of the two values given, the first is the one read.
TEST_F(SceneSpriteSettings, AnEmptyParameterIsStoredAndReadAsTheDefault) {
  ASSERT_TRUE(scene->SetBackgroundParams(handle, "size_x_tex_live", {0.75f, 2.0f}));
  EXPECT_EQ(layer->m_size.x, 0.75f);
  LogCapture log;
  ASSERT_TRUE(scene->SetBackgroundParams(handle, "size_x_tex_live", {}));
  EXPECT_TRUE(log.Has("SetBackgroundParams: param = size_x_tex_live, value = {  }"));
  // The key stays in the map with no values; it is not removed.
  EXPECT_TRUE(layer->m_params.at("size_x_tex_live").empty());
  // The earlier 0.75 is gone and the field is back at 1, so an empty value does not mean keeping
  // the old one.
  EXPECT_EQ(layer->m_size.x, 1.0f);
}

// Follows one layer's live texture through a first upload, a refill, a change of size, a texture
// set from outside and two refused uploads.
TEST_F(SceneSpriteSettings, HostPixelsRefillALiveTextureOfTheSameSize) {
  // A writable copy that stands for the host's memory, so the test can change it after a call.
  std::vector<uint8_t> host(kPixels, kPixels + 16);
  {
    LogCapture log;
    ASSERT_TRUE(scene->UpdateSprite9Texture(handle, host.data(), 2, 2));
    EXPECT_TRUE(log.Has("UpdateSprite9Texture: create new tex!"));
  }
  // Holding this pointer keeps the first texture alive, so the later comparisons cannot be misled
  // by a new texture at the same address.
  const std::shared_ptr<GLTexture> first = layer->m_live_tex;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "sprite9_live");
  EXPECT_EQ(first->lazy, 1);
  EXPECT_EQ(first->wrapMode, 0);
  EXPECT_EQ(first->mipmap, 0);

  // The host's memory is free again as soon as the call returns.
  host.assign(16, 200);
  {
    LogCapture log;
    ASSERT_TRUE(scene->UpdateSprite9Texture(handle, host.data(), 2, 2));
    EXPECT_TRUE(log.Has("UpdateSprite9Texture: update tex!"));
  }
  EXPECT_EQ(layer->m_live_tex, first);
  EXPECT_EQ(first->getImg().get()[0], 200);
  // Changes the host's buffer after the call. The texture must still hold 200, which shows that it
  // has its own copy of the pixels.
  host[0] = 7;
  EXPECT_EQ(first->getImg().get()[0], 200);

  // Another size makes a new texture, named for the operation that made it.
  {
    LogCapture log;
    // A 4 x 1 image has the same sixteen bytes as 2 x 2, so it is the width and height that are
    // compared, not the amount of data.
    ASSERT_TRUE(scene->UpdateBackgroundTexture(handle, host.data(), 4, 1));
    EXPECT_TRUE(log.Has("UpdateBackgroundTexture: create new tex!"));
  }
  EXPECT_NE(layer->m_live_tex, first);
  EXPECT_EQ(layer->m_live_tex->name, "background_live");
  EXPECT_EQ(layer->m_live_tex->getWidth(), 4);

  // A texture a script set is refilled when its size matches.
  std::shared_ptr<uint8_t> pixels(new uint8_t[16](), std::default_delete<uint8_t[]>());
  auto scripted = std::make_shared<GLTexture>("script", pixels, 2, 2, 0, 0, 0, 4);
  layer->SetLiveTex(scripted);
  ASSERT_TRUE(scene->UpdateSprite9Texture(handle, kPixels, 2, 2));
  EXPECT_EQ(layer->m_live_tex, scripted);
  // Byte 15 of the source is 16, so the refill copied the buffer to its last byte and did so into
  // the scripted texture itself.
  EXPECT_EQ(scripted->getImg().get()[15], 16);

  // Pixels that cannot be read are refused and the live texture stays.
  EXPECT_FALSE(scene->UpdateSprite9Texture(handle, nullptr, 2, 2));
  EXPECT_FALSE(scene->UpdateBackgroundTexture(handle, kPixels, 0, 2));
  EXPECT_EQ(layer->m_live_tex, scripted);
}

// A layer kind without animation still makes the calls succeed, since the return value tells
// whether a layer was found, not whether it moved.
TEST_F(SceneSpriteSettings, AnimationSettingsReachOnlyKindsThatAnimate) {
  LogCapture log;
  const auto params = layer->m_params;
  EXPECT_TRUE(scene->ResetBackgroundAnimation(handle));
  EXPECT_TRUE(scene->EnableBackgroundAnimationLoop(handle, false));
  EXPECT_TRUE(log.Has("ResetBackgroundAnimation: resource_name = frame, handle = " + std::to_string(layer->m_uuid)));
  EXPECT_TRUE(log.Has("EnableBackgroundAnimationLoop: resource_name = frame, handle = " +
                      std::to_string(layer->m_uuid) + ", enable = false"));
  EXPECT_EQ(layer->m_params, params);
  EXPECT_EQ(layer->GetAnimationProgress(), 0.0f);

  recording->m_resource_name = "clouds";
  // Differs from the map key 77777 on purpose: the log line must report the layer's own number,
  // 12, and not the handle used to find it.
  recording->m_uuid = 12;
  EXPECT_TRUE(scene->ResetBackgroundAnimation(kRecording));
  EXPECT_TRUE(scene->EnableBackgroundAnimationLoop(kRecording, true));
  EXPECT_TRUE(scene->EnableBackgroundAnimationLoop(kRecording, false));
  EXPECT_EQ(recording->resets, 1);
  EXPECT_EQ(recording->loops, (std::vector<bool>{true, false}));
  EXPECT_TRUE(log.Has("EnableBackgroundAnimationLoop: resource_name = clouds, handle = 12, enable = true"));
  // Animation calls go straight to the layer and do not make it read its parameters again.
  EXPECT_TRUE(recording->updates.empty());
}

}  // namespace
}  // namespace kelo::test
