// A beauty item's controller loading its package: the shader keys, images and colour filters, the
// face-mask mesh, reloading, and packages that are incomplete or broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_texture.h"
#include "tests/core/log_capture.h"
#include "tests/modules/beautify/beauty_package.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

using FilterItem = BeautificationController::FilterItem;

// The package's shader files and the keys they are kept under, in load order.
const std::vector<std::pair<std::string, std::string>>& ShaderFiles() {
  // The 72 rows give 73 keys, because s_heavy_blur_h has no file of its own: it repeats the text
  // kept under s_blur_shader_heavy. Adding or dropping a row also changes the literal 73 in the
  // tests below and, if the row comes before the last three, kShadersBeforeFilters.
  static const std::vector<std::pair<std::string, std::string>> rows = {
      {"face_warp.glsl", "s_face_warp_shader"},
      {"face_warp2.glsl", "s_face_warp_shader2"},
      {"face_warp2_cpu.glsl", "s_face_warp_shader2_cpu"},
      {"face_color.glsl", "s_color_shader"},
      {"face_color_red.glsl", "s_color_shader_red"},
      {"face_color_whitten.glsl", "s_color_shader_whitten"},
      {"face_color_custom.glsl", "s_color_custom_shader"},
      {"face_color_custom_whitten.glsl", "s_color_custom_shader_whitten"},
      {"heavy_face_blur_v.glsl", "s_blur_mix_shader_heavy"},
      {"heavy_face_blur_h.glsl", "s_blur_shader_heavy"},
      {"heavy_blur_v.glsl", "s_heavy_blur_v"},
      {"heavy_blur_mix.glsl", "s_heavy_blur_mix"},
      {"clear_blur.glsl", "s_clear_blur"},
      {"face_blur_mix.glsl", "s_clear_blur_mix"},
      {"face_mix_nonblur_sharpen.glsl", "s_nonblur_sharpen_mix"},
      {"face_blur_mix_mask.glsl", "s_clear_blur_mix_mask"},
      {"surfaceblur_mix_mask.glsl", "s_surfaceblur_mix_mask"},
      {"eye_brighten.glsl", "s_eye_brighten_shader"},
      {"eye_brighten_v2.glsl", "s_eye_brighten_v2_shader"},
      {"tooth_whiten.glsl", "s_tooth_whiten_shader"},
      {"beautify_fs.glsl", "s_pouch"},
      {"beautify_v2_fs.glsl", "s_pouch_v2"},
      {"lumora_wanghong.glsl", "s_lumora_wanghong_shader"},
      {"lumora_nvshen.glsl", "s_lumora_nvshen_shader"},
      {"lumora_ziran.glsl", "s_lumora_ziran_shader"},
      {"lumora_wanghong_cpu.glsl", "s_lumora_wanghong_shader_cpu"},
      {"lumora_nvshen_cpu.glsl", "s_lumora_nvshen_shader_cpu"},
      {"lumora_ziran_cpu.glsl", "s_lumora_ziran_shader_cpu"},
      {"warp_update_forNN.glsl", "s_adjust_warp_shader_update_forNN"},
      {"warp_update_forNN_empty.glsl", "s_adjust_warp_shader_update_forNN_empty"},
      {"face_threed.glsl", "s_face_threed_shader"},
      {"f1.glsl", "k_s_f_mp_1"},
      {"v1.glsl", "k_s_v_mp_1"},
      {"f2.glsl", "k_s_f_mp_2"},
      {"v2.glsl", "k_s_v_mp_2"},
      {"f5_sharp.glsl", "k_s_f_mp_3_sharp"},
      {"f5_sharp_mask.glsl", "k_s_f_mp_3_sharp_mask"},
      {"v5.glsl", "k_s_v_mp_3"},
      {"32ea.glsl", "k_scale_vs"},
      {"out.glsl", "k_scale_fs"},
      {"guass_vs.glsl", "k_gauss_vs"},
      {"guass_fs.glsl", "k_gauss_fs"},
      {"guass_v2_vs.glsl", "k_gauss_v2_vs"},
      {"guass_v2_fs.glsl", "k_gauss_v2_fs"},
      {"combine_fs.glsl", "k_combine_fs"},
      {"surfaceblur.vs.glsl", "k_s_v_surfaceblur"},
      {"surfaceblur.fs.glsl", "k_s_f_surfaceblur"},
      {"surfaceblur.low.vs.glsl", "k_s_v_surfaceblur_low"},
      {"surfaceblur.low.fs.glsl", "k_s_f_surfaceblur_low"},
      {"surfaceblur_pre.vs.glsl", "k_s_v_surfaceblur_pre"},
      {"surfaceblur_pre.fs.glsl", "k_s_f_surfaceblur_pre"},
      {"surfaceblur_pre_enlighten.vs.glsl", "k_s_v_surfaceblur_pre_enlighten"},
      {"surfaceblur_pre_enlighten.fs.glsl", "k_s_f_surfaceblur_pre_enlighten"},
      {"image_global_gaussian_vs.glsl", "s_image_gaussian_vs_shader"},
      {"image_global_gaussian_fs.glsl", "s_image_gaussian_fs_shader"},
      {"image_global_erode_dilate_fs.glsl", "s_image_global_erode_dilate_fs_shader"},
      {"image_vs.glsl", "s_image_vs"},
      {"image_fs.glsl", "s_image_fs"},
      {"image_merge_skin_mask_fs.glsl", "s_image_merge_skin_mask_fs"},
      {"face_color_custom_whitten_only.glsl", "s_color_custom_shader_whitten_only"},
      {"face_color_custom_only.glsl", "s_color_custom_shader_only"},
      {"face_delspot.glsl", "s_face_delspot_shader"},
      {"face_color_whitten_beautify.glsl", "s_face_color_whitten_beautify"},
      {"face_color_custom_whitten_beautify.glsl", "s_face_color_custom_whitten_beautify"},
      {"face_color_custom_clarity_beautify.glsl", "s_face_color_custom_clarity_beautify"},
      {"image_diff_fs.glsl", "s_image_diff_fs_shader"},
      {"image_smooth_fs.glsl", "s_image_smooth_fs_shader"},
      {"image_boxfilter_vs.glsl", "image_boxfilter_vs"},
      {"image_boxfilter_fs.glsl", "image_boxfilter_fs"},
      {"f_shader_mask.glsl", "k_f_shader_mask"},  // the last three come after the colour filters
      {"v_shader_mask.glsl", "k_v_shader_mask"},
      {"f_shader_mask2.glsl", "k_f_shader_mask2"},
  };
  return rows;
}
// 72 rows less the three mask shaders at the end. BrokenPackages uses it to tell that a load
// stopped at filter_config.json and not earlier or later.
constexpr size_t kShadersBeforeFilters = 69;  // files; with the heavy-blur copy, 70 keys

