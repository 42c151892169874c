/*
 * Checks what a LightBundle keeps of a light package: number and text parameters, sh coefficients,
 * textures and the light.bin animation. The plain tests pack files in memory and hand the item
 * straight to the constructor. The BoundLightBundle tests register the item in g_context and go
 * through LightBundle::Create, which finds it by the handle in a script object. Create returns
 * null for a malformed package, while lesser defects, such as a wrong coefficient count, leave
 * just that field empty.
 */
#include "modules/avt_components/bundles/light_bundle.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "script/duk_value.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"

namespace {

using Controller::LightBundle;
using kelo::test::LightBinWriter;
using kelo::test::PackageItem;
using kelo::test::SolidImage;
using Files = std::map<std::string, std::string>;

// A count of 2 gives [[0.5, 0.25, 1, 7],[1.5, 0.25, 1, 7]]. The leading number tells the entries
// apart, and the 7 would show up if the fourth value were taken.
std::string ShTriples(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + ("[" + std::to_string(i) + ".5, 0.25, 1, 7]");
  return out + "]";
}

TEST(LightBundle, TakesNumbersWithAFractionListsAndTexts) {
  auto item = PackageItem({{"light.json", R"({
      "name": "studio", "L0_intensity": 1.0, "L0_type": 1, "L1_R": [0.5, 1], "exponent": 1e2,
      "tone_mapping_type": "ACES", "flag": true, "nested": {"a": 1.0}, "nothing": null, "ibl": "sky"})"}});
  kelo::test::LogCapture log;
  LightBundle bundle(item.get());
  EXPECT_EQ(bundle.declaredName, "studio");
  EXPECT_EQ(bundle.stringParams,
            (std::unordered_map<std::string, std::string>{{"name", "studio"}, {"tone_mapping_type", "ACES"}}));
  // A number counts when it is written with a fraction or an exponent, so 1e2 arrives as 100.
  // Inside a list a whole number passes too, like the 1 in L1_R. The boolean, the null, the nested
  // object and the text under "ibl" land in neither map.
  EXPECT_EQ(bundle.floatParams, (std::unordered_map<std::string, std::vector<float>>{
                                    {"L0_intensity", {1.0f}}, {"L1_R", {0.5f, 1.0f}}, {"exponent", {100.0f}}}));
  EXPECT_TRUE(log.Has("LightBundle: L0_type = 1 is a whole number and is not taken")) << log.text();
  EXPECT_FALSE(log.Has("flag")) << log.text();
  EXPECT_TRUE(bundle.sh.empty());  // an "ibl" that is no object
  EXPECT_FALSE(bundle.ibl_specular);
  EXPECT_EQ(bundle.lightAnimation.frame_count, 0);
  EXPECT_EQ(bundle.lightAnimation.fps, 30.0f);
}

TEST(LightBundle, ImageBasedLightingAndTexturesLoadLazily) {
  auto item = PackageItem({{"light.json", R"({"ibl": {"sh": )" + ShTriples(9) + R"(, "ibl_specular": "sky.png"},
                                              "tex_mask": "mask.png", "tex_lut": "lut.png"})"},
                           {"sky.png", SolidImage(2, 2, 0xFF00FF00)},
                           {"mask.png", SolidImage(1, 1, 0xFFFFFFFF)},
                           {"lut.png", SolidImage(1, 1, 0xFF000000)}});
  LightBundle bundle(item.get());
  ASSERT_EQ(bundle.sh.size(), 9u);
  EXPECT_EQ(bundle.sh[0], glm::vec4(0.5f, 0.25f, 1.0f, 0.0f));  // the fourth value is not taken
  EXPECT_EQ(bundle.sh[8], glm::vec4(8.5f, 0.25f, 1.0f, 0.0f));
  const struct {
    const std::shared_ptr<GLTexture>& texture;
    int wrap;
  } textures[] = {{bundle.ibl_specular, 1}, {bundle.tex_mask, 0}, {bundle.tex_lut, 0}};
  for (const auto& t : textures) {
    ASSERT_TRUE(t.texture);
    EXPECT_EQ(t.texture->lazy, 1);
    EXPECT_EQ(t.texture->mipmap, 0);
    EXPECT_EQ(t.texture->wrapMode, t.wrap);
  }
  // The tex_ names are used up as textures, so they do not appear among the text parameters.
  EXPECT_TRUE(bundle.floatParams.empty());
  EXPECT_TRUE(bundle.stringParams.empty());
}

TEST(LightBundle, WrongCoefficientCountsAndMissingTextures) {
  auto item = PackageItem({{"light.json", R"({"ibl": {"sh": )" + ShTriples(8) + R"(, "ibl_specular": "sky.png"},
                                              "tex_lut": "absent.png"})"},
                           {"sky.png", SolidImage(2, 2, 0xFF00FF00)}});
  kelo::test::LogCapture log;
  LightBundle bundle(item.get());
  // Eight coefficients instead of nine: the whole list is dropped rather than padded, and the
  // texture beside it is still taken.
  EXPECT_TRUE(log.Has("LightBundle: ibl::sh is invalid"));
  EXPECT_TRUE(bundle.sh.empty());
  EXPECT_TRUE(bundle.ibl_specular);  // still loaded
  EXPECT_FALSE(bundle.tex_lut);
  // A texture the package lacks leaves its slot to the default, with a line naming it.
  EXPECT_TRUE(log.Has("load tex_lut tex failed: light.json names \"absent.png\"")) << log.text();

