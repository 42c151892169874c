// The beauty controller's record: its defaults, the two presets, and every key of SetParamD and
// SetParamS, before any package is loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "modules/beautify/beautification_controller.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using P = BeautificationController::BeautificationParam;

// Ties a key to the field it sets. Exactly one of the two member pointers is set in each row, and
// that tells the helpers the field's type. The default is a double, so float and int fields fit in
// one table.
struct ParamRow {
  const char* key;
  float P::*as_float;
  int P::*as_int;
  double default_value;
};
// The key string and the member pointer come from the same token, so they cannot drift apart, and
// a field that is renamed stops the build. FLOAT_ROW(sharpen, 0) becomes {"sharpen", &P::sharpen,
// nullptr, 0}.
#define FLOAT_ROW(name, value) {#name, &P::name, nullptr, value}
#define INT_ROW(name, value) {#name, nullptr, &P::name, value}

// All 81 numeric keys with their defaults.
const std::vector<ParamRow>& Rows() {
  // Built on the first call and kept, so references to its rows stay valid for the whole run.
  static const std::vector<ParamRow> rows = {
      FLOAT_ROW(filter_level, 0),          FLOAT_ROW(use_new_whiten, 1),
      FLOAT_ROW(use_new_red, 1),           FLOAT_ROW(color_level, 0),
      FLOAT_ROW(red_level, 0),             FLOAT_ROW(blur_level, 0),
      FLOAT_ROW(lower_quality, 1),         FLOAT_ROW(heavy_denoise, 0),
      FLOAT_ROW(blur_radius, 1),           FLOAT_ROW(skin_detect, 0),
      FLOAT_ROW(nonskin_blur_scale, 0),    FLOAT_ROW(blur_blend_ratio, 1),
      FLOAT_ROW(heavy_blur, 0),            INT_ROW(blur_type, 2),
      FLOAT_ROW(blur_use_mask, 0),         INT_ROW(face_shape, 4),
      FLOAT_ROW(face_shape_level, 1),      FLOAT_ROW(eye_enlarging, 0),
      FLOAT_ROW(eye_enlarging_v2, 0),      FLOAT_ROW(eye_enlarging_mode3, 0),
      FLOAT_ROW(cheek_thinning, 0),        FLOAT_ROW(cheek_v, 0),
      FLOAT_ROW(cheek_narrow, 0),          FLOAT_ROW(cheek_narrow_v2, 0),
      FLOAT_ROW(cheek_small, 0),           FLOAT_ROW(cheek_small_v2, 0),
      FLOAT_ROW(cheek_short, 0),           FLOAT_ROW(cheek_oval, 0),
      FLOAT_ROW(cheek_long, 0),            FLOAT_ROW(cheek_circle, 0),
      FLOAT_ROW(intensity_nose, 0),        FLOAT_ROW(intensity_nose_v2, 0),
      FLOAT_ROW(intensity_forehead, 0.5),  FLOAT_ROW(intensity_forehead_v2, 0.5),
      FLOAT_ROW(intensity_mouth, 0.5),     FLOAT_ROW(intensity_mouth_v2, 0.5),
      FLOAT_ROW(intensity_mouth_mode3, 0.5), FLOAT_ROW(intensity_chin, 0.5),
      FLOAT_ROW(intensity_chin_v2, 0.5),   FLOAT_ROW(intensity_philtrum, 0.5),
      FLOAT_ROW(intensity_long_nose, 0.5), FLOAT_ROW(intensity_eye_space, 0.5),
      FLOAT_ROW(intensity_eye_rotate, 0.5), FLOAT_ROW(intensity_smile, 0),
      FLOAT_ROW(intensity_canthus, 0),     FLOAT_ROW(intensity_cheekbones, 0),
      FLOAT_ROW(intensity_lower_jaw, 0),   FLOAT_ROW(intensity_eye_circle, 0),
      FLOAT_ROW(cheek_thinning_v2, 0),     FLOAT_ROW(intensity_brow_space, 0.5),
      FLOAT_ROW(intensity_brow_height, 0.5), FLOAT_ROW(intensity_eye_height, 0.5),
      FLOAT_ROW(intensity_lip_thick, 0.5), FLOAT_ROW(intensity_eye_lid, 0),
      FLOAT_ROW(intensity_brow_thick, 0.5), FLOAT_ROW(facewarp_version, 1),
      FLOAT_ROW(tooth_whiten, 0),          FLOAT_ROW(eye_bright, 0),
      FLOAT_ROW(remove_pouch_strength, 0), FLOAT_ROW(remove_nasolabial_folds_strength, 0),
      FLOAT_ROW(is_beauty_on, 1),          FLOAT_ROW(change_frames, 0),
      FLOAT_ROW(is_cpu_warp, 1),           FLOAT_ROW(blur_scale_ratio, 0.445),
      FLOAT_ROW(manual_scale, 0),          FLOAT_ROW(blur_offset_scale, 1.5),
      FLOAT_ROW(sharpen, 0),               FLOAT_ROW(clarity, 0),
      FLOAT_ROW(landmarks_type, 32768),    FLOAT_ROW(use_landmark, 1),
      FLOAT_ROW(debug_mask, 0),            FLOAT_ROW(enable_second_aa, 1),
      FLOAT_ROW(pre_enlighten, 1),         FLOAT_ROW(eye_bright_v2, 0),
      FLOAT_ROW(remove_pouch_strength_v2, 0), FLOAT_ROW(remove_nasolabial_folds_strength_v2, 0),
      FLOAT_ROW(color_level_v2, 0),        FLOAT_ROW(face_threed, 0),
      FLOAT_ROW(warp_mask_v, 0),           FLOAT_ROW(beauty_mask_v, 0),
      FLOAT_ROW(delspot_level, 0),
  };
  return rows;
}
#undef FLOAT_ROW
#undef INT_ROW