// Keyed by texture name, so iteration is alphabetical and says nothing about load order. The key
// "tex_mask" is also the name of a colour filter in the package, so the two share one entry in the
// controller's map. FilterEntries takes the size of this map as its base count.
const std::map<std::string, std::string>& FixedImages() {
  static const std::map<std::string, std::string> images = {
      {"tex_mask", "face_mask.png"},
      {"tex_mask_v2", "face_mask_v2.png"},
      {"tex_ertou", "face_mask_ertou.png"},
      {"tex_mask_standard", "face_mask_standard.png"},
      {"tex_mask_v2_standard", "face_mask_v2_standard.png"},
      {"tex_ertou_standard", "face_mask_ertou_standard.png"},
      {"tex_dummy_mask", "black.png"},
      {"tex_white_mask", "white.jpg"},
      {"tex_teeth_lut", "lut2.png"},
      {"curve1", "curve1.png"},
      {"eye_curve", "eye_curve.jpg"},
      {"threed_curve", "threed_curve.jpg"},
      {"threed_mask", "threed_mask.png"},
      {"threed_mask_standard", "threed_mask_standard.png"},
      {"delspot_mask", "delspot_mask.png"},
  };
  return images;
}

// The expected optional members of one filter, in the order the brace lists below rely on: {1,
// 0.8f, 2, 4, 16, 32} reads as type 1, scale 0.8, index 2, raw 4, col 16, dim 32. Five of the six
// are int, so swapping two of those members here would still compile and shift the expectations
// without a warning.
struct Fields {
  int type;
  float filter_scale;
  int filter_index, filter_raw, filter_col, filter_dim;
};

// The texture is left out, since an entry may exist without one. The scale is compared exactly, so
// 0.8 in the JSON has to arrive as the same float as the literal 0.8f.
void ExpectFields(const FilterItem& item, const Fields& f, const std::string& what) {
  EXPECT_EQ(item.type, f.type) << what;
  EXPECT_EQ(item.filter_scale, f.filter_scale) << what;
  EXPECT_EQ(item.filter_index, f.filter_index) << what;
  EXPECT_EQ(item.filter_raw, f.filter_raw) << what;
  EXPECT_EQ(item.filter_col, f.filter_col) << what;
  EXPECT_EQ(item.filter_dim, f.filter_dim) << what;
}
// What a filter holds when its entry gives nothing but a path. Each member falls back on its own:
// giving just a type leaves the other five at these values.
constexpr Fields kDefaultFields{0, 1.f, 1, 8, 8, 64};