  log.Clear();
  auto missing = PackageItem({{"light.json", R"({"ibl": {"ibl_specular": "absent.png"}})"}});
  EXPECT_FALSE(LightBundle(missing.get()).ibl_specular);
  EXPECT_TRUE(log.Has("LightBundle: load ibl_specular tex failed"));
}

TEST(LightBundle, ReadsTheAnimationAndSurvivesARejectedOne) {
  LightBinWriter w;
  const auto lights = nlohmann::json::array({w.Light("sun", 0, 4)});
  auto animated = PackageItem({{"light.bin", kelo::test::Text(w.Finish(LightBinWriter::Header(12, 4, lights)))}});
  const LightBundle bundle(animated.get());
  EXPECT_EQ(bundle.lightAnimation.frame_count, 4);
  EXPECT_EQ(bundle.lightAnimation.fps, 12.0f);
  ASSERT_EQ(bundle.lightAnimation.clips.size(), 1u);

  // The magic alone does not make a container. The constructor drops such a file and goes on,
  // leaving the animation with no frames and no clips.
  auto refused = PackageItem({{"light.bin", "LIGT\1\0\0\0 not a container"}});
  const LightBundle without(refused.get());
  EXPECT_EQ(without.lightAnimation.frame_count, 0);
  EXPECT_TRUE(without.lightAnimation.clips.empty());

  // A null item is accepted and gives a bundle without parameters or animation.
  const LightBundle empty(nullptr);
  EXPECT_TRUE(empty.floatParams.empty());
  EXPECT_EQ(empty.lightAnimation.frame_count, 0);
}

// Bundles of bound items: the item is found by the description's "handle".
class BoundLightBundle : public ::testing::Test {
 protected:
  // The items sit in the global context, so the slots are given back after each test. The
  // DukValues local to a test body are gone by now, before the heap is finished.
  void TearDown() override {
    for (int handle : handles) g_context.m_items[static_cast<size_t>(handle)].reset();
    heap.finish();
  }
  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(heap.get(), text.c_str()); }
  // Registers a package under a new handle and returns the script object that names it. The handle
  // is kept for TearDown and for checks on the latest one through handles.back().
  DukValue Description(const Files& files) {
    auto item = PackageItem(files);
    const int handle = g_context.AllocRawItemHandle(item);
    item->m_handle = handle;  // as the item was made, with its name
    item->m_name = "evening";
    handles.push_back(handle);
    return Eval("({handle: " + std::to_string(handle) + ", name: 'light'})");
  }
  std::vector<int> handles;
  DukValue::jscontext heap;
};

TEST_F(BoundLightBundle, ReadsThePackageOfTheItemItNames) {
  DukValue description = Description({{"light.json", R"({"name": "warm", "env_intensity": 0.5})"}});
  const auto bundle = LightBundle::Create(description);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->handle, handles[0]);
  EXPECT_EQ(bundle->templateType, Controller::BundleTemplateType::Light);
  EXPECT_EQ(bundle->componentKind, 4);
  EXPECT_EQ(bundle->declaredName, "warm");
  EXPECT_EQ(bundle->floatParams.at("env_intensity"), std::vector<float>{0.5f});
}

TEST_F(BoundLightBundle, AHandleOfNoItemGivesAnEmptyBundle) {
  kelo::test::LogCapture log;
  DukValue description = Eval("({handle: 99999, name: 'light'})");
  const auto bundle = LightBundle::Create(description);
  // An unknown handle is no failure: the result is an empty bundle, not the null that a malformed
  // package gives.
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->floatParams.empty());
  EXPECT_TRUE(log.Has("LightBundle: no item of handle 99999")) << log.text();
}

TEST_F(BoundLightBundle, MalformedPackagesAreRefusedWithALogLine) {
  LightBinWriter w;
  // In order: JSON that breaks off, a text in a number list, numbers as texture name and as
  // "name", an sh that is no list, sh entries that are too short, a number beyond the range of
  // float, and a light.bin whose header text breaks off. The short entries number nine, because a
  // wrong count alone is merely logged.
  const Files bad[] = {
      {{"light.json", R"({"env_intensity": 0.5)"}},
      {{"light.json", R"({"L0_R": [1.0, "red"]})"}},
      {{"light.json", R"({"tex_mask": 3})"}},
      {{"light.json", R"({"name": 1.5})"}},
      {{"light.json", R"({"ibl": {"sh": 5}})"}},
      {{"light.json", R"({"ibl": {"sh": [[1, 2], [1], [], [1], [1], [1], [1], [1], [1]]}})"}},
      {{"light.json", R"({"exposure": 1e300})"}},
      {{"light.bin", kelo::test::Text(w.FinishText(R"({"LightAnim": )"))}},
  };
  for (const Files& files : bad) {
    kelo::test::LogCapture log;
    DukValue description = Description(files);
    EXPECT_FALSE(LightBundle::Create(description)) << files.begin()->second;
    // The line names the item by its handle and its own m_name, "evening", not by the
    // description's name, "light".
    EXPECT_TRUE(log.Has("LightBundle: light package of item " + std::to_string(handles.back()) + " (evening) refused"))
        << log.text();
  }
}

}  // namespace