// A double holds every float and every 32-bit int exactly, so the callers can compare with ==.
double Read(const P& params, const ParamRow& row) {
  return row.as_float ? static_cast<double>(params.*row.as_float) : static_cast<double>(params.*row.as_int);
}

// Every numeric field at its default (stored as its type) unless `changed` names it.
void ExpectRecord(const P& params, const std::map<std::string, double>& changed = {}) {
  // Walks the whole table and not just the changed keys, so a write that lands in the wrong field
  // fails too. A name in `changed` that is not in the table is never looked up and so checks
  // nothing.
  for (const ParamRow& row : Rows()) {
    auto it = changed.find(row.key);
    const double expected = it != changed.end() ? it->second : row.default_value;
    // 0.445 as a double differs from 0.445f widened to a double. Rounding the expected value
    // through float first makes the two equal.
    const double stored = row.as_float ? static_cast<double>(static_cast<float>(expected)) : expected;
    EXPECT_EQ(Read(params, row), stored) << row.key;
  }
}

TEST(BeautyParams, AFreshControllerHoldsTheDefaults) {
  // Stops here if a row was added or lost, since the other tests trust this table to be complete.
  ASSERT_EQ(Rows().size(), 81u);
  BeautificationController controller;
  EXPECT_EQ(controller.params.filter_name, "origin");
  ExpectRecord(controller.params);
  EXPECT_EQ(controller.params.blur_scale_ratio, 0.445f);
  EXPECT_EQ(controller.max_varying_vectors, -1);
  EXPECT_EQ(controller.face_pass_count, 0);
  EXPECT_EQ(controller.frame_counter, 0);
  EXPECT_TRUE(controller.shader_sources.empty());
  EXPECT_TRUE(controller.textures.empty());
  EXPECT_TRUE(controller.face_uv.empty() && controller.face_uv_standard.empty() && controller.face_ebo.empty() &&
              controller.face_extra_points.empty() && controller.face_ebo3.empty());
  EXPECT_EQ(controller.shader_prologue,
            "\n#ifdef OPENG_ES\n#ifdef OPENG_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump "
            "float;\n#endif\n#else\n#define highp\n#define mediump\n#define lowp\n#endif\n  ");
}

TEST(BeautyParams, ThePresets) {
  BeautificationController controller;
  controller.InitParams();
  ExpectRecord(controller.params);
  // Called on a record that already holds the defaults. It changes two fields and leaves the rest
  // alone.
  controller.debugParams();
  ExpectRecord(controller.params, {{"blur_type", 3}, {"debug_mask", 1}});
  EXPECT_EQ(controller.params.filter_name, "origin");
}

