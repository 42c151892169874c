// Backgrounds made from background bundles bound to a scene: what "globals.json" gives them, the
// image sequences and their clock, "materials.json" and its shape layers, bundles that cannot be
// read, and the host's layer exports.
#include "modules/avt_components/scene/background_component.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/controller/bundle_builders.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/background_fixture.h"

namespace kelo::test {
namespace {

using Controller::BackgroundAnimationLayer;
using Controller::BackgroundComponent;
using Controller::BundleTemplateType;
using Controller::ComponentType;
using Controller::MakeGLReleasable;

// Each test starts with a controller of its own and binds bundles to its scene through the helpers
// below.
class Background : public ControllerTest {
 protected:
  void SetUp() override { ASSERT_GE(MakeController(), 1); }

  // The background the binding made of a bundle of these files; null when it refused it.
  std::shared_ptr<BackgroundComponent> Bound(const PackageEntries& files, bool use_small = false) {
    // Set on every call, so a test that asked for small images does not pass that on to its next
    // bundle.
    Scene()->use_low_resolution_tex = use_small;
    // The member is overwritten even when the bundle is then refused, so a test can check that the
    // refused handle is not in the scene. A test that needs an earlier handle must copy it first.
    bundle = CreateItem(files);
    if (bundle < 1 || Bind(Scene()->handle, bundle) != 1) return nullptr;
    // The scene keeps its backgrounds under the bundle's handle. The returned pointer shares
    // ownership with the scene, so it stays valid when later bundles are bound.
    return std::dynamic_pointer_cast<BackgroundComponent>(Scene()->sprite_components.at(bundle));
  }
  // Pairs the materials with an empty "globals.json", so whatever differs from the defaults comes
  // from the materials. A "materials.json" in extra is replaced.
  std::shared_ptr<BackgroundComponent> WithMaterials(const std::string& materials, const PackageEntries& extra = {}) {
    PackageEntries files = extra;
    files["materials.json"] = materials;
    return Bound(BackgroundBundle("", files));
  }

  // Handle of the bundle last passed to Bound, and the one the scene and export calls below
  // address.
  int bundle = 0;
};

// Compared with the log letter for letter; the member's name follows it.
const std::string kWarning = "BackgroundComponent::BackgroundComponent: globals.json is invalid, memeber ";

TEST_F(Background, GlobalsMembersBecomeTexturesParametersAndTypedFields) {
  LogCapture log;
  auto bg = Bound(BackgroundBundle(
      R"({"name": "sky", "tex_bg": "bg.png", "tex_live": "live.png", "tex_gone": "none.png", "size_x_tex_live": 0.5,
          "offset_x_tex_live": 0.25, "offset_y_tex_live": [-0.125], "size_x_bg": [20.0, 7], "is_3Dbg": 0.5})",
      {{"bg.png", SolidImage(8, 4, kRedImage)}, {"live.png", SolidImage(2, 2, kBlueImage)}}));
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->m_resource_name, "sky");
  EXPECT_EQ(bg->m_type, ComponentType::Background);
  EXPECT_EQ(bg->m_name_enum, BundleTemplateType::Background);
  EXPECT_EQ(bg->GetType(), 0);

  // Loaded lazily, no GL object yet; the missing file is skipped without a line.
  ASSERT_EQ(bg->textures.size(), 2u);
  // Textures from the globals are kept under the member's name, "tex_bg", and not under the file
  // name. The two typed fields point at the same objects.
  EXPECT_EQ(bg->main_tex, bg->textures.at("tex_bg"));
  EXPECT_EQ(bg->m_live_tex, bg->textures.at("tex_live"));
  EXPECT_EQ(bg->main_tex->lazy, 1);
  EXPECT_EQ(bg->main_tex->tex, 0u);
  EXPECT_TRUE(log.Has("BackgroundComponent::BackgroundComponent: load big tex bg.png"));
  EXPECT_FALSE(log.Has("none.png"));

  EXPECT_EQ(bg->tex_live_size, glm::vec2(0.5f, 1.0f));
  // Offsets are stored doubled: 0.25 becomes 0.5 and -0.125 becomes -0.25. The y offset came as a
  // list of one number, which reads like a plain number.
  EXPECT_EQ(bg->tex_live_offset, glm::vec2(0.5f, -0.25f));
  // Only x was given, and the first number of its list is used; y and z keep the default of 1000.
  EXPECT_EQ(bg->bg_size, glm::vec3(20.0f, 1000.0f, 1000.0f));
  // The value 0.5 is not enough to switch this flag on.
  EXPECT_FALSE(bg->is_3Dbg);
  EXPECT_FALSE(bg->is_sequence_frame);
  EXPECT_FALSE(bg->has_animation);
  EXPECT_EQ(bg->fps, 25.0f);
  EXPECT_FALSE(log.Has(kWarning));
}

