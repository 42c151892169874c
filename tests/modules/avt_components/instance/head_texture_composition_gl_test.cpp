// The head-texture composition on a controller's instance: layers spread over passes, the
// uniforms of every slot read back through an echo shader, blank textures, separation of the
// pupil, eyebrow and eyelash layers, the layer order, the stages, and compositions that fail.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/scene/material.h"
#include "support/item_frame_harness.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/instance/composition_shaders.h"

namespace kelo::test {
namespace {

using Controller::FaceDetailComponent;
using Controller::Instance;

constexpr int kSize = 64;
constexpr char kLog[] = "KELO --- CONTROLLER --- CompositeTextures: ";

// A 2 x 2 texture of one colour, so sampling gives the same value wherever it happens.
std::shared_ptr<GLTexture> Solid(const std::string& name, Rgba rgba) {
  // 2 x 2 texels of 4 bytes make 16. The array deleter is required, because a shared_ptr<uint8_t>
  // would otherwise call plain delete on an array.
  std::shared_ptr<uint8_t> pixels(new uint8_t[16], std::default_delete<uint8_t[]>());
  for (int i = 0; i < 16; ++i) pixels.get()[i] = rgba[static_cast<size_t>(i % 4)];
  return std::make_shared<GLTexture>(name, pixels, 2, 2, 0, 0, 0, 4);
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); }
Rgba Bytes(float r, float g, float b, float a) { return {Byte(r), Byte(g), Byte(b), Byte(a)}; }

// A test puts layers and state on the instance, calls Compose and reads the targets. Most tests
// use the echo shader, which writes the uniforms a pass received into pixels, so they check inputs
// instead of blended colours.
class HeadComposition : public LibraryGLTest, public ControllerBundles {
 protected:
  void SetUp() override {
    // The GL set-up comes first; the controller has to exist before its instance, scene and global
    // parameters can be fetched.
    LibraryGLTest::SetUp();
    ASSERT_GE(MakeController(), 1);
    instance = Current();
    scene = Scene();
    global = Manager().m_global_params;
    state = instance->state.get();
    state->composition_size = kSize;
    global->vertex_texture_composition = kCompositionVertex;
    global->frag_texture_composition = EchoAllShader();
    scene->share_textures["white"] = Solid("white", {255, 255, 255, 255});
    scene->share_textures["black"] = Solid("black", {0, 0, 0, 255});
    scene->share_textures["zero_alpha"] = Solid("zero_alpha", {0, 0, 0, 0});
    state->head_base_texture = Solid("base", {255, 0, 0, 255});
    // Compose does nothing while this flag is down, and a finished composition lowers it, so a
    // test that composes twice has to raise it again or change something that does.
    state->composition_dirty = true;
  }
  void TearDown() override {
    // The shares held here go first, then the items and the manager, and the GL base last. The raw
    // state pointer is dead once the instance is gone.
    instance.reset();
    scene.reset();
    global.reset();
    g_context.DestroyAllItems();
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }

  // A face-detail layer of that UUID with the given numbers, bound as the last layer.
  FaceDetailComponent& Layer(int uuid, const std::map<std::string, std::vector<float>>& params,
                             std::shared_ptr<GLTexture> colour = nullptr, std::shared_ptr<GLTexture> mask = nullptr) {
    // The description names no item, so no package is read; the numbers and textures are put in by
    // hand below.
    DukValue description = Eval(fmt::format("({{UUID: {}, name: 'face_detail'}})", uuid));
    auto layer = Controller::MakeGLReleasable<FaceDetailComponent>(description, false);
    layer->m_params = params;
    if (colour) layer->m_textures["tex_color"] = colour;
    if (mask) layer->m_textures["tex_mask"] = mask;
    // Has to follow the assignments, because Update turns the raw numbers and textures into the
    // typed members the composition uses. Later changes to m_params need another Update.
    layer->Update();
    instance->face_detail_components.push_back(layer);
    return *layer;
  }