TEST(BeautyParams, EveryKeySetsItsOwnFieldOnly) {
  for (size_t i = 0; i < Rows().size(); ++i) {
    const ParamRow& row = Rows()[i];
    // A new controller for each key, so a stray write by one key cannot hide behind the next.
    BeautificationController controller;
    // The two keys that size a pass from the frame take no more than the frame (below).
    const bool sizes = std::string(row.key) == "blur_level" || std::string(row.key) == "blur_scale_ratio";
    // The values run from 100.25 to 180.25, so each key gets its own and none equals a default.
    // The quarter is exact in binary. It also shows the truncation: blur_type is row 13 and gets
    // 113.25, which is stored as 113.
    const float value = sizes ? 0.75f : 100.25f + static_cast<float>(i);
    EXPECT_EQ(controller.SetParamD(row.key, value), 1) << row.key;
    ExpectRecord(controller.params, {{row.key, row.as_float ? value : std::trunc(value)}});
  }
}

TEST(BeautyParams, OtherKeysChangeNothing) {
  LogCapture log;
  // Near misses of a real key: another case, a space on either side, a mere prefix and the empty
  // string. filter_name is a real key, but one of SetParamS, so here it counts as unknown.
  for (const char* key : {"Blur_level", "blur_level ", " blur_level", "filter_name", "", "blur"}) {
    BeautificationController controller;
    EXPECT_EQ(controller.SetParamD(key, 0.7f), 0) << '"' << key << '"';
    ExpectRecord(controller.params);
    EXPECT_EQ(controller.params.filter_name, "origin");
  }
  // Every call is logged, known key or not.
  EXPECT_TRUE(log.Has("SetParamD(Blur_level,0.7)"));
  BeautificationController controller;
  EXPECT_EQ(controller.SetParamD("blur_level", 0.7f), 1);
  EXPECT_EQ(controller.params.blur_level, 0.7f);
  EXPECT_TRUE(log.Has("SetParamD(blur_level,0.7)"));
}

TEST(BeautyParams, IntegerFieldsTruncateTowardZeroAndSaturate) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // Converting a float outside int's range, or NaN, to int is undefined in C++, so those inputs
  // need an answer chosen before the cast: NaN gives 0 and the rest go to the nearer limit. Floats
  // just below 2^31 are 128 apart, which makes 2147483520 the largest that fits. -2147483648 is
  // exactly the lowest int.
  const struct {
    float value;
    int stored;
  } cases[] = {{2.9f, 2},   {-1.5f, -1},      {5.f, 5},         {8.f, 8},        {-0.9f, 0},
               {std::nanf(""), 0}, {3e9f, kMax}, {-3e9f, kMin},   {kInf, kMax},    {-kInf, kMin},
               {2147483520.f, 2147483520},        {-2147483648.f, kMin}};
  for (const auto& c : cases) {
    BeautificationController controller;
    EXPECT_EQ(controller.SetParamD("blur_type", c.value), 1);
    EXPECT_EQ(controller.SetParamD("face_shape", c.value), 1);
    EXPECT_EQ(controller.params.blur_type, c.stored) << c.value;
    EXPECT_EQ(controller.params.face_shape, c.stored) << c.value;
  }
  // Float fields keep any value unchanged, out-of-range ones included.
  BeautificationController controller;
  // blur_level is limited only from above, so minus infinity is kept. sharpen has no limit at all.
  controller.SetParamD("blur_level", -kInf);
  EXPECT_EQ(controller.params.blur_level, -kInf);
  controller.SetParamD("sharpen", 1e30f);
  EXPECT_EQ(controller.params.sharpen, 1e30f);
}