TEST_F(Background, GlobalsTable) {
  struct Case {
    const char* globals;
    float fps;
    bool mask, foreground, warned;
    const char* resource;
  };
  // An integer 12 is refused with a warning and fps stays at 25, while 12.0 is taken. The two
  // flags have different thresholds: is_mask is on at 0.1, is_foreground at 0.51. Empty text and a
  // top-level list both give the defaults without a warning.
  const Case cases[] = {
      {R"({"fps": 12})", 25.0f, false, false, true, "unknow"},
      {R"({"fps": 12.0, "name": "n"})", 12.0f, false, false, false, "n"},
      {R"({"is_mask": 0.1})", 25.0f, true, false, false, "unknow"},
      {R"({"is_mask": 0.0, "is_foreground": 0.51})", 25.0f, false, true, false, "unknow"},
      {R"({"on": true, "off": null})", 25.0f, false, false, true, "unknow"},
      {"", 25.0f, false, false, false, "unknow"},
      {"[1.5, 2.5]", 25.0f, false, false, false, "unknow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.globals);
    LogCapture log;
    auto bg = Bound(BackgroundBundle(c.globals));
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->fps, c.fps);
    EXPECT_EQ(bg->m_mask, c.mask);
    EXPECT_EQ(bg->m_foreground, c.foreground);
    EXPECT_EQ(log.Has(kWarning), c.warned);
    EXPECT_EQ(bg->m_resource_name, c.resource);
  }
  // The table only tells whether a warning came; this checks that it names the member.
  LogCapture log;
  ASSERT_TRUE(Bound(BackgroundBundle(R"({"fps": 12})")));
  EXPECT_TRUE(log.Has(kWarning + "fps type is invalid"));
}

// The choice is made image by image: "bg.png" has a copy under "small/" and uses it, "live.png"
// has none and falls back to the full image.
TEST_F(Background, TheLowResolutionSwitchTakesSmallImagesWhereThereAreAny) {
  LogCapture log;
  auto bg = Bound(BackgroundBundle(R"({"tex_bg": "bg.png", "tex_live": "live.png"})",
                                   {{"bg.png", SolidImage(8, 8, kRedImage)},
                                    {"small/bg.png", SolidImage(4, 4, kRedImage)},
                                    {"live.png", SolidImage(2, 2, kBlueImage)}}),
                  true);
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->main_tex->getWidth(), 4);
  // The small image is loaded without mipmaps, the full one with them.
  EXPECT_EQ(bg->main_tex->mipmap, 0);
  EXPECT_EQ(bg->m_live_tex->mipmap, 1);
  EXPECT_TRUE(log.Has("load small tex bg.png"));
  EXPECT_TRUE(log.Has("load big tex live.png"));
}

