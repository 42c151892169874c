// The second-stage beauty filters with stand-in faces: the removal inputs (sizes, the face-box
// passes and their rate, what is cleared), the gates, intensities and head-turn terms of
// FilterImage2, whitening once a frame on the last face, the 3D look, the face functions and the
// mask blurs.
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/face_box.h"
#include "core/gl/gl_pass_counter.h"
#include "core/raw_item.h"
#include "tests/modules/beautify/second_stage_fixture.h"

namespace kelo::test {
namespace {

using Floats = std::vector<float>;

// The tests set faces, frame and parameters, call FilterImage2 on ctl, and then inspect the colour
// snippets and uniforms it queued, mostly by counting marker strings in the source text. The
// passes behind it are also called directly on BeautifyImage, with shaders that write rates and
// radii as colours for PixelOf to read. The snippet chain and flags such as
// m_filter_image2_rendered and whiten_done live on between calls, so cases reset them before each
// run. Face boxes are eight floats, the corners in the order left top, right top, right bottom,
// left bottom, as fractions of the frame.
std::vector<float> UnitBox(float l, float t, float r, float b) { return {l, t, r, t, r, b, l, b}; }

TEST_F(SecondStage, RemovalInputsSizesPassesAndRate) {
  const std::string vs = kQuadVS, blurV2VS = kBlurV2VS, blurV2FS = kBlurV2FS, combine = kCombineFS;
  std::vector<float> box = UnitBox(0.25f, 0.25f, 0.75f, 0.75f);
  // Version 1 halves an odd frame by truncation.
  const std::vector<uint32_t> v1 =
      BeautifyImage::PrepareRemovePouchResource(0, 1279, 719, vs, kScaleFS, kBlurVS, kBlurFS, 0.00628f, 0.00428f);
  ASSERT_EQ(v1.size(), 2u);
  EXPECT_EQ(v1[0], TexOf("g_scale_context"));
  EXPECT_EQ(v1[1], TexOf("g_blur_context4"));
  // 1279 / 2 = 639.5 and 719 / 2 = 359.5, so rounding would have given 640 x 360.
  for (const char* name : {"g_scale_context", "g_blur_context3", "g_blur_context4"})
    EXPECT_EQ(SizeOf(name), (std::array<int, 2>{639, 359})) << name;
  // The scaled pass copied the grey frame.
  EXPECT_EQ(PixelOf("g_blur_context4", 300, 100)[0], 128);

  // Version 2 at the working scale: ten face-box blurs and the merge at twice the size.
  const uint64_t draws = FramePassCounts().draws;
  const std::vector<uint32_t> v2 = BeautifyImage::PrepareRemovePouchResourceV2(
      0, 1280, 720, vs, "", blurV2VS, blurV2FS, combine, 0, 72.f, box, 0.390625f);
  ASSERT_EQ(v2.size(), 1u);
  EXPECT_EQ(v2[0], TexOf("g_blur_context_combine_v2"));
  EXPECT_EQ(FramePassCounts().draws - draws, 11u);
  // 1280 x 0.390625 = 500 and 720 x 0.390625 = 281.25, truncated to 281. The merge target doubles
  // that to 1000 x 562.
  EXPECT_EQ(SizeOf("g_blur_context3_v2"), (std::array<int, 2>{500, 281}));
  EXPECT_EQ(SizeOf("g_blur_context7_v2"), (std::array<int, 2>{500, 281}));
  EXPECT_EQ(SizeOf("g_blur_context_combine_v2"), (std::array<int, 2>{1000, 562}));
  EXPECT_EQ(SizeOf("g_scale_context"), (std::array<int, 2>{639, 359})) << "version 1's targets untouched";
  EXPECT_EQ(GLRenderTarget::CurRtt, Named("g_rtt_context")) << "the caller's target is current again";

  // The rate follows the face size (rate = size x scale / 195.77, 0.6 of it in the last two
  // passes), only inside the face box; the targets start cleared.
  const struct {
    float faceSize;
    // Expected red values: 72 / 195.77 = 0.368, x 255 = 94, and 0.6 of it gives 56. A face size of
    // 0 gives a rate of 0.
    int rate, slight;
  } cases[] = {{72.f, 94, 56}, {0.f, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faceSize);
    const uint32_t merged = BeautifyImage::PrepareRemovePouchResourceV2(0, 64, 64, vs, "", blurV2VS, blurV2FS,
                                                                        combine, 0, c.faceSize, box, 1.f)[0];
    ASSERT_EQ(merged, TexOf("g_blur_context_combine_v2"));
    EXPECT_NEAR(PixelOf("g_blur_context4_v2", 32, 32)[0], c.rate, 1);
    EXPECT_EQ(PixelOf("g_blur_context3_v2", 32, 32)[1], 255) << "type 1 after the second level";
    EXPECT_NEAR(PixelOf("g_blur_context7_v2", 32, 32)[0], c.slight, 1);
    // The box covers 16 to 48 of the 64 pixels, so (32, 32) is inside and (4, 4) keeps the cleared
    // value.
    EXPECT_EQ(PixelOf("g_blur_context7_v2", 4, 4), (Rgba{0, 0, 0, 0})) << "outside the face box";
    EXPECT_NEAR(PixelOf("g_blur_context_combine_v2", 64, 64)[0], c.rate, 1);
  }
  EXPECT_EQ(SizeOf("g_blur_context_combine_v2"), (std::array<int, 2>{128, 128}));

  // Without a current target, or with a short face box, nothing is drawn.
  std::vector<float> shortBox(6, 0.5f);
  // The refusal still returns one entry, and version 1 below still returns two, so a caller can
  // index the result as usual and finds texture 0.
  EXPECT_EQ(BeautifyImage::PrepareRemovePouchResourceV2(0, 64, 64, vs, "", blurV2VS, blurV2FS, combine, 0, 72.f,
                                                        shortBox, 1.f),
            (std::vector<uint32_t>{0}));
  // Comes last because the passes above need a current target.
  GLRenderTarget::CurRtt = nullptr;
  EXPECT_EQ(BeautifyImage::PrepareRemovePouchResource(0, 64, 64, vs, kScaleFS, kBlurVS, kBlurFS, 0.1f, 0.1f),
            (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(SecondStage, FilterImage2GatesIntensitiesAndOrder) {
  OneFace(FaceLandmarks(64, 64));
  // pouch and pouchV2 say which snippets are expected, and k is the factor applied to the strength
  // before it reaches the shader.
  struct Case {
    float v1, v2, blur, debug;
    bool pouch, pouchV2;
    float k;
  };
  // A strength of 0.001 inserts a snippet and 0.0009 does not. Blur levels 0, 3 and 6 go with
  // factors 1, 0.7 and 0.4, so 0.5 at blur 3 reaches the shader as 0.35.
  const Case cases[] = {
      {0.001f, 0.f, 0.f, 0.f, true, false, 1.f},      {0.0009f, 0.f, 0.f, 0.f, false, false, 1.f},
      {0.f, 0.001f, 0.f, 0.f, false, true, 1.f},      {0.f, 0.0009f, 0.f, 0.f, false, false, 1.f},
      {0.5f, 0.f, 3.f, 0.5f, true, false, 0.7f},      {0.5f, 0.5f, 6.f, 0.f, true, true, 0.4f},
      {0.5f, 0.5f, 0.f, 0.6f, true, true, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.v1 << " " << c.v2 << " " << c.blur << " " << c.debug);
    // Snippets of the previous case would otherwise still be in the chain and be counted again.
    ResetImageFilterShader();
    g_context.m_filter_image2_rendered = false;
    g_context.m_has_pending_mask_tex = false;
    ctl->params.remove_pouch_strength = c.v1;
    ctl->params.remove_nasolabial_folds_strength_v2 = c.v2;
    ctl->params.blur_level = c.blur;
    ctl->params.debug_mask = c.debug;
    // The result is 1 even when both strengths are under the threshold and nothing is inserted; 0
    // is for beauty switched off or unusable landmarks, as checked below.
    ASSERT_EQ(ctl->FilterImage2(), 1);
    const std::string& code = ColourCode();
    EXPECT_EQ(Count(code, "mark_pouch_v1"), c.pouch ? 1u : 0u);
    EXPECT_EQ(Count(code, "mark_pouch_v2"), c.pouchV2 ? 1u : 0u);
    EXPECT_EQ(g_context.m_filter_image2_rendered, c.pouch || c.pouchV2);
    EXPECT_EQ(g_context.m_has_pending_mask_tex, c.pouch || c.pouchV2);
    if (c.pouch) {
      EXPECT_FLOAT_EQ(Scalar("intensity_pouch"), c.v1 * c.k);
    }
    if (c.pouchV2) {
      EXPECT_FLOAT_EQ(Scalar("intensity_fold_v2"), c.v2 * c.k);
    }
    if (c.pouch && c.pouchV2) {
      EXPECT_LT(code.find("mark_pouch_v1"), code.find("mark_pouch_v2"));
    }
    // The comparison is strict: debug 0.5 shows no mask, 0.6 adds one marker for each inserted
    // snippet, two in the last case.
    EXPECT_EQ(Count(code, "mask_shown_pouch"), c.debug > 0.5f ? size_t(c.pouch) + c.pouchV2 : 0u);
  }
  // The last case's snippets sample the removal inputs.
  EXPECT_EQ(Scalar("tex_inputScaledBlur"), float(TexOf("g_blur_context4")));
  EXPECT_EQ(Scalar("tex_inputCombineBlur"), float(TexOf("g_blur_context_combine_v2")));
  EXPECT_EQ(Scalar("tex_fold_pouchmask"), float(ctl->fold_pouch_mask_tex));
  // 72 x 20 / 716.824 is about 2.009, so the lower limit of 1 does not apply here.
  EXPECT_FLOAT_EQ(Scalar("coreSize"), std::max(1.f, float(72.0 * 20.0 / 716.824)));

  // Beauty off, or too few landmarks: nothing, and the flag is left alone.
  ResetImageFilterShader();
  // Set to true so that a refused call that cleared the flag would be noticed.
  g_context.m_filter_image2_rendered = true;
  ctl->params.is_beauty_on = 0.49f;
  EXPECT_EQ(ctl->FilterImage2(), 0);
  EXPECT_TRUE(g_context.m_filter_image2_rendered);
  // Beauty is switched back on, leaving the shortened landmark list as the reason for the second
  // refusal.
  ctl->params.is_beauty_on = 1.f;
  nlohmann::json shortList = FaceLandmarks(64, 64);
  shortList.erase(shortList.end() - 2, shortList.end());
  OneFace(shortList);
  LogCapture log;
  EXPECT_EQ(ctl->FilterImage2(), 0);
  EXPECT_TRUE(log.Has("no landmarks"));
  EXPECT_EQ(ColourCode(), "");
}

TEST_F(SecondStage, WorkingScaleOfVersionTwo) {
  ctl->params.remove_pouch_strength_v2 = 0.5f;
  // The longer side is brought to 500: 500 / 1280 = 0.390625 and 720 x 0.390625 = 281.25,
  // truncated. 501 x 500 keeps its size, so one side just over 500 is not enough to trigger the
  // scaling.
  const struct {
    int w, h;
    std::array<int, 2> size;
  } cases[] = {{1280, 720, {500, 281}}, {501, 500, {501, 500}}, {720, 1280, {281, 500}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    Frame(c.w, c.h);
    OneFace(FaceLandmarks(c.w, c.h));
    ASSERT_EQ(ctl->FilterImage2(), 1);
    EXPECT_EQ(SizeOf("g_blur_context3_v2"), c.size);
  }
}

TEST_F(SecondStage, HeadTurnTerms) {
  ctl->params.remove_pouch_strength_v2 = 0.5f;
  const float s = std::sin(0.325f), co = std::cos(0.325f);  // a pitch of 0.65 about y
  // Without AI data the offset follows the ratio of a to b: equal gives 1, 4 against 20 gives 2.5,
  // and both 10 to 1 and 20 to 1 give 4, so it has levelled off by then. With the face bit the
  // rotation decides instead: a pitch of 0.65 gives 0.5 and -0.9 gives 0.
  const struct {
    float a, b;
    uint64_t ai;
    std::vector<float> rotation;
    float offset, leftOrRight, pitch, faceProcessor;
  } cases[] = {
      {20.f, 20.f, 0, {}, 1.f, 0.f, 0.f, 0.f},
      {4.f, 20.f, 0, {}, 2.5f, 1.f, 0.f, 0.f},
      {20.f, 2.f, 0, {}, 4.f, 0.f, 0.f, 0.f},
      {20.f, 1.f, 0, {}, 4.f, 0.f, 0.f, 0.f},
      {20.f, 20.f, kFaceBit, {0.f, s, 0.f, co}, 0.5f, 0.f, 0.65f, 1.f},
      {20.f, 20.f, kFaceBit, {0.f, -std::sin(0.45f), 0.f, std::cos(0.45f)}, 0.f, 0.f, -0.9f, 1.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << "/" << c.b << " " << c.ai);
    ResetImageFilterShader();
    nlohmann::json extra = nlohmann::json::object();
    // The key is added only when there is a rotation, so the landmark cases have no such entry at
    // all, not an empty one.
    if (!c.rotation.empty()) extra["rotation"] = c.rotation;
    OneFace(FaceLandmarks(64, 64, c.a, c.b), c.ai, extra);
    ASSERT_EQ(ctl->FilterImage2(), 1);
    EXPECT_NEAR(Scalar("remove_pouch_nasolabial_offset_degree"), c.offset, 1e-4f);
    EXPECT_EQ(Scalar("remove_pouch_nasolabial_left_or_right"), c.leftOrRight);
    EXPECT_NEAR(Scalar("remove_pouch_nasolabial_pitch"), c.pitch, 1e-4f);
    EXPECT_EQ(Scalar("remove_pouch_nasolabial_faceprocessor"), c.faceProcessor);
  }
  EXPECT_EQ(Uniform("arrfloat4_sampleDirs")->size(), 16u);
}

TEST_F(SecondStage, WhiteningOnceAFrameOnTheLastFace) {
  // Two faces are needed so that the first and the last are different ones.
  Scenario(FacesWith(2, FaceLandmarks(64, 64)), nlohmann::json::object(), kSkinBit);
  // The skin segmentation's warp wrote its second target last.
  g_context.m_skin_seg.rtt_index = 0;
  ASSERT_NE(g_context.CheckAndCreateRTT("sg_warp_rtt2", 8, 8, 0, 0, false, GL_RGBA8), nullptr);
  const float skin = float(TexOf("sg_warp_rtt2"));
  struct Case {
    const char* what;
    int facesFiltered;
    uint64_t ai;
    float newWhiten, level, levelV2;
    const char* entry;  // null: no snippet
    bool done;
  };
  // done and entry are separate: a classic level of -0.2 inserts no snippet yet marks the step
  // done for the frame. The switch is strict, so use_new_whiten 0.5 still takes the classic path
  // and 1 takes the custom one.
  const Case cases[] = {
      {"first face", 1, kSkinBit, 0.f, 0.3f, 0.f, nullptr, false},
      {"last face, classic", 2, kSkinBit, 0.5f, 0.3f, 0.f, "shader_main_s_color_shader_whitten", true},
      {"classic below 0", 2, kSkinBit, 0.f, -0.2f, 0.3f, nullptr, true},
      {"custom, second level", 2, kSkinBit, 1.f, 0.3f, 0.2f, "shader_main_s_color_custom_shader_whitten", true},
      {"no skin segmentation", 2, 0, 0.f, 0.3f, 0.f, nullptr, false},
      {"level at the threshold", 2, kSkinBit, 0.f, 0.0001f, 0.f, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetImageFilterShader();
    g_context.m_filter_image2_rendered = false;
    g_context.m_frame_ai_type = c.ai;
    // The flag stops whitening from running again, so a value left by an earlier case would
    // suppress this one.
    ctl->whiten_done = false;
    // Whitening waits until this count reaches the number of faces, here 2.
    ctl->face_pass_count = c.facesFiltered;
    ctl->params.use_new_whiten = c.newWhiten;
    ctl->params.color_level = c.level;
    ctl->params.color_level_v2 = c.levelV2;
    g_context.m_current_face = c.facesFiltered - 1;
    ASSERT_EQ(ctl->FilterImage2(), 1);
    EXPECT_EQ(ctl->whiten_done, c.done);
    EXPECT_EQ(g_context.m_filter_image2_rendered, c.done);
    EXPECT_FALSE(g_context.m_has_pending_mask_tex) << "whitening binds no face mask";
    // Both entry names begin with "shader_main_s_color", so the first match of that prefix has to
    // be where the expected entry starts. A wrong entry placed earlier gives another position, and
    // with no entry both sides are npos.
    EXPECT_EQ(g_context.m_image_filter.color_calls().find("shader_main_s_color"),
              c.entry ? g_context.m_image_filter.color_calls().find(c.entry) : std::string::npos);
    if (!c.entry) continue;
    EXPECT_EQ(Scalar("tex_skin"), skin);
    // The custom path takes its strength from color_level_v2, 0.2, and not from the 0.3 in
    // color_level. Uniform names end in the snippet's own name, which keeps the two variants'
    // values apart.
    if (c.newWhiten > 0.5f) {
      EXPECT_EQ(Scalar("tex_filter_s_color_custom_shader_whitten"), float(FilterTexture("whiten_v2")));
      EXPECT_FLOAT_EQ(Scalar("color_level_s_color_custom_shader_whitten"), 0.2f);
      EXPECT_EQ(*Uniform("raw_s_color_custom_shader_whitten"), Floats{3.f});
      EXPECT_EQ(*Uniform("col_s_color_custom_shader_whitten"), Floats{5.f});
      EXPECT_EQ(*Uniform("dim_s_color_custom_shader_whitten"), Floats{7.f});
    } else {
      EXPECT_EQ(Scalar("tex_filter_s_color_shader_whitten"), float(FilterTexture("origin")));
      EXPECT_FLOAT_EQ(Scalar("color_level_s_color_shader_whitten"), 0.3f);
    }
  }

  // Two beauty items whitening one face: the snippet goes in once.
  ResetImageFilterShader();
  g_context.m_frame_ai_type = kSkinBit;
  ctl->params.use_new_whiten = 0.f;
  ctl->params.color_level = 0.3f;
  ctl->face_pass_count = 2;
  // whiten_done is still false from the last table case, so the first call inserts the snippet;
  // the second finds the step done and adds nothing.
  ASSERT_EQ(ctl->FilterImage2(), 1);
  ASSERT_EQ(ctl->FilterImage2(), 1);
  EXPECT_EQ(Count(g_context.m_image_filter.color_calls(), "shader_main_s_color_shader_whitten"), 1u);
  EXPECT_EQ(Count(ColourCode(), "mark_whiten"), 1u);

  // No warped skin mask yet: the step waits, and nothing is inserted.
  ResetImageFilterShader();
  g_context.m_rtts.erase("sg_warp_rtt2");
  // The calls above set the flag. It has to stay false after this run, so that whitening can still
  // happen once the mask exists.
  ctl->whiten_done = false;
  g_context.m_filter_image2_rendered = false;
  ASSERT_EQ(ctl->FilterImage2(), 1);
  EXPECT_FALSE(ctl->whiten_done);
  EXPECT_FALSE(g_context.m_filter_image2_rendered);
  EXPECT_EQ(ColourCode(), "");
}

TEST_F(SecondStage, ThreeDLook) {
  OneFace(FaceLandmarks(64, 64));
  // Pouch removal is switched on too, so its source is in the chain and the debug marker can be
  // checked for each source separately.
  ctl->params.remove_pouch_strength = 0.5f;
  const struct {
    float strength, debug;
    bool drawn;
    size_t defines;  // of the 3D source; the removal source takes it only above 0.5
  } cases[] = {{0.f, 0.f, false, 0}, {0.5f, 0.f, true, 0}, {0.5f, 0.3f, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strength);
    ResetImageFilterShader();
    ctl->params.face_threed = c.strength;
    ctl->params.debug_mask = c.debug;
    // The value is only compared as a uniform and nothing is drawn with it here, so it need not be
    // a real texture.
    ctl->threed_mask_tex = 42;
    ASSERT_EQ(ctl->FilterImage2(), 1);
    EXPECT_EQ(Count(ColourCode(), "mark_threed"), c.drawn ? 1u : 0u);
    EXPECT_EQ(Count(ColourCode(), "mask_shown_threed"), c.defines);
    // Debug 0.3 is enough for the 3D source but not for the removal source, so the two have
    // different thresholds.
    EXPECT_EQ(Count(ColourCode(), "mask_shown_pouch"), 0u);
    if (!c.drawn) continue;
    EXPECT_FLOAT_EQ(Scalar("sharpness_s_face_threed_shader"), c.strength);
    EXPECT_EQ(Scalar("tex_face_threed_shader"), 42.f);
    EXPECT_EQ(Scalar("tex_curve_mask"), float(FilterTexture("threed_curve")));
    EXPECT_TRUE(g_context.m_has_pending_mask_tex);
  }
}

TEST_F(SecondStage, RawTexturesFromThePackage) {
  CRawItem* current = g_context.ItemAt(item).get();
  g_context.m_current_item = current;
  // 2 x 3 and 3 x 2 both need 6 x 4 = 24 bytes and are taken, while 3 x 3 would need 36. In the
  // last case 2^20 x 2^20 is 2^40 texels, which wraps to 0 in 32 bits, so a size check done in int
  // could be fooled.
  const struct {
    const char* file;
    int w, h;
    int result;
  } cases[] = {{"raw/tile.rgba", 2, 3, 1}, {"raw/tile.rgba", 3, 2, 1}, {"raw/tile.rgba", 3, 3, 0},
               {"raw/tile.rgba", 0, 3, 0}, {"raw/tile.rgba", 2, -1, 0}, {"raw/missing.rgba", 1, 1, 0},
               {"raw/tile.rgba", 1, MaxTextureSize() + 1, 0}, {"raw/tile.rgba", 1 << 20, 1 << 20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " " << c.w << "x" << c.h);
    // The entry is removed first so that the count below speaks for this call alone.
    ctl->textures.erase("raw");
    LogCapture log;
    EXPECT_EQ(ctl->LoadRawTextureFromCurrentItem(c.file, "raw", c.w, c.h, true, 1), c.result);
    EXPECT_EQ(ctl->textures.count("raw"), size_t(c.result));
    if (c.result == 0) {
      EXPECT_TRUE(log.Has("LoadRawTextureFromCurrentItem"));
      continue;
    }
    GLTexture& t = *ctl->textures.at("raw").texture;
    EXPECT_NE(t.GetTexture(0, false), 0u);
    EXPECT_EQ(t.getWidth(), c.w);
    EXPECT_EQ(t.mipmap, 0) << "not applied to a texture made here";
  }
  // A name the item holds in another case: its texture, with the mipmap and wrap modes given.
  ctl->textures["whiten"].filter_raw = 9;
  ASSERT_EQ(ctl->LoadRawTextureFromCurrentItem("BLACK.PNG", "whiten", 4, 4, true, 2), 1);
  // The entry shares the item's preloaded texture and makes no copy, so the mipmap and wrap modes
  // set through it apply to the item's texture as well.
  EXPECT_EQ(ctl->textures.at("whiten").texture, current->m_preload_textures.at("black.png"));
  EXPECT_EQ(ctl->textures.at("whiten").texture->mipmap, 1);
  EXPECT_EQ(ctl->textures.at("whiten").texture->wrapMode, 2);
  EXPECT_EQ(ctl->textures.at("whiten").filter_raw, 9) << "the entry's layout stays";
  // Without a current item there is no package to read from, so even the file and size accepted
  // above give 0.
  g_context.m_current_item = nullptr;
  EXPECT_EQ(ctl->LoadRawTextureFromCurrentItem("raw/tile.rgba", "raw", 2, 3, false, 0), 0);
}

TEST_F(SecondStage, FaceRotationEuler) {
  const float s = std::sin(0.25f), c = std::cos(0.25f), halfPi = 1.5707964f, pi = 3.1415927f;
  // By the usual formulas the third quaternion gives sin(pitch) = 2 x (1 x 1) = 2, outside the
  // range of asin, so it has to be clamped to 1, a right angle. The other two angles are atan2(0,
  // 1 - 2) = pi.
  const struct {
    std::vector<float> q;
    std::array<float, 3> euler;
  } cases[] = {{{0.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 0.f}},
               {{s, 0.f, 0.f, c}, {0.5f, 0.f, 0.f}},
               // not normalised: the pitch saturates at a right angle
               {{0.f, 1.f, 0.f, 1.f}, {pi, halfPi, pi}},
               {{0.f, -1.f, 0.f, 1.f}, {pi, -halfPi, pi}}};
  for (const auto& k : cases) {
    OneFace(FaceLandmarks(64, 64), kFaceBit, {{"rotation", k.q}});
    const std::array<float, 3> e = beauty::GetFaceRotationEuler(0);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(e[i], k.euler[i], 1e-6f) << k.q[0] << "," << k.q[1] << " " << i;
  }
  // An index past the last face or below zero gives a zero pitch.
  EXPECT_EQ(beauty::GetFaceRotationEuler(1)[1], 0.f) << "no such face";
  EXPECT_EQ(beauty::GetFaceRotationEuler(-1)[1], 0.f);
}

TEST_F(SecondStage, MaskBlurs) {
  EXPECT_NEAR(BeautifyImage::ThreeDMaskRadius(50.f, 1.f), 4.3333f, 1e-4f);
  // The radius depends on face size x scale: 224.0 x 1 here and 448.0 x 0.5 on the next line give
  // the same 14.3333.
  EXPECT_NEAR(BeautifyImage::ThreeDMaskRadius(716.824f * 2.5f / 8.f, 1.f), 14.3333f, 1e-3f);
  EXPECT_NEAR(BeautifyImage::ThreeDMaskRadius(716.824f * 2.5f / 4.f, 0.5f), 14.3333f, 1e-3f);
  std::vector<float> box = UnitBox(0.25f, 0.25f, 0.75f, 0.75f);
  const std::string vs = kQuadVS, threedVS = "void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
  // r / 20 puts the radius into red. The terms multiplied by 0.0 mention the remaining inputs
  // without changing the colour.
  const std::string fs = "void main(){ gl_FragColor = vec4(r / 20.0, 1.0, 0.0, 1.0) + 0.0 * texture2D(tex_origin,"
                         " vec2(0.5)) + 0.0 * vec4(sampleDirs) + 0.0 * arrfloat_weight[5]; }";
  // The second round runs with the targets of the first already present and must give the same
  // result.
  for (int call = 0; call < 2; ++call) {
    const uint32_t t = BeautifyImage::PrepareThreeDMask(64, 64, threedVS, fs, int(TexOf("g_rtt_context")), 50.f, box, 0.5f);
    EXPECT_NE(t, 0u);
    EXPECT_EQ(t, TexOf("g_blur_context_threed_y"));
    EXPECT_EQ(Named("g_blur_context_threed_x"), nullptr);
    EXPECT_EQ(SizeOf("g_blur_context_threed_y"), (std::array<int, 2>{32, 32}));
    // 4.3333 / 20 x 255 = 55. Size 50 at scale 0.5 gives the same radius as at scale 1 above, so
    // small faces share a lower limit.
    EXPECT_NEAR(PixelOf("g_blur_context_threed_y", 16, 16)[0], 55, 1) << "r 4.333";
    // The box spans 8 to 24 of the 32 pixels. The shader writes alpha 1 wherever it draws, so
    // alpha 0 at (2, 2) means cleared and not drawn.
    EXPECT_EQ(PixelOf("g_blur_context_threed_y", 2, 2)[3], 0) << "outside the face box";
  }
  // The whole-mask blur keeps a programme apart from the removal blur of the same name.
  const std::string maskVS =
      "void main(){ vUV = P_quad; textureShift_0 = textureShift_1 = textureShift_2 = textureShift_3 = textureShift_4"
      " = vec4(0.0); gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
  const std::string maskFS =
      "void main(){ gl_FragColor = vec4(widthOffset * 10.0, heightOffset * 10.0, is_blur_mask, 1.0) + 0.0 *"
      " texture2D(tex, vUV) + 0.0 * (textureShift_0 + textureShift_1 + textureShift_2 + textureShift_3 +"
      " textureShift_4); }";
  const uint32_t blurred = BeautifyImage::blurFaceMask(16, 8, maskVS, maskFS, 0.02f, 0.03f, TexOf("g_rtt_context"));
  EXPECT_EQ(blurred, TexOf("g_blur_context_mask_blur2"));
  // One axis per pass, with the other offset at 0. Red 102 is 0.4, a widthOffset of 0.04, and
  // green 153 is 0.6, a heightOffset of 0.06: both are twice the value passed in.
  EXPECT_EQ(PixelOf("g_blur_context_mask_blur1", 3, 3), (Rgba{102, 0, 255, 255}));
  EXPECT_EQ(PixelOf("g_blur_context_mask_blur2", 3, 3), (Rgba{0, 153, 255, 255}));
  ASSERT_EQ(BeautifyImage::PrepareRemovePouchResource(0, 32, 32, vs, kScaleFS, kBlurVS, kBlurFS, 0.1f, 0.1f).size(),
            2u);
  EXPECT_EQ(PixelOf("g_blur_context4", 4, 4)[0], 128) << "the removal blur drew with its own shaders";
  EXPECT_EQ(GLErrorNow(), 0u);
}

// The passes draw on a core-profile context too: removal inputs, the snippets' second input
// pass and the mask blur.
class SecondStageCore : public SecondStageOn<GLCoreTest> {};

TEST_F(SecondStageCore, RemovalAndMaskBlurDraw) {
  OneFace(FaceLandmarks(64, 64));
  ctl->params.remove_pouch_strength = 0.5f;
  ctl->params.remove_pouch_strength_v2 = 0.5f;
  ASSERT_EQ(ctl->FilterImage2(), 1);
  // "mark_pouch_v" is the common start of both version markers, so 2 stands for one snippet of
  // each.
  EXPECT_EQ(Count(ColourCode(), "mark_pouch_v"), 2u);
  EXPECT_EQ(PixelOf("g_blur_context4", 10, 10)[0], 128);
  std::vector<float> box = UnitBox(0.25f, 0.25f, 0.75f, 0.75f);
  EXPECT_NE(BeautifyImage::PrepareRemovePouchResourceV2(0, 64, 64, kQuadVS, "", kBlurV2VS, kBlurV2FS, kCombineFS, 0,
                                                        72.f, box, 1.f)[0],
            0u);
  // The same 72 / 195.77 x 255 = 94 as in the other context.
  EXPECT_NEAR(PixelOf("g_blur_context4_v2", 32, 32)[0], 94, 1);
  const std::string vs = "void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
  const std::string fs = "void main(){ gl_FragColor = vec4(r / 20.0, 1.0, 0.0, 1.0) + 0.0 * texture2D(tex_origin,"
                         " vec2(0.5)) + 0.0 * vec4(sampleDirs) + 0.0 * arrfloat_weight[5]; }";
  EXPECT_NE(BeautifyImage::PrepareThreeDMask(64, 64, vs, fs, int(TexOf("g_rtt_context")), 50.f, box, 1.f), 0u);
  // At scale 1 the target is 64 x 64, so its centre is (32, 32); the radius is again 4.3333, hence
  // 55.
  EXPECT_NEAR(PixelOf("g_blur_context_threed_y", 32, 32)[0], 55, 1);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