// A value that would size a pass beyond its frame is refused with one line naming the key and
// what it takes, the previous value kept; the largest value that fits is taken.
TEST(BeautyParams, AValueThatOutgrowsTheFrameIsRefused) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    const char* key;
    float refused, largest_taken;
    const char* takes;
  } cases[] = {{"blur_level", 1e6f, 9.33f, "blur_level 1000000 refused: it takes at most 9.33"},
               {"blur_level", 1e9f, 9.33f, "blur_level 1000000000 refused: it takes at most 9.33"},
               {"blur_level", kInf, 9.33f, "blur_level inf refused"},
               {"blur_level", 9.34f, 9.33f, "blur_level 9.34 refused"},
               {"blur_scale_ratio", 1.01f, 1.f, "blur_scale_ratio 1.01 refused: it takes at most 1 "},
               {"blur_scale_ratio", 1e9f, 1.f, "blur_scale_ratio 1000000000 refused"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    BeautificationController controller;
    // 0.5 is the default of neither key, so the check after the refusal can tell a kept value from
    // one that was reset.
    ASSERT_EQ(controller.SetParamD(c.key, 0.5f), 1);
    // Starts after the accepted call, so the text searched below comes from the refused one.
    LogCapture log;
    EXPECT_EQ(controller.SetParamD(c.key, c.refused), 0);
    EXPECT_TRUE(log.Has(c.takes)) << log.text();
    EXPECT_TRUE(log.Has("at most the frame"));
    ExpectRecord(controller.params, {{c.key, 0.5}});
    // The limit itself is allowed: 9.33 is taken where 9.34 was refused.
    EXPECT_EQ(controller.SetParamD(c.key, c.largest_taken), 1);
    EXPECT_EQ(controller.params.*(std::string(c.key) == "blur_level" ? &P::blur_level : &P::blur_scale_ratio),
              c.largest_taken);
  }
  // Values below the frame's size, and those that size nothing, are stored as they are.
  BeautificationController controller;
  // NaN is neither above nor below any limit, and it is expected to be accepted like the low
  // values.
  for (float v : {-kInf, -1e9f, 0.f, std::nanf("")}) {
    EXPECT_EQ(controller.SetParamD("blur_level", v), 1);
    EXPECT_EQ(controller.SetParamD("blur_scale_ratio", v), 1);
  }
}

TEST(BeautyParams, FilterNameNeedsAColourFilter) {
  LogCapture log;
  BeautificationController controller;
  // Even the name the record already holds is refused while no colour filter is known.
  EXPECT_EQ(controller.SetParamS("filter_name", "origin"), 0);  // nothing is loaded yet
  EXPECT_TRUE(controller.textures.empty());
  EXPECT_TRUE(log.Has("SetParamS(filter_name,origin)"));
  // A mask loaded beside the textures, before filter_config.json names its colour filters.
  controller.textures["mitao3"];
  controller.textures["tex_dummy_mask"];
  EXPECT_EQ(controller.SetParamS("filter", "mitao3"), 0);
  EXPECT_EQ(controller.SetParamS("Filter_name", "mitao3"), 0);
  EXPECT_EQ(controller.params.filter_name, "origin");
  // "filter" and "Filter_name" are unknown keys: they return 0 as well, but without a refusal in
  // the log.
  EXPECT_EQ(log.Count("refused"), 1u) << log.text();  // origin, before anything loaded
  EXPECT_EQ(controller.SetParamS("filter_name", "mitao4"), 0);
  // Looking up an unknown name must not add it. A lookup by indexing would have made this 3.
  EXPECT_EQ(controller.textures.size(), 2u);
  // Named with its value; no filter_config.json was read, so no colour filter is named.
  EXPECT_TRUE(log.Has("SetParamS: filter_name \"mitao4\" refused: the item's filter_config.json names no colour "
                      "filter\n"))
      << log.text();
  EXPECT_EQ(log.Count("refused"), 2u) << log.text();  // not for another key
  EXPECT_EQ(controller.SetParamS("filter_name", "mitao3"), 0);  // a texture, but no colour filter yet
  // Filled in by hand to stand for a config that has been read. The same call that failed one line
  // earlier now succeeds, so this list decides and not the textures.
  controller.filter_names = {"mitao3"};
  EXPECT_EQ(controller.SetParamS("filter_name", "mitao3"), 1);
  EXPECT_EQ(controller.params.filter_name, "mitao3");
  // The mask is a texture of the item, not one of its colour filters.
  EXPECT_EQ(controller.SetParamS("filter_name", "tex_dummy_mask"), 0);
  EXPECT_TRUE(log.Has("SetParamS: filter_name \"tex_dummy_mask\" refused: the colour filters of the item's "
                      "filter_config.json are mitao3\n"))
      << log.text();
  // The last accepted name survives the refusal, and none of the calls above touched a numeric
  // field.
  EXPECT_EQ(controller.params.filter_name, "mitao3");
  ExpectRecord(controller.params);
}

}  // namespace
}  // namespace kelo::test