TEST_F(Background, SequencesLoadFromTheFirstSourceThatHasFrames) {
  PackageEntries pngs;
  // Number 10 is left out on purpose: loading stops at the first gap, so 00011.png is never
  // reached and ten frames remain.
  for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
    char name[32];
    std::snprintf(name, sizeof name, "sequence/%05d.png", n);
    pngs[name] = SolidImage(2, 2, kRedImage);
  }
  // Present beside the PNG files to show that they take precedence; otherwise there would be one
  // animated texture here and not ten stills.
  pngs["sequence/00000.webp"] = FixtureImage("seq_10x50ms.webp");
  pngs["bg.png"] = SolidImage(2, 2, kRedImage);
  auto bg = Bound(BackgroundBundle(R"({"is_sequence_frame": 1.0, "tex_bg": "bg.png"})", pngs));
  ASSERT_TRUE(bg);
  EXPECT_TRUE(bg->is_sequence_frame);
  EXPECT_EQ(bg->sequence_frames.size(), 10u);
  EXPECT_EQ(bg->frame_count, 10);
  // A sequence bundle loads no "tex_" image; the float flag is also a parameter.
  EXPECT_TRUE(bg->textures.empty());
  EXPECT_EQ(bg->m_params.count("is_sequence_frame"), 1u);

  // The flag may also be a JSON true, not only a float.
  auto webp = Bound(BackgroundBundle(R"({"is_sequence_frame": true})",
                                     {{"sequence/00000.webp", FixtureImage("seq_10x50ms.webp")},
                                      {"sequence/00001.webp", FixtureImage("seq_30x50ms.webp")}}));
  ASSERT_TRUE(webp);
  // One texture per file, however many frames each file holds.
  EXPECT_EQ(webp->sequence_frames.size(), 2u);
  // 50 ms frames tick once per frame only at 20 frames per second.
  EXPECT_EQ(webp->frame_count, 0);
  ASSERT_TRUE(Scene()->SetBackgroundParams(bundle, "fps", {20.0f}));
  // At the default 25 frames per second a tick lasts 40 ms, which does not fit 50 ms frames, so
  // the count was 0. Setting 20 makes the tick 50 ms and the frames are counted again: 10 + 30 =
  // 40.
  EXPECT_EQ(webp->frame_count, 40);
}

TEST_F(Background, TheSequenceClockLoopsOrHoldsTheLastFrame) {
  auto bg = Bound(BackgroundBundle(R"({"is_sequence_frame": 1.0, "fps": 20.0})",
                                   {{"sequence.webp", FixtureImage("seq_40x50ms.webp")}}));
  ASSERT_TRUE(bg);
  ASSERT_EQ(bg->frame_count, 40);
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    // The clock adds up over calls, so without the reset the second pass would start at 2.5
    // seconds.
    bg->ResetAnimation();
    bg->EnableAnimationLoop(loop);
    for (int i = 0; i < 5; ++i) bg->UpdateUVAnimation(0.5);
    // Five steps of 0.5 s at 20 frames per second are 50 ticks. Looping gives 50 mod 40 = 10,
    // holding stops at the last index, 39.
    EXPECT_EQ(bg->frame_index, loop ? 10 : 39);
    // Progress is neither wrapped nor clamped, and the same in both modes: (50 + 1) / 40 = 1.275.
    EXPECT_FLOAT_EQ(bg->GetAnimationProgress(), 1.275f);
  }
  // A clock moved back before the start still shows a frame of the sequence.
  bg->ResetAnimation();
  bg->EnableAnimationLoop(true);
  bg->UpdateUVAnimation(-0.06);
  // -0.06 s is -1.2 ticks, rounded down to -2 and wrapped to 38. Rounding towards zero would give
  // 39, and a plain remainder would give a negative index.
  EXPECT_EQ(bg->frame_index, 38);
  // A setting rewinds a playing sequence.
  bg->UpdateUVAnimation(1.0);
  // The setting has nothing to do with the sequence, yet the clock goes back to 0.
  ASSERT_TRUE(Scene()->SetBackgroundParams(bundle, "size_x_tex_live", {0.5f}));
  EXPECT_EQ(bg->frame_index, 0);
  EXPECT_EQ(bg->sequence_time, 0.0);

  // No frames, no rate, or no sequence: the clock stands and the progress is 0.
  auto still = Bound(BackgroundBundle(R"({"is_sequence_frame": 1.0})"));
  ASSERT_TRUE(still);
  still->UpdateUVAnimation(1.0);
  EXPECT_EQ(still->sequence_time, 0.0);
  EXPECT_EQ(still->GetAnimationProgress(), 0.0f);
  // Written to the field directly, since SetBackgroundParams would also rewind the clock.
  bg->fps = 0.0f;
  bg->UpdateUVAnimation(1.0);
  EXPECT_EQ(bg->sequence_time, 0.0);
}