  void Compose() { instance->CompositeMainTexture(scene, global); }
  const Controller::PingPongInfo& Target(size_t i) const { return *state->composition_targets.at(i); }
  // The echo of a uniform or sampler of the contract in the target's first row.
  Rgba Echo(size_t target, const std::string& name) const {
    // The echo shader gives each name one column, vectors first and samplers after them: with N
    // vectors, the first sampler is in column N.
    const auto& vectors = EchoVectors();
    const auto& samplers = EchoSamplers();
    size_t column = 0;
    for (; column < vectors.size() && vectors[column] != name; ++column) {
    }
    if (column == vectors.size())
      for (size_t s = 0; s < samplers.size() && samplers[s] != name; ++s, ++column) {
      }
    return ReadTarget(Target(target), static_cast<int>(column), 0);
  }

  std::shared_ptr<Instance> instance;
  std::shared_ptr<Controller::SceneParams> scene;
  std::shared_ptr<Controller::ControllerGlobalParams> global;
  // Borrowed from the instance, which must be held for as long as this is used.
  Instance::State* state = nullptr;
};

TEST_F(HeadComposition, NoLayersRunOnePassOfTheBaseIntoNamedTargets) {
  // The colour scale is target over average for each channel: 0.25 / 0.5 = 0.5, 0.5 / 0.5 = 1 and
  // 0.1 / 0.5 = 0.2.
  state->avgHeadColor = glm::vec3(0.5f);
  state->targetHeadColor = {0.25f, 0.5f, 0.1f};
  LogCapture log;
  Compose();
  EXPECT_FALSE(state->composition_dirty);
  // A new head texture means the appearance has to be refreshed too, so one flag goes down as the
  // other goes up.
  EXPECT_TRUE(state->appearance_dirty);
  ASSERT_EQ(state->composition_targets.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(Target(i).texture->name, fmt::format("Composition_{}_{}", instance->entity.getId(), i));
  EXPECT_EQ(log.Count(" pass"), 1u) << log.text();
  // One-stage mode: the plain stage alternates between targets 1 and 2.
  EXPECT_EQ(state->composed_main_texture, Target(1).texture);
  EXPECT_EQ(state->composed_normal_texture, nullptr);
  EXPECT_EQ(Echo(1, "tex_main"), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Echo(1, "colorScale"), Bytes(0.5f, 1.0f, 0.2f, 1.0f)) << "target over average colour, 1";
  EXPECT_EQ(Echo(1, "mul_composition"), (Rgba{0, 0, 0, 0}));
  // Slots without a layer still get a full set of inputs: weight 0 so they add nothing, offset 0
  // with scale 1, and white for colours and textures.
  for (const char* k : {"1", "2", "3"}) {
    SCOPED_TRACE(k);
    const std::string s = k;
    EXPECT_EQ(Echo(1, "blend_weight_" + s), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(Echo(1, "color_change_type_" + s), (Rgba{255, 0, 0, 0}));
    EXPECT_EQ(Echo(1, "offset_size_" + s), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Echo(1, "blend_color_" + s), (Rgba{255, 255, 255, 0}));
    EXPECT_EQ(Echo(1, "hsv_max_" + s), (Rgba{255, 255, 255, 0}));
    EXPECT_EQ(Echo(1, "tex_blend_" + s), (Rgba{255, 255, 255, 255})) << "white blank";
    EXPECT_EQ(Echo(1, "tex_mask_" + s), (Rgba{255, 255, 255, 255}));
  }
}

TEST_F(HeadComposition, FourLayersTakeTwoPassesTheSecondReadingTheFirst) {
  // The weights 0.2, 0.4, 0.6 and 0.8 identify the layers in the echoes. A pass has three slots,
  // so layers 1 to 3 go into pass 0 and layer 4 into slot one of pass 1.
  for (int i = 1; i <= 4; ++i) Layer(i, {{"blend_weight", {0.2f * static_cast<float>(i)}}});
  LogCapture log;
  Compose();
  EXPECT_TRUE(log.Has(std::string(kLog) + "1 pass"));
  EXPECT_FALSE(log.Has(std::string(kLog) + "2 pass"));
  // Nine lines are logged for each of the four layers, and none for empty slots.
  EXPECT_EQ(log.Count("blend_tex_index = "), 4u * 9u);
  // Pass 0 drew into target 1, pass 1 into target 2.
  EXPECT_EQ(Echo(1, "blend_weight_3"), Bytes(0.6f, 0.0f, 1.0f, 1.5f));
  EXPECT_EQ(Echo(2, "blend_weight_1"), Bytes(0.8f, 0.0f, 1.0f, 1.5f));
  // Slot two held 0.4 in pass 0. Reading 0 here proves that unused slots are reset between passes
  // and do not carry over the earlier layer.
  EXPECT_EQ(Echo(2, "blend_weight_2"), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(Echo(2, "color_change_type_3"), (Rgba{255, 0, 0, 0}));
  EXPECT_EQ(Echo(2, "colorScale"), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(state->composed_main_texture, Target(2).texture);
}

TEST_F(HeadComposition, TheDefaultEyebrowTakesSlotOneSoThreeLayersNeedTwoPasses) {
  state->eyebrow_texture = Solid("brow", {10, 20, 30, 255});
  state->eyebrow_offset_size = {0.25f, 0.5f, 1.0f, 1.0f};
  // With the default eyebrow this makes four entries for three slots: eyebrow and layers 1 and 2
  // in the first pass, layer 3 in the second.
  for (int i = 1; i <= 3; ++i) Layer(i, {{"blend_weight", {0.2f * static_cast<float>(i)}}});
  LogCapture log;
  Compose();
  EXPECT_TRUE(log.Has(std::string(kLog) + "1 default eyebrow"));
  EXPECT_TRUE(log.Has(std::string(kLog) + "1 pass"));
  EXPECT_EQ(Echo(1, "tex_blend_1"), (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(Echo(1, "offset_size_1"), Bytes(0.25f, 0.5f, 1.0f, 1.0f));
  // The eyebrow comes with full weight and a beauty switch of 0, unlike the layers, whose third
  // value is 1 by default.
  EXPECT_EQ(Echo(1, "blend_weight_1"), Bytes(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(Echo(1, "blend_weight_2"), Bytes(0.2f, 0.0f, 1.0f, 1.0f));
  // The eyebrow is drawn in the first pass only, so the second starts again with slot one free.
  EXPECT_EQ(Echo(2, "blend_weight_1"), Bytes(0.6f, 0.0f, 1.0f, 1.0f)) << "the third layer alone";
  EXPECT_EQ(Echo(2, "blend_weight_2"), (Rgba{0, 0, 0, 0}));
}

TEST_F(HeadComposition, EachSlotGetsItsLayersColourInputs) {
  const auto mask = Solid("mask", {0, 128, 0, 255});
  struct Case {
    const char* what;
    std::map<std::string, std::vector<float>> params;
    Rgba blend_color, enable_change_color;
  };
  // Type 2 sends the blend colour as HSV. Types 0 and 4 send it divided by the average colour, so
  // 0.2 / 0.4, 0.3 / 0.6 and 0.4 / 0.8 all give 0.5; a black average channel gives 0 instead of a
  // division by zero. Skin matching sends white and turns the colour change on.
  const std::vector<Case> cases = {
      // HSV of (0, 127.5, 255): hue 7/12, saturation and value 1.
      {"type 2", {{"color_change_type", {2}}, {"blend_color", {0.0f, 0.5f, 1.0f}}}, Bytes(7.0f / 12, 1, 1, 0),
       {0, 0, 0, 0}},
      {"type 0", {{"blend_color", {0.2f, 0.3f, 0.4f}}, {"average_color", {0.4f, 0.6f, 0.8f}}},
       Bytes(0.5f, 0.5f, 0.5f, 0), {0, 0, 0, 0}},
      {"type 4 with a black average channel",
       {{"color_change_type", {4}}, {"blend_color", {0.2f, 0.0f, 0.4f}}, {"average_color", {0.4f, 0.0f, 0.8f}}},
       Bytes(0.5f, 0.0f, 0.5f, 0), {0, 0, 0, 0}},
      {"skin match", {{"color_match_skin", {1}}, {"blend_color", {0.2f, 0.3f, 0.4f}}}, Bytes(1, 1, 1, 0),
       {255, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves the layer of this case alone in slot one; without it, earlier cases would fill the
    // slots.
    instance->face_detail_components.clear();
    FaceDetailComponent& layer = Layer(1, c.params, nullptr, mask);
    // Only two of three values are given, so the third must stay at 1. Layer has already updated,
    // hence the second Update.
    layer.m_params["hsv_max"] = {0.5f, 0.25f};
    layer.Update();
    state->composition_dirty = true;
    Compose();
    EXPECT_EQ(Echo(1, "blend_color_1"), c.blend_color);
    EXPECT_EQ(Echo(1, "enable_change_color_1"), c.enable_change_color);
    // Types 2 and 4 both saturate to 255, so the echo only separates type 0 from the others.
    EXPECT_EQ(Echo(1, "color_change_type_1"),
              (Rgba{static_cast<uint8_t>(layer.m_color_change_type >= 1 ? 255 : 0), 0, 0, 0}));
    // Having a mask texture is enough to switch the mask on; no number in the cases asks for it.
    EXPECT_EQ(Echo(1, "use_change_mask_1"), (Rgba{255, 0, 0, 0}));
    EXPECT_EQ(Echo(1, "tex_mask_1"), (Rgba{0, 128, 0, 255}));
    EXPECT_EQ(Echo(1, "hsv_max_1"), Bytes(0.5f, 0.25f, 1.0f, 0.0f));
    EXPECT_EQ(Echo(1, "tex_blend_1"), (Rgba{255, 255, 255, 255})) << "no colour texture: white";
    EXPECT_EQ(Echo(1, "blend_weight_2"), (Rgba{0, 0, 0, 0}));
  }
  // A colour set through the instance turns the layer's colour change on.
  ASSERT_TRUE(instance->SetFaceBeautyComponentParam(1, "blend_color", {0.0f, 0.5f, 1.0f}));
  // The previous Compose lowered the flag, so the setter has to raise it, or the new colour would
  // not be composed.
  EXPECT_TRUE(state->composition_dirty);
  Compose();
  EXPECT_EQ(Echo(1, "enable_change_color_1"), (Rgba{255, 0, 0, 0}));
}

TEST_F(HeadComposition, ARedBaseUnderAGreenHalfWidthLayerIsGreenOnTheLeftOnly) {
  // A shader that really blends replaces the echo, because this test looks at resulting colours.
  global->frag_texture_composition = kMixThree;
  // 1024 / 512 gives a horizontal scale of 2, so the layer covers half of the 64 pixels, columns 0
  // to 31.
  Layer(1, {{"size_x", {512}}}, Solid("green", {0, 255, 0, 255}));
  Compose();
  const std::vector<Rgba> row = ReadTargetRow(Target(1), kSize / 2, kSize);
  EXPECT_EQ(row[8], (Rgba{0, 255, 0, 255}));
  // The samples at columns 30 and 34 keep clear of the edge at 32, where filtering could mix both
  // colours.
  EXPECT_EQ(row[kSize / 2 - 2], (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(row[kSize / 2 + 2], (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(row[kSize - 4], (Rgba{255, 0, 0, 255}));
}

TEST_F(HeadComposition, TheOrderListPicksAndOrdersLayersByUUID) {
  Layer(11, {{"blend_weight", {0.2f}}});  // A
  Layer(12, {{"blend_weight", {0.4f}}});  // B
  Layer(13, {{"blend_weight", {0.6f}}});  // C
  state->use_facebeauty_order = true;
  // The list decides both order and membership: 13 takes slot one, 99 matches no layer and leaves
  // no gap, and 11 takes slot two. Layer 12 is bound but not listed, so it is left out.
  state->facebeauty_order = {13, 99, 11};
  Compose();
  EXPECT_EQ(Echo(1, "blend_weight_1"), Bytes(0.6f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(Echo(1, "blend_weight_2"), Bytes(0.2f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(Echo(1, "blend_weight_3"), (Rgba{0, 0, 0, 0})) << "B and the unknown UUID add nothing";
}

TEST_F(HeadComposition, KindLayersAreSeparatedAndKeptOutOfTheHead) {
  const auto pupil_colour = Solid("pupil", {1, 2, 3, 255}), lash = Solid("lash", {4, 5, 6, 255});
  // Marked as pupil and eyebrow at once, to show that a layer is separated as one kind only and
  // that pupil is tested first.
  Layer(1, {{"is_pupil", {1}}, {"is_eyebrow", {1}}, {"blend_color", {0.0f, 0.5f, 1.0f}},
            {"average_color", {0.0f, 0.0f, 0.5f}}},
        pupil_colour);
  Layer(2, {{"is_eyelash", {1}}}, lash);
  // 0.3 is not above 0.5, so this is no eyebrow layer, yet any share above zero still counts for
  // total_has_eyebrow.
  Layer(3, {{"is_eyebrow", {0.3f}}, {"blend_weight", {0.4f}}});  // a brow share, composed unless brows are meshes
  LogCapture log;
  Compose();
  EXPECT_EQ(state->pupil_texture, pupil_colour);
  EXPECT_EQ(state->eyebrow_layer_texture, nullptr) << "a pupil first";
  EXPECT_EQ(state->eyelash_texture, lash);
  EXPECT_TRUE(log.Has(std::string(kLog) + "separete pupil"));
  EXPECT_FALSE(log.Has(std::string(kLog) + "separete eyebrow"));
  EXPECT_TRUE(log.Has(std::string(kLog) + "total_has_eyebrow 1"));
  // HSV of the blend colour, and the value ratio over the average's value (0.5).
  EXPECT_NEAR(state->pupil_target_hsv.x, 7.0f / 12.0f, 1e-5f);
  EXPECT_NEAR(state->pupil_target_hsv.w, 2.0f, 1e-5f);
  EXPECT_NEAR(state->pupil_avg_hsv.z, 0.5f, 1e-5f);
  EXPECT_EQ(Echo(1, "blend_weight_1"), Bytes(0.4f, 0.0f, 1.0f, 1.0f)) << "only the brow share is composed";
  EXPECT_EQ(Echo(1, "blend_weight_2"), (Rgba{0, 0, 0, 0}));

  // With a separate mesh for the brows, even the 0.3 share must leave the head, which empties slot
  // one.
  state->has_eyebrow_mesh = true;
  state->composition_dirty = true;
  Compose();
  EXPECT_EQ(Echo(1, "blend_weight_1"), (Rgba{0, 0, 0, 0})) << "any brow share leaves for the eyebrow mesh";
}

TEST_F(HeadComposition, TwoStagesKeepTheBeautyResultApart) {
  // Splits the composition into a beauty stage and a plain stage with separate results; with the
  // flag down, as in the other tests, there is only the main texture.
  state->beauty_composition = true;
  state->zero_alpha_blank = true;
  Layer(1, {{"is_beauty", {1}}, {"blend_weight", {0.2f}}});
  Compose();
  EXPECT_EQ(state->composed_main_texture, Target(0).texture);
  EXPECT_EQ(state->composed_normal_texture, nullptr) << "no plain layer, no default eyebrow";
  // The beauty stage is told apart by this switch, which is 1 here and 0 in the plain stage.
  EXPECT_EQ(Echo(0, "mul_composition"), (Rgba{255, 0, 0, 0}));
  EXPECT_EQ(Echo(0, "avgMainColor"), (Rgba{255, 255, 255, 0}));
  EXPECT_EQ(Echo(0, "tex_blend_2"), (Rgba{255, 255, 255, 255})) << "the beauty stage's blank is white";

  // A brow texture makes the plain stage run, into the target the beauty stage did not end on.
  state->eyebrow_texture = Solid("brow", {10, 20, 30, 255});
  state->composition_dirty = true;
  Compose();
  EXPECT_EQ(state->composed_main_texture, Target(0).texture);
  // The beauty result in target 0 is still needed as the main texture, so the plain stage must
  // draw elsewhere.
  EXPECT_EQ(state->composed_normal_texture, Target(1).texture);
  EXPECT_EQ(Echo(1, "mul_composition"), (Rgba{0, 0, 0, 0}));
  // Scaling a second time would tint the head twice, so this stage gets a neutral scale. Its last
  // value is 0, where the single-stage mode sends 1.
  EXPECT_EQ(Echo(1, "colorScale"), (Rgba{255, 255, 255, 0})) << "the base was scaled by the beauty stage";
  EXPECT_EQ(Echo(1, "tex_blend_2"), (Rgba{0, 0, 0, 0})) << "zero-alpha blank";
}

TEST_F(HeadComposition, AMissingBlankBindsNothingWithOneWarning) {
  scene->share_textures.erase("white");
  // The layer has no textures and the other slots are empty, so the missing blank is wanted many
  // times in one pass; the warning must still come once.
  Layer(1, {});
  LogCapture log;
  Compose();
  EXPECT_EQ(log.Count("the scene has no \"white\" texture"), 1u) << log.text();
  EXPECT_NE(state->composed_main_texture, nullptr);
}

TEST_F(HeadComposition, AFailingPassIsRetriedAFewFramesThenLeft) {
  global->frag_texture_composition = kBroken;
  LogCapture log;
  // Three failing frames leave the flag up so the next frame tries again. The fourth failure gives
  // up and lowers it, which stops a broken shader from being tried on every frame.
  for (int frame = 1; frame <= 3; ++frame) {
    Compose();
    EXPECT_TRUE(state->composition_dirty) << frame;
  }
  Compose();
  EXPECT_FALSE(state->composition_dirty);
  EXPECT_TRUE(log.Has("the head keeps its white texture")) << log.text();
  // The target is filled with white when the attempts end, so the head has a defined texture.
  EXPECT_EQ(ReadTarget(Target(1), 3, 3), (Rgba{255, 255, 255, 255}));

  // Once it builds, the next change composes.
  global->frag_texture_composition = EchoAllShader();
  // Giving up lowered the flag, so a repaired shader alone would not be noticed; some change has
  // to raise it.
  state->composition_dirty = true;
  Compose();
  EXPECT_FALSE(state->composition_dirty);
  // Success resets the counter, so a later fault gets the full number of attempts again.
  EXPECT_EQ(state->composition_failures, 0u);
}

TEST_F(HeadComposition, NothingHappensUntilSomethingChangesOrWithoutAHead) {
  state->composition_dirty = false;
  LogCapture log;
  Compose();
  // An unchanged instance must cost nothing: no targets are made and nothing is logged.
  EXPECT_TRUE(state->composition_targets.empty());
  EXPECT_TRUE(log.text().empty()) << log.text();

  // Without a base texture there is nothing to compose on, but the pupil layer does not depend on
  // the head and must still be handed over.
  state->head_base_texture.reset();
  state->composition_dirty = true;
  Layer(1, {{"is_pupil", {1}}}, Solid("pupil", {1, 2, 3, 255}));
  Compose();
  EXPECT_NE(state->pupil_texture, nullptr) << "separation runs without a head";
  EXPECT_EQ(state->composed_main_texture, nullptr);
  EXPECT_TRUE(state->composition_targets.empty());
}

}  // namespace
}  // namespace kelo::test