// A face_mask.json of n face_uv values (point i at 0.01 i, 0.5 + 0.001 i) and these index lists.
std::string FaceMask(size_t n, const std::string& ebo, const std::string& ebo2, const std::string& ebo3,
                     const std::string& extra = "") {
  std::string uv;
  // Even i writes an x and odd i a y, so 146 and 147 together give point 73 as 0.73, 0.573. With
  // an odd n the list ends on an x that has no y. The comma goes before each value but the first,
  // which keeps n = 0 a valid empty list.
  for (size_t i = 0; i < n; ++i) {
    const size_t point = i / 2;
    uv += (i ? "," : "") + std::to_string(i % 2 ? 0.5 + 0.001 * double(point) : 0.01 * double(point));
  }
  // The index lists are pasted in as written, so a test can pass values that do not fit a
  // uint16_t, such as -7 or 70000. Text in extra lands just before the closing brace and has to
  // bring its own leading comma.
  return "{\"face_uv\": [" + uv + "], \"face_ebo\": " + ebo + ", \"face_ebo2\": " + ebo2 + ", \"face_ebo3\": " + ebo3 +
         extra + "}";
}

// Load stores the handle of the latest item, and Item() and the parameter calls work on that one.
// The controller pointer it returns is raw and lives no longer than its item, so the tests that
// loop over cases must not touch it after their DestroyAllItems.
class BeautyResources : public ::testing::Test {
 protected:
  void SetUp() override { ModulesHeap(); }
  void TearDown() override {
    // g_context is global and outlives the test, so items left in it would be seen by the next
    // one. Clearing the current item afterwards lets that test start without one.
    g_context.DestroyAllItems();
    g_context.switchCurrentItem(nullptr);
  }

  // The item of `package`, its controller and what its load returned.
  BeautificationController* Load(const ScenePackage& package, int* loaded = nullptr, const char* source = nullptr) {
    // A null source selects the overload with the helper's own script. The test for null has to
    // come first, because building a std::string from a null pointer is undefined.
    handle_ = source ? MakeBeautyItem(package, std::string(source)) : MakeBeautyItem(package);
    EXPECT_GE(handle_, 1);
    // gtest's ASSERT macros cannot be used in a function that returns a value, so the failure is
    // recorded by the EXPECT above and passed on as nullptr. Callers therefore assert on the
    // pointer before they use it.
    if (handle_ < 1) return nullptr;
    // Callers start their variable at -1, so a result that was never written differs from both 0
    // (stopped) and 1 (loaded).
    if (loaded) *loaded = ItemLoaded(handle_);
    return ItemController(handle_);
  }
  std::shared_ptr<CRawItem> Item() const { return g_context.ItemAt(handle_); }

  int handle_ = 0;
};