TEST_F(Background, FrameNumbersCountAcrossTheSequenceTextures) {
  auto bg = Bound(BackgroundBundle(R"({"is_sequence_frame": 1.0, "fps": 20.0})",
                                   {{"sequence/00000.webp", FixtureImage("seq_10x50ms.webp")},
                                    {"sequence/00001.webp", SolidImage(2, 2, kRedImage)},
                                    {"sequence/00002.webp", FixtureImage("seq_30x50ms.webp")}}));
  ASSERT_TRUE(bg);
  // 10 animated frames, 1 for the still image and 30 more.
  ASSERT_EQ(bg->frame_count, 41);
  struct Case {
    int n, texture, local;
  };
  // Each texture takes its own count off the number before the next is tried: 10 is the still
  // image's only frame, and 40 - 11 = 29 is the last frame of the third texture. The cases sit on
  // both sides of each border.
  for (const Case& c : {Case{0, 0, 0}, Case{9, 0, 9}, Case{10, 1, 0}, Case{11, 2, 0}, Case{40, 2, 29}}) {
    // Starts at a value that no case expects, so a call that left it unwritten would show.
    int32_t local = -1;
    EXPECT_EQ(bg->SelectSequenceFrame(c.n, local), bg->sequence_frames[c.texture].get()) << c.n;
    EXPECT_EQ(local, c.local) << c.n;
  }
  bg->sequence_frames.clear();
  int32_t local = 0;
  // With no textures there is nothing to select, so callers must expect null.
  EXPECT_EQ(bg->SelectSequenceFrame(0, local), nullptr);
}

TEST_F(Background, MaterialsGiveThePanRotationAndShapeLayers) {
  // Without "materials.json" the pan is zero, the rotation centre is the middle of the image and
  // the animation is off.
  auto none = Bound(BackgroundBundle(""));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->panner_speed, glm::vec2(0.0f));
  EXPECT_EQ(none->rotate_origin, glm::vec2(0.5f));
  EXPECT_FALSE(none->has_animation);

  // Numbers are read more loosely here than in the globals: an integer 2 is taken as 2.0 and true
  // as 1.0. An "animation" member that is an empty list still turns the animation on.
  auto empty = WithMaterials(R"({"panner_speed_x": 0.5, "rotate_origin_y": true, "rotate_speed": 2, "animation": []})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->panner_speed, glm::vec2(0.5f, 0.0f));
  EXPECT_EQ(empty->rotate_origin, glm::vec2(0.5f, 1.0f));
  EXPECT_EQ(empty->rotate_speed, 2.0f);
  EXPECT_TRUE(empty->has_animation);
  EXPECT_TRUE(empty->animation_layers.empty());

  LogCapture log;
  // Four layers: one with nothing set, for the defaults; a box with ends lacking starts, short
  // lists and borderline flags; a wire triangle with a texture that exists and one that does not;
  // and a shape name in capitals.
  auto bg = WithMaterials(R"({"animation": [
      {},
      {"shape": "box", "blend_func": "ADD", "use_binary_animation": 0.1, "use_symmetry": 0.5,
       "use_lookup_alpha": 1, "uv_delta_end": [3, 4], "scale_end": [5, 6], "center_start": [0.25],
       "center_end": [0.5, 0.75, 9], "box_len_start": [1, 2], "box_len_end": [3, 4], "theta_end": 30},
      {"shape": "triangle_wire", "blend_func": "add", "tex_col": "c.png", "tex_lookup": "missing.png",
       "use_lookup_alpha": 1, "uv_delta_start": [1, 2], "uv_delta_end": [3, 4], "col_start": [0.1, 0.2, 0.3, 9],
       "pos0_start": [1, 2], "pos0_end": [3, 4], "pos1_start": [5, 6], "pos1_end": [7, 8], "pos2_start": [9, 10],
       "pos2_end": [11, 12], "wire_delta_start": [0.5, 0.5], "wire_delta_end": [1, 1]},
      {"shape": "CIRCLE", "tex_col": "c.png"}]})",
                          {{"c.png", SolidImage(2, 2, kBlueImage)}});
  ASSERT_TRUE(bg);
  ASSERT_EQ(bg->animation_layers.size(), 4u);
  const BackgroundAnimationLayer& defaults = bg->animation_layers[0];
  EXPECT_EQ(defaults.shape, BackgroundAnimationLayer::kNone);
  // The default duration is tiny but not zero.
  EXPECT_FLOAT_EQ(defaults.anim_time, 0.00001f);
  EXPECT_EQ(defaults.col_start, glm::vec3(1.0f));
  EXPECT_EQ(defaults.alpha_end, 1.0f);
  EXPECT_EQ(defaults.scale_start, glm::vec2(1.0f));
  EXPECT_EQ(defaults.blend_func, 0);
  EXPECT_FALSE(defaults.has_tex_col);

  const BackgroundAnimationLayer& box = bg->animation_layers[1];
  EXPECT_EQ(box.shape, BackgroundAnimationLayer::kBox);
  // Blend names are matched by case: "ADD" leaves the default 0, while "add" in the next layer
  // gives 1.
  EXPECT_EQ(box.blend_func, 0);
  // Thresholds differ between these switches: 0.1 is enough here, while 0.5 does not turn
  // use_symmetry on.
  EXPECT_TRUE(box.use_binary_animation);
  EXPECT_FALSE(box.use_symmetry);
  // The layer asks for it but names no lookup texture, so the switch stays off.
  EXPECT_FALSE(box.use_lookup_alpha);
  // An end without its start is ignored; a short pair reads as (0, 0) with a warning.
  EXPECT_EQ(box.uv_delta_end, glm::vec2(0.0f));
  EXPECT_EQ(box.scale_end, glm::vec2(1.0f));
  EXPECT_EQ(box.center_start, glm::vec2(0.0f));
  EXPECT_TRUE(log.Has("center_start holds 1 numbers of 2"));
  // Numbers beyond the second are dropped, here the 9.
  EXPECT_EQ(box.center_end, glm::vec2(0.5f, 0.75f));
  EXPECT_EQ(box.box_len_end, glm::vec2(3.0f, 4.0f));
  // The angle is not bound to a start as the pairs above are: it is taken although no start is
  // given.
  EXPECT_EQ(box.theta_end, 30.0f);

  const BackgroundAnimationLayer& tri = bg->animation_layers[2];
  EXPECT_EQ(tri.shape, BackgroundAnimationLayer::kTriangleWire);
  EXPECT_EQ(tri.blend_func, 1);
  EXPECT_EQ(tri.col_start, glm::vec3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(tri.uv_delta_end, glm::vec2(3.0f, 4.0f));
  // A triangle has one vertex for each of pos0, pos1 and pos2, each with a start and an end
  // position.
  ASSERT_EQ(tri.vertices.size(), 3u);
  EXPECT_EQ(tri.vertices[2].end, glm::vec2(11.0f, 12.0f));
  EXPECT_EQ(tri.wire_delta_end, glm::vec2(1.0f));
  // A texture that failed leaves its switch on, no texture and no empty entry in the cache.
  EXPECT_TRUE(tri.has_tex_lookup);
  EXPECT_TRUE(tri.use_lookup_alpha);
  EXPECT_EQ(tri.tex_lookup, nullptr);
  EXPECT_EQ(bg->textures.count("missing.png"), 0u);
  // Layers naming one file share one texture, kept under its file name.
  ASSERT_TRUE(tri.tex_col);
  // Sharing is checked by pointer: a second load of the same file would give a different object.
  EXPECT_EQ(bg->animation_layers[3].tex_col, tri.tex_col);
  EXPECT_EQ(bg->textures.at("c.png"), tri.tex_col);
  // "CIRCLE" in capitals is not matched and leaves the shape unset, but the layer is kept and its
  // texture loaded.
  EXPECT_EQ(bg->animation_layers[3].shape, BackgroundAnimationLayer::kNone);
}