TEST_F(BeautyResources, AFullLoad) {
  const ScenePackage package = BeautyPackage();
  LogCapture log;
  int loaded = -1;
  BeautificationController* c = Load(package, &loaded);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(log.Has("BeautificationController::BeautificationController called"));
  EXPECT_TRUE(log.Has("BeautificationController::LoadResource begin"));
  EXPECT_TRUE(log.Has("BeautificationController::LoadResource end"));

  // The size is checked before the loop because operator[] adds an empty entry for a missing key
  // and would change the count.
  EXPECT_EQ(c->shader_sources.size(), 73u);
  for (const auto& [file, key] : ShaderFiles()) EXPECT_EQ(c->shader_sources[key], package.Get(file)) << key;
  // Checked on its own because two empty texts would also pass the comparison that follows.
  EXPECT_FALSE(c->shader_sources["s_heavy_blur_h"].empty());
  EXPECT_EQ(c->shader_sources["s_heavy_blur_h"], c->shader_sources["s_blur_shader_heavy"]);

  // Fixed images: those the item preloaded are shared, the JPEG ones (never preloaded) decoded.
  for (const auto& [key, file] : FixedImages()) {
    // The count comes first so that operator[] below cannot insert the key it is asked for; an
    // inserted entry would also upset the total of textures checked further down.
    ASSERT_TRUE(c->textures.count(key) && c->textures[key].texture) << key;
    EXPECT_EQ(c->textures[key].texture->name, file) << key;
    // The item's map is keyed by file name and the controller's by texture name. Equal shared_ptrs
    // mean the very same texture object, not just equal pixels.
    const auto preloaded = Item()->m_preload_textures.find(file);
    if (preloaded != Item()->m_preload_textures.end()) {
      EXPECT_EQ(c->textures[key].texture, preloaded->second) << key;
    }
  }
  EXPECT_FALSE(Item()->m_preload_textures.count("white.jpg"));
  // Filters: members as given, the others at their defaults; a filter without its image exists
  // only when an optional member was given.
  ASSERT_TRUE(c->textures.count("origin") && c->textures.count("whiten") && c->textures.count("mitao3"));
  ExpectFields(c->textures["origin"], kDefaultFields, "origin");
  ExpectFields(c->textures["whiten"], {1, 0.8f, 2, 4, 16, 32}, "whiten");
  ExpectFields(c->textures["mitao3"], {0, 1.f, 3, 8, 8, 64}, "mitao3");
  EXPECT_EQ(c->textures["origin"].texture, Item()->m_preload_textures.at("filters/origin.png"));
  // Having an entry is no proof of having an image: the type given in the configuration is enough
  // to keep this one, with a null texture. Code that walks the map has to allow for that.
  ASSERT_TRUE(c->textures.count("missing_typed"));
  EXPECT_EQ(c->textures["missing_typed"].texture, nullptr);
  ExpectFields(c->textures["missing_typed"], {1, 1.f, 1, 8, 8, 64}, "missing_typed");
  EXPECT_FALSE(c->textures.count("missing_plain"));
  EXPECT_TRUE(log.Has("load texture failed!"));
  // The filter named like a fixed image keeps its fields; the image loaded later replaces its texture.
  ExpectFields(c->textures["tex_mask"], {0, 0.5f, 1, 8, 8, 64}, "tex_mask");
  // The 15 fixed images plus origin, whiten, mitao3 and missing_typed. The filter tex_mask is
  // already among the 15, and missing_plain left no entry.
  EXPECT_EQ(c->textures.size(), 15u + 4u);

  // face_mask.json: 80 points, the last 7 placed on the standard face.
  ASSERT_EQ(c->face_uv.size(), 160u);
  EXPECT_EQ(c->face_uv_standard.size(), 160u);
  // Points 73 to 79 are the extra ones, two values each, so 14 in all. They start at value 2 * 73
  // = 146 and end at 159; x is scaled by 540 and y by 960.
  ASSERT_EQ(c->face_extra_points.size(), 14u);
  EXPECT_EQ(c->face_extra_points[0], c->face_uv[146] * 540.f);
  EXPECT_EQ(c->face_extra_points[13], c->face_uv[159] * 960.f);
  // The closing 5, 6, 7 is face_ebo2, which is appended to face_ebo and to face_ebo3 alike. Index
  // 108 is accepted although face_uv has 80 points, because the limit is the number of mesh
  // points, which is larger.
  EXPECT_EQ(c->face_ebo, (std::vector<uint16_t>{0, 1, 2, 2, 3, 4, 73, 74, 75, 100, 101, 108, 5, 6, 7}));
  EXPECT_EQ(c->face_ebo3, (std::vector<uint16_t>{10, 11, 12, 102, 103, 104, 5, 6, 7}));
  EXPECT_EQ(c->params.warp_mask_v, 0.f);
  EXPECT_EQ(c->params.beauty_mask_v, 0.f);

  // The filter names are the colour filters of filter_config.json that loaded, the one named like
  // a fixed image too. Another texture the item loaded (a mask) is none, nor the entry without
  // image or field: each is refused in one line that names the filters it could be.
  log.Clear();
  EXPECT_EQ(c->SetParamS("filter_name", "tex_mask"), 1);
  EXPECT_EQ(c->SetParamS("filter_name", "mitao3"), 1);
  EXPECT_EQ(log.Count("refused"), 0u) << log.text();
  for (const std::string refused : {"tex_dummy_mask", "missing_plain"}) {
    // Makes sure that tex_dummy_mask really is a loaded texture, so its refusal can only come from
    // its not being a colour filter. missing_plain is exempt because it has no entry at all.
    ASSERT_TRUE(refused == "missing_plain" || c->textures.count(refused));
    EXPECT_EQ(c->SetParamS("filter_name", refused), 0);
    EXPECT_TRUE(log.Has("SetParamS: filter_name \"" + refused + "\" refused: the colour filters of the item's "
                        "filter_config.json are missing_typed, mitao3, origin, tex_mask, whiten\n"))
        << log.text();
  }
  EXPECT_EQ(log.Count("refused"), 2u) << log.text();
  // The last accepted name is still in place: a refused one returns 0 and leaves the parameter
  // alone.
  EXPECT_EQ(c->params.filter_name, "mitao3");
}

TEST_F(BeautyResources, APreloadedImageIsSharedAndSetForTheMasks) {
  const ScenePackage package = BeautyPackage();
  BeautificationController* c = Load(package);
  ASSERT_NE(c, nullptr);
  const std::shared_ptr<GLTexture>& black = Item()->m_preload_textures.at("black.png");
  EXPECT_EQ(c->textures["tex_dummy_mask"].texture.get(), black.get());
  // The controller changes these settings on the shared texture itself, so they show through the
  // item's preload map as well.
  EXPECT_EQ(black->mipmap, 0);
  EXPECT_EQ(black->wrapMode, 0);  // preloaded with wrap mode 1
}