TEST_F(Background, UnreadableBundlesAreRefusedAndTheBoundBackgroundsStay) {
  auto kept = Bound(BackgroundBundle(R"({"fps": 30.0})"));
  ASSERT_TRUE(kept);
  // Copied because each refused bundle below overwrites the member.
  const int kept_handle = bundle;
  // A wrong type or unreadable JSON refuses the whole bundle. That is stricter than the milder
  // slips above: an integer fps or a pair that is one number short only logs a warning.
  const std::vector<std::pair<const char*, PackageEntries>> bundles = {
      {"globals.json not JSON", BackgroundBundle("{\"name\": ")},
      {"a name that is no text", BackgroundBundle(R"({"name": 5})")},
      {"a texture member naming no file", BackgroundBundle(R"({"tex_bg": 5})")},
      {"a sequence flag of text", BackgroundBundle(R"({"is_sequence_frame": "yes"})")},
      {"materials.json not JSON", BackgroundBundle("", {{"materials.json", "{\"a\": "}})},
      {"a colour of two numbers", BackgroundBundle("", {{"materials.json", R"({"animation": [{"col_start": [0.5, 0.5]}]})"}})},
      {"a number of text", BackgroundBundle("", {{"materials.json", R"({"rotate_speed": "fast"})"}})},
      {"layers that are no list", BackgroundBundle("", {{"materials.json", R"({"animation": 5})"}})},
  };
  for (const auto& [what, files] : bundles) {
    SCOPED_TRACE(what);
    LogCapture log;
    EXPECT_EQ(Bound(files), nullptr);
    // Bound also returns null when the item cannot be created. The log line shows that the refusal
    // came from the binding itself.
    EXPECT_TRUE(log.Has("OnBind std::exception:")) << log.text();
    EXPECT_EQ(Scene()->sprite_components.count(bundle), 0u);
  }
  // After eight refusals the scene still holds just the first background, as the same object.
  ASSERT_EQ(Scene()->sprite_components.size(), 1u);
  EXPECT_EQ(Scene()->sprite_components.at(kept_handle), kept);
  EXPECT_EQ(kept->fps, 30.0f);

  // A description that names no item gives an empty background, logged.
  LogCapture log;
  // Built from a description directly, without a bundle or a binding. Handle 9999 matches no item,
  // but the UUID is still taken from the description.
  DukValue orphan = Eval("({name: 'background', handle: 9999, UUID: 7})");
  auto empty = MakeGLReleasable<BackgroundComponent>(orphan, false);
  EXPECT_TRUE(log.Has("names no item"));
  EXPECT_EQ(empty->m_uuid, 7);
  EXPECT_EQ(empty->m_resource_name, "unknow");
  EXPECT_TRUE(empty->textures.empty());
  EXPECT_FALSE(empty->main_tex);
}

TEST_F(Background, AMeshPackageImageIsABackgroundOfItsOwn) {
  // The item is created but not bound: the background is made straight from the package.
  const int item = CreateItem(
      BackgroundBundle("", {{"bg.png", SolidImage(4, 4, kRedImage)}, {"mask.png", SolidImage(2, 2, kBlueImage)}}));
  ASSERT_GE(item, 1);
  // Read before the call, because making the background takes the next number from the shared
  // counter.
  const uint32_t next = Controller::ControllerManager::GetUUID() + 1;
  auto bg = Controller::MakePackageBackground(g_context.ItemAt(item).get(), "bg.png", true, true, "mask.png",
                                              glm::vec3(0.5f, 0.25f, 1.0f));
  ASSERT_TRUE(bg);
  EXPECT_EQ(static_cast<uint32_t>(bg->m_uuid), next);
  EXPECT_EQ(bg->m_name, "background");
  // Here textures are kept under their file names, since no globals member names them.
  EXPECT_EQ(bg->main_tex, bg->textures.at("bg.png"));
  EXPECT_EQ(bg->main_tex->mipmap, 1);
  EXPECT_EQ(bg->change_color_mask, bg->textures.at("mask.png"));
  EXPECT_TRUE(bg->m_foreground);
  EXPECT_TRUE(bg->enable_change_color);
  EXPECT_EQ(bg->average_color, glm::vec3(0.5f, 0.25f, 1.0f));
  EXPECT_FALSE(bg->has_animation);

  // With both switches off the mask file is not taken up, although its name is passed.
  auto plain = Controller::MakePackageBackground(g_context.ItemAt(item).get(), "bg.png", false, false, "mask.png",
                                                 glm::vec3(1.0f));
  EXPECT_FALSE(plain->change_color_mask);
  EXPECT_FALSE(plain->m_foreground);
}