TEST_F(BeautyResources, WithoutPreloadingEachImageIsDecodedHere) {
  ScenePackage package = BeautyPackage();
  package.Set("loadconfig.json", R"({"preload_image": 0})");
  BeautificationController* c = Load(package);
  ASSERT_NE(c, nullptr);
  // With nothing preloaded there is no texture to share, so the controller has to decode the PNG
  // images too, not just the JPEG ones. The width of 4 below shows that real pixels arrived.
  EXPECT_TRUE(Item()->m_preload_textures.empty());
  for (const auto& [key, file] : FixedImages()) {
    ASSERT_NE(c->textures[key].texture, nullptr) << key;
    EXPECT_EQ(c->textures[key].texture->getWidth(), 4) << key;
    EXPECT_EQ(c->textures[key].texture->wrapMode, 0) << key;
  }
}

TEST_F(BeautyResources, FileNamesIgnoreLetterCase) {
  ScenePackage package = BeautyPackage();
  package.Remove("face_warp.glsl").Set("FACE_WARP.GLSL", "// upper-case entry\n");
  package.Remove("black.png").Set("Black.PNG", SolidImage(2, 2, 0xFF000000u));
  package.Set("loadconfig.json", R"({"preload_image": 0})");
  // Preloading is off here so that the image lookup goes through the controller's own decoding.
  // The replacement image is 2 pixels wide where the package's usual ones are 4, which shows that
  // Black.PNG was the file read.
  BeautificationController* c = Load(package);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->shader_sources["s_face_warp_shader"], "// upper-case entry\n");
  ASSERT_NE(c->textures["tex_dummy_mask"].texture, nullptr);
  EXPECT_EQ(c->textures["tex_dummy_mask"].texture->getWidth(), 2);
}

TEST_F(BeautyResources, AnAbsentShaderLeavesAnEmptyText) {
  ScenePackage package = BeautyPackage();
  package.Remove("eye_brighten.glsl");
  int loaded = -1;
  BeautificationController* c = Load(package, &loaded);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(loaded, 1);
  // The key stays even though its file is gone, so the count is still 73 and the load still
  // returns 1. A reader of shader_sources must test for an empty text, not for a missing key.
  EXPECT_EQ(c->shader_sources.size(), 73u);
  EXPECT_EQ(c->shader_sources.at("s_eye_brighten_shader"), "");
}

TEST_F(BeautyResources, FilterEntries) {
  // Each row replaces the whole filter_config.json. The numeric rows pin down the conversions:
  // true becomes 1 and false 0, 7.9 becomes 7 and -2.5 becomes -2, while 1e12 and -5000000000 stop
  // at INT_MAX and INT_MIN instead of wrapping.
  const struct {
    const char* what;
    const char* config;
    std::map<std::string, Fields> filters;  // filter entries expected besides the fixed images
    bool image_fails = false;
  } cases[] = {
      {"no filters", "{}", {}},
      {"only a path", R"({"f": {"path": "filters/origin.png"}})", {{"f", kDefaultFields}}},
      {"booleans", R"({"f": {"path": "filters/origin.png", "type": true, "filter_scale": false}})",
       {{"f", {1, 0.f, 1, 8, 8, 64}}}},
      {"fractions toward zero",
       R"({"f": {"path": "filters/origin.png", "filter_index": 7.9, "filter_raw": -2.5, "filter_scale": 0.25}})",
       {{"f", {0, 0.25f, 7, -2, 8, 64}}}},
      {"beyond 32 bits", R"({"f": {"path": "filters/origin.png", "filter_col": 1e12, "filter_dim": -5000000000}})",
       {{"f", {0, 1.f, 1, 8, INT_MAX, INT_MIN}}}},
      {"a missing image with a type", R"({"f": {"path": "filters/none.png", "type": 1}})",
       {{"f", {1, 1.f, 1, 8, 8, 64}}}, true},
      {"a missing image without members", R"({"f": {"path": "filters/none.png"}})", {}, true},
      {"other members ignored", R"({"f": {"path": "filters/origin.png", "colour": "red"}})", {{"f", kDefaultFields}}},
  };
  for (const auto& c : cases) {
    ScenePackage package = BeautyPackage();
    package.Set("filter_config.json", c.config);
    LogCapture log;
    int loaded = -1;
    BeautificationController* controller = Load(package, &loaded);
    ASSERT_NE(controller, nullptr) << c.what;
    EXPECT_EQ(loaded, 1) << c.what;
    // Compared in both directions, so a row whose images all load also proves that nothing logged
    // a failure.
    EXPECT_EQ(log.Has("load texture failed!"), c.image_fails) << c.what;
    // The count is needed because a missing image without optional members leaves no entry, and
    // operator[] would create one just before the size check.
    if (c.image_fails && controller->textures.count("f")) {
      EXPECT_EQ(controller->textures["f"].texture, nullptr) << c.what;
    }
    EXPECT_EQ(controller->textures.size(), FixedImages().size() + c.filters.size()) << c.what;
    for (const auto& [name, fields] : c.filters) {
      ASSERT_TRUE(controller->textures.count(name)) << c.what;
      ExpectFields(controller->textures[name], fields, c.what);
    }
    // Each row gets a fresh item. If an ASSERT leaves the loop early, TearDown destroys the item
    // instead.
    g_context.DestroyAllItems();
  }
}