TEST_F(Background, TheHostsLayerExportsReachTheBackground) {
  auto bg = Bound(BackgroundBundle(R"({"is_sequence_frame": 1.0, "fps": 20.0})",
                                   {{"sequence.webp", FixtureImage("seq_40x50ms.webp")}}));
  ASSERT_TRUE(bg);
  const int scene = static_cast<int>(Scene()->handle);

  // The offsets are doubled as they are for the globals: 0.25 becomes 0.5 and -0.5 becomes -1. The
  // last argument switches the aspect scaling, and any value but 0 counts as on, here 5.
  ASSERT_EQ(vkSetBackgroundParams(scene, bundle, 0.5f, 0.25f, 0.25f, -0.5f, 0, 5), 1);
  EXPECT_EQ(bg->tex_live_size, glm::vec2(0.5f, 0.25f));
  EXPECT_EQ(bg->tex_live_offset, glm::vec2(0.5f, -1.0f));
  EXPECT_TRUE(bg->scale_to_screen_aspect);
  EXPECT_FALSE(bg->m_foreground);
  // Puts the size back to 1 and flips both switches; the last check of the test relies on this
  // size.
  ASSERT_EQ(vkSetBackgroundParams(scene, bundle, 1.0f, 1.0f, 0.0f, 0.0f, 1, 0), 1);
  EXPECT_TRUE(bg->m_foreground);
  EXPECT_FALSE(bg->scale_to_screen_aspect);

  // Usage 3 is accepted and returns 1 but leaves the mask off; usage 1 turns it on.
  EXPECT_EQ(vkSetSpriteUsage(scene, bundle, 3), 1);
  EXPECT_FALSE(bg->m_mask);
  EXPECT_EQ(vkSetSpriteUsage(scene, bundle, 1), 1);
  EXPECT_TRUE(bg->m_mask);

  for (int i = 0; i < 5; ++i) bg->UpdateUVAnimation(0.5);
  ASSERT_EQ(bg->frame_index, 10);
  // Set by hand so that the reset can be seen to clear this clock as well as the sequence's.
  bg->anim_clock = 3.0f;
  EXPECT_EQ(vkResetBackgroundAnimation(scene, bundle), 1);
  EXPECT_EQ(bg->frame_index, 0);
  EXPECT_EQ(bg->anim_clock, 0.0f);

  EXPECT_EQ(vkEnableBackgroundAnimationLoop(scene, bundle, 0), 1);
  for (int i = 0; i < 5; ++i) bg->UpdateUVAnimation(0.5);
  EXPECT_EQ(bg->frame_index, 39);
  EXPECT_EQ(vkEnableBackgroundAnimationLoop(scene, bundle, 2), 1);
  // A step of no time works the frame out again without moving the clock. Holding the last frame
  // did not cut the time short, so it is still 2.5 s, and looping gives 50 mod 40 = 10 again.
  bg->UpdateUVAnimation(0.0);
  EXPECT_EQ(bg->frame_index, 10);

  // A scene or bundle that is not there: 0 and nothing changed.
  EXPECT_EQ(vkSetSpriteUsage(scene, bundle + 1000, 1), 0);
  EXPECT_EQ(vkResetBackgroundAnimation(scene + 256, bundle), 0);
  EXPECT_EQ(vkEnableBackgroundAnimationLoop(scene + 1, bundle, 0), 0);
  EXPECT_EQ(vkSetBackgroundParams(scene + 256, bundle, 0.1f, 0.1f, 0.0f, 0.0f, 0, 0), 0);
  // Still the size set earlier, not the 0.1 of the refused call.
  EXPECT_EQ(bg->tex_live_size, glm::vec2(1.0f));
}

}  // namespace
}  // namespace kelo::test