TEST_F(BeautyResources, ExtraPointsAndIndexLists) {
  // Extra points begin at point 73, so 147 values (73 whole points and a spare x) give none. 148
  // values give one: 0.73 * 540 = 394.2 and 0.573 * 960 = 550.08.
  const struct {
    size_t values;
    std::vector<float> extra;  // from a face_uv of `values` values
  } cases[] = {
      {147, {}},
      {148, {0.73f * 540.f, (0.5f + 0.073f) * 960.f}},
      {149, {0.73f * 540.f, (0.5f + 0.073f) * 960.f}},  // an odd last value is ignored
  };
  for (const auto& c : cases) {
    ScenePackage package = BeautyPackage();
    package.Set("face_mask.json", FaceMask(c.values, "[0, 1, 2]", "[3, 4, 5]", "[6, 7, 8]"));
    BeautificationController* controller = Load(package);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->face_extra_points.size(), c.extra.size()) << c.values;
    // Compared with a tolerance of a few float steps, since the controller's value comes from
    // parsed decimal text and the expected one from float arithmetic.
    for (size_t i = 0; i < c.extra.size(); ++i) EXPECT_FLOAT_EQ(controller->face_extra_points[i], c.extra[i]);
    EXPECT_EQ(controller->face_ebo, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(controller->face_ebo3, (std::vector<uint16_t>{6, 7, 8, 3, 4, 5}));
    EXPECT_TRUE(controller->face_uv_standard.empty());  // the file has none
    g_context.DestroyAllItems();
  }
}

TEST_F(BeautyResources, ASecondLoadGivesTheSameState) {
  const ScenePackage package = BeautyPackage();
  BeautificationController* c = Load(package);
  ASSERT_NE(c, nullptr);
  // Each entry by its image's name and size and its filter fields.
  auto entries = [c] {
    // Entries are compared by content, not by pointer, because a reload may put a newly decoded
    // texture in place of an equal one. missing_typed has no texture, hence the null checks.
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [name, item] : c->textures) {
      const GLTexture* t = item.texture.get();
      out[name] = {t ? t->name : "", t ? std::to_string(t->getWidth()) : "", std::to_string(item.type),
                   std::to_string(item.filter_scale), std::to_string(item.filter_index),
                   std::to_string(item.filter_raw), std::to_string(item.filter_col), std::to_string(item.filter_dim)};
    }
    return out;
  };
  // These are copies, not references, so the second load cannot change what it is compared with.
  const auto shaders = c->shader_sources;
  const auto textures = entries();
  const auto uv = c->face_uv, uvStandard = c->face_uv_standard, extra = c->face_extra_points;
  const auto ebo = c->face_ebo, ebo3 = c->face_ebo3;
  // Moves the value away from 0 so that the reset by the second load can be seen at the end of the
  // test.
  c->SetParamD("warp_mask_v", 1.f);
  EXPECT_EQ(c->LoadResource(), 1);
  EXPECT_EQ(c->shader_sources, shaders);
  EXPECT_EQ(entries(), textures);
  EXPECT_EQ(c->textures.at("tex_dummy_mask").texture, Item()->m_preload_textures.at("black.png"));
  EXPECT_EQ(c->face_uv, uv);
  EXPECT_EQ(c->face_uv_standard, uvStandard);
  EXPECT_EQ(c->face_extra_points, extra);
  // Equality here also shows that a reload rebuilds the lists: appending to the old ones would
  // double their length.
  EXPECT_EQ(c->face_ebo, ebo);
  EXPECT_EQ(c->face_ebo3, ebo3);
  EXPECT_EQ(c->params.warp_mask_v, 0.f);
}

TEST_F(BeautyResources, AReloadKeepsWhatTheNewPackageLacks) {
  BeautificationController* c = Load(BeautyPackage());
  ASSERT_NE(c, nullptr);
  // Copied and checked for content first; if it were empty, the comparison after the reload would
  // pass without showing that anything was kept.
  const std::vector<float> uvStandard = c->face_uv_standard;
  ASSERT_FALSE(uvStandard.empty());
  // The same controller loads while an item without face_uv_standard and the filter "whiten" is current.
  ScenePackage other = BeautyPackage();
  other.Set("face_mask.json", FaceMask(148, "[0, 1, 2]", "[3]", "[6]"));
  other.Set("filter_config.json", R"({"origin": {"path": "filters/origin.png"}})");
  // The script "({})" yields a plain object and makes no controller, so this item just supplies
  // the package. The parentheses make the braces an object literal instead of an empty block. The
  // first item stays alive, and c with it.
  ASSERT_GE(MakeBeautyItem(other, std::string("({})")), 1);
  // LoadResource reads from whichever item is current, not from the one whose script made the
  // controller, so this call takes its files from the second package.
  EXPECT_EQ(c->LoadResource(), 1);
  EXPECT_EQ(c->face_uv_standard, uvStandard);
  EXPECT_EQ(c->face_uv.size(), 148u);
  // A load adds or replaces filters by name and does not clear the map first, so a filter unknown
  // to the new package survives with its fields.
  ExpectFields(c->textures.at("whiten"), {1, 0.8f, 2, 4, 16, 32}, "whiten");
}

TEST_F(BeautyResources, LoadingResetsTheTwoMaskVersions) {
  ScenePackage package = BeautyPackage();
  int loaded = -1;
  // This script sets warp_mask_v to 1 before it loads. The 0 below is thus the work of the load,
  // not the initial value; BrokenPackages relies on the same script to see a 1 remain when the
  // load stops.
  BeautificationController* c = Load(package, &loaded, kLoadAfterWarpMaskScript);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(c->params.warp_mask_v, 0.f);
}

// Packages that stop the load, and lists the load drops; each item is still made and still takes
// its parameters.
TEST_F(BeautyResources, BrokenPackages) {
  using Check = std::function<void(const BeautificationController&)>;
  // The filters are read before the fixed images, the mesh and the mask shaders, so a stop here
  // leaves all of those out. warp_mask_v keeps its 1 because it is reset only after face_mask.json
  // has been read.
  const Check stoppedAtFilters = [](const BeautificationController& c) {
    EXPECT_EQ(c.shader_sources.size(), kShadersBeforeFilters + 1);
    EXPECT_FALSE(c.shader_sources.count("k_f_shader_mask"));
    EXPECT_TRUE(c.textures.empty());
    EXPECT_TRUE(c.face_uv.empty());
    EXPECT_EQ(c.params.warp_mask_v, 1.f);
  };
  // By this point the shaders, filters and fixed images are all in place and stay there; a stopped
  // load does not undo its earlier steps. Only the mesh lists and the reset of warp_mask_v are
  // missing.
  const Check stoppedAtFaceMask = [](const BeautificationController& c) {
    EXPECT_EQ(c.shader_sources.size(), 73u);
    EXPECT_NE(c.textures.at("tex_dummy_mask").texture, nullptr);
    EXPECT_TRUE(c.face_ebo.empty());
    EXPECT_EQ(c.params.warp_mask_v, 1.f);
  };
  // 148 values, that is 74 points. The case that uses it cuts off the closing brace, adds one more
  // member and closes the object again.
  const std::string goodUv = FaceMask(148, "[0, 1, 2]", "[3, 4, 5]", "[6, 7, 8]");
  const struct {
    const char* what;
    // Applied to a complete package, so each row differs from a good load in this one change.
    // loaded is the expected result of LoadResource and line a piece of text the log must contain.
    std::function<void(ScenePackage&)> change;
    int loaded;
    const char* line;
    Check check;
  } cases[] = {
      {"no filter_config.json", [](ScenePackage& p) { p.Remove("filter_config.json"); }, 0,
       "filter_config.json failed", stoppedAtFilters},
      {"an empty filter_config.json", [](ScenePackage& p) { p.Set("filter_config.json", ""); }, 0,
       "filter_config.json failed", stoppedAtFilters},
      {"malformed filter_config.json", [](ScenePackage& p) { p.Set("filter_config.json", "{\"origin\": {"); }, 0,
       "filter_config.json failed", stoppedAtFilters},
      {"a list of filters", [](ScenePackage& p) { p.Set("filter_config.json", "[]"); }, 0,
       "filter_config.json failed", stoppedAtFilters},
      {"a filter without a path", [](ScenePackage& p) { p.Set("filter_config.json", R"({"a": {"type": 1}})"); }, 0,
       "filter_config.json failed", stoppedAtFilters},
      {"a path that is a number", [](ScenePackage& p) { p.Set("filter_config.json", R"({"a": {"path": 3}})"); }, 0,
       "filter_config.json failed", stoppedAtFilters},
      {"a type that is text",
       [](ScenePackage& p) {
         // Filter "a" comes first and has a loadable image but an unusable type; "b" is there to
         // show whether the load goes on after the error.
         p.Set("filter_config.json", R"({"a": {"path": "filters/origin.png", "type": "lut"}, "b": {"path": "x.png"}})");
       },
       0, "filter_config.json failed",
       [](const BeautificationController& c) {
         // The filter's image was loaded before its member failed; the next filter never was.
         EXPECT_EQ(c.textures.size(), 1u);
         EXPECT_NE(c.textures.at("a").texture, nullptr);
         EXPECT_FALSE(c.shader_sources.count("k_f_shader_mask"));
       }},
      {"no face_mask.json", [](ScenePackage& p) { p.Remove("face_mask.json"); }, 0, "face_mask.json failed",
       stoppedAtFaceMask},
      {"malformed face_mask.json", [](ScenePackage& p) { p.Set("face_mask.json", "{\"face_uv\": [1,"); }, 0,
       "face_mask.json failed", stoppedAtFaceMask},
      {"no face_ebo2", [](ScenePackage& p) { p.Set("face_mask.json", R"({"face_uv": [0.5, 0.5], "face_ebo": [0], "face_ebo3": [0]})"); },
       0, "face_mask.json failed",
       [](const BeautificationController& c) {
         // face_uv is stored before the index lists are looked at, so it survives. face_ebo stays
         // empty although the file has one, because its second half, face_ebo2, is missing.
         EXPECT_EQ(c.face_uv, (std::vector<float>{0.5f, 0.5f}));
         EXPECT_TRUE(c.face_ebo.empty());
       }},
      {"a face_uv with text",
       [](ScenePackage& p) { p.Set("face_mask.json", R"({"face_uv": [0.5, "x"], "face_ebo": [], "face_ebo2": [], "face_ebo3": []})"); },
       0, "face_mask.json failed", stoppedAtFaceMask},
      {"a face_uv_standard that is not a list",
       [goodUv](ScenePackage& p) { p.Set("face_mask.json", goodUv.substr(0, goodUv.size() - 1) + ", \"face_uv_standard\": 1}"); },
       0, "face_mask.json failed",
       [](const BeautificationController& c) {
         // Three indices from face_ebo and three from face_ebo2.
         EXPECT_EQ(c.face_ebo.size(), 6u);  // read before the failing member
         EXPECT_EQ(c.params.warp_mask_v, 1.f);
       }},
      {"a face_ebo index past the mesh",
       [](ScenePackage& p) { p.Set("face_mask.json", FaceMask(148, "[0, 1, 103]", "[3, 4, 5]", "[6, 7, 8]")); }, 1,
       "face_ebo index 103 outside the 103 mesh points",
       [](const BeautificationController& c) {
         // The 74 points of this file make a mesh of 103 points, so 0 to 102 are valid and 103 is
         // the first one past the end. One bad index drops its whole list, but the other list is
         // kept and the load still finishes with 1.
         EXPECT_TRUE(c.face_ebo.empty());
         EXPECT_EQ(c.face_ebo3, (std::vector<uint16_t>{6, 7, 8, 3, 4, 5}));
         EXPECT_EQ(c.params.warp_mask_v, 0.f);
       }},
      {"a negative face_ebo3 index",
       [](ScenePackage& p) { p.Set("face_mask.json", FaceMask(148, "[0, 1, 102]", "[3, 4, 5]", "[6, -7, 8]")); }, 1,
       "face_ebo3 index -7 outside",
       [](const BeautificationController& c) {
         // 102 is the highest index this mesh allows, and it is kept.
         EXPECT_EQ(c.face_ebo, (std::vector<uint16_t>{0, 1, 102, 3, 4, 5}));
         EXPECT_TRUE(c.face_ebo3.empty());
       }},
      {"a face_ebo2 index beyond 16 bits",
       [](ScenePackage& p) { p.Set("face_mask.json", FaceMask(148, "[0]", "[70000]", "[1]")); }, 1,
       "face_ebo index 70000 outside",
       [](const BeautificationController& c) {
         // The bad index sits in face_ebo2, which is part of both lists, so both are dropped. The
         // message shows 70000 and not 4464, its value cut to 16 bits, so the check works on the
         // full number.
         EXPECT_TRUE(c.face_ebo.empty());
         EXPECT_TRUE(c.face_ebo3.empty());
       }},
      {"an undecodable image",
       [](ScenePackage& p) { p.Set("black.png", "not an image at all"); }, 1, "load texture failed!",
       [](const BeautificationController& c) {
         // Unlike a filter with optional members, a fixed image that cannot be decoded leaves no
         // entry, so at() on its name would throw.
         EXPECT_FALSE(c.textures.count("tex_dummy_mask"));
         EXPECT_NE(c.textures.at("tex_white_mask").texture, nullptr);  // the next image still loads
         EXPECT_EQ(c.face_uv.size(), 160u);
       }},
  };
  for (const auto& c : cases) {
    ScenePackage package = BeautyPackage();
    c.change(package);
    LogCapture log;
    int loaded = -1;
    BeautificationController* controller = Load(package, &loaded, kLoadAfterWarpMaskScript);
    ASSERT_NE(controller, nullptr) << c.what;
    EXPECT_EQ(loaded, c.loaded) << c.what;
    EXPECT_TRUE(log.Has(c.line)) << c.what << "\n" << log.text();
    c.check(*controller);
    // The item goes on working.
    EXPECT_EQ(vkItemSetParamd(handle_, "blur_level", 0.5), 1) << c.what;
    EXPECT_EQ(controller->params.blur_level, 0.5f) << c.what;
    g_context.DestroyAllItems();
  }
}

}  // namespace
}  // namespace kelo::test
