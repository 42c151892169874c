// The makeup controller without GL: the makeup index across controllers, parameters, texture
// slots, UV template data and the geometry helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "core/item_factory.h"
#include "core/raw_item.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_geometry_cxx_api.h"
#include "script/dukglue/detail_typeinfo.h"
#include "script/dukglue/types.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"
#include "tests/core/scene_package.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

using C = MakeUpController;

// Makes the package the current item for the life of the object.
class CurrentPackage {
 public:
  // The shared pointer in this object owns the item, while g_context gets only a raw pointer to
  // it. The object must therefore outlive every load that reads the current item. With preload
  // set, the images are loaded before the item is published.
  explicit CurrentPackage(const ScenePackage& package, bool preload = false)
      : item_(std::make_shared<CRawItem>(package.Archive())) {
    if (preload) PreloadImages(*item_, false);
    g_context.m_current_item = item_.get();
  }
  // The global pointer is cleared in the destructor body, which runs before item_ is released, so
  // g_context does not hold the address of a destroyed item. It goes back to null rather than to
  // an earlier package, so these objects do not nest.
  ~CurrentPackage() { g_context.m_current_item = nullptr; }
  CRawItem& item() { return *item_; }

 private:
  std::shared_ptr<CRawItem> item_;
};

// Gives each name its own solid colour. The step is added before use, so the first image is
// 0xFF304050 and the second 0xFF405060.
ScenePackage Images(const std::vector<std::string>& names) {
  ScenePackage package;
  uint32_t colour = 0xFF203040u;
  for (const std::string& name : names) package.Set(name, SolidImage(2, 2, colour += 0x00101010u));
  return package;
}

// The index table, the cover flag and the script heap all outlive a single test, so SetUp and
// TearDown put them back to a known state.
class MakeupController : public ::testing::Test {
 protected:
  void SetUp() override {
    ModulesHeap();
    g_context.m_makeup_cover = true;
    // The table is static, so entries left by an earlier test would shift the numbers. Tests that
    // expect a first index of 1 need it empty.
    C::Indices().live.clear();
    C::Indices().current = 0;
  }
  void TearDown() override {
    // Deleting the globals makes the script's controllers unreachable, and the collections then
    // run their finalizers. Duktape may need a second pass to free objects that have a finalizer.
    EvalOnModules("delete globalThis.mc; delete globalThis.mt;");
    duk_gc(ModulesHeap().get(), 0);
    duk_gc(ModulesHeap().get(), 0);
    g_context.m_makeup_cover = true;
  }
  // The native controller behind the script global mc.
  static C* Script() {
    // The pointer is borrowed from the script object. It stays usable after the pop because the
    // global mc still refers to that object, and the pop leaves the value stack as it was found.
    duk_context* ctx = ModulesHeap().get();
    duk_get_global_string(ctx, "mc");
    void* native = dukglue::detail::get_own_pointer(ctx, -1, dukglue::detail::kObjPtr);
    duk_pop(ctx);
    return static_cast<C*>(native);
  }
};

TEST_F(MakeupController, TheIndexTableAcrossControllers) {
  // Held by unique_ptr so that the test can choose the order in which the controllers are
  // destroyed.
  auto first = std::make_unique<C>();
  EXPECT_EQ(first->LoadResource(DukValue(), DukValue()), 1);
  EXPECT_EQ(first->makeup_index, 1);
  EXPECT_EQ(C::Indices().live, std::vector<int>{1});

  // A second controller takes over while the cover flag is on; the first is refused.
  auto second = std::make_unique<C>();
  EXPECT_EQ(second->LoadResource(DukValue(), DukValue()), 1);
  EXPECT_EQ(second->makeup_index, 2);
  EXPECT_EQ(C::Indices().current, 2);
  {
    LogCapture log;
    // The first controller still carries index 1 while the current one is 2, so the filter call
    // returns 0 and the log names both numbers.
    EXPECT_EQ(first->MakeupFilter(DukValue()), 0);
    EXPECT_TRUE(log.Has("MakeupFilter has not load resource makeup_index:1,makeup_current_index:2"));
  }

  // With the flag off nothing more loads while an index is listed.
  g_context.m_makeup_cover = false;
  {
    C third;
    LogCapture log;
    EXPECT_EQ(third.LoadResource(DukValue(), DukValue()), 0);
    EXPECT_TRUE(log.Has("LoadResource has load makeup Resource"));
    // A refused load leaves the index at 0. The controller then goes out of scope, and the list
    // still reads {1, 2} afterwards, so destroying an unloaded controller removes nothing.
    EXPECT_EQ(third.makeup_index, 0);
  }
  EXPECT_EQ(C::Indices().live, (std::vector<int>{1, 2}));
  // The module's teardown entry leaves the controllers and their indices as they are.
  EXPECT_EQ(Makeup_Controller_module_destory(), 1);
  EXPECT_EQ(C::Indices().live, (std::vector<int>{1, 2}));
  EXPECT_EQ(C::Indices().current, 2);

  // Destroying the owner leaves no owner; destroying every one empties the list.
  second.reset();
  EXPECT_EQ(C::Indices().live, std::vector<int>{1});
  // Ownership does not fall back to the first controller, although its index 1 is still listed.
  EXPECT_EQ(C::Indices().current, 0);
  first.reset();
  EXPECT_TRUE(C::Indices().live.empty());
  C fresh;
  // The cover flag is still off here. The load is accepted because the list is empty, and
  // numbering starts at 1 again.
  EXPECT_EQ(fresh.LoadResource(DukValue(), DukValue()), 1);
  EXPECT_EQ(fresh.makeup_index, 1);
}

TEST_F(MakeupController, AListedGapAndAReload) {
  C::Indices().live = {1, 5};
  C c;
  EXPECT_EQ(c.LoadResource(DukValue(), DukValue()), 1);
  // The new index follows the 5. The gap at 2 is not filled, and counting the two entries would
  // have given 3.
  EXPECT_EQ(c.makeup_index, 6);
  // Loading again gives a fresh index and drops the old one.
  EXPECT_EQ(c.LoadResource(DukValue(), DukValue()), 1);
  // The old index 6 is still counted when the new one is chosen, which gives 7. Dropping it first
  // would have given 6 again.
  EXPECT_EQ(c.makeup_index, 7);
  EXPECT_EQ(C::Indices().live, (std::vector<int>{1, 5, 7}));
  C::Indices().live = {1, 5, 7};
}

TEST_F(MakeupController, ScriptMethodsReadTheirArgumentsStrictly) {
  EvalOnModules("globalThis.mc = new MakeUpController();");
  EXPECT_EQ(RunOnModules("return mc.SetParamD(5, 1);"), "caught: Argument 0: expected std::string, got number");
  EXPECT_EQ(RunOnModules("return mc.SetParamD('makeup_intensity', 'x');"),
            "caught: Argument 1: expected float, got string");
  EXPECT_EQ(RunOnModules("return MakeUpController();"), "caught: Constructor must be called with new T().");
  EXPECT_EQ(RunOnModules("return MakeUpController.prototype.Clear();"),
            "caught: Invalid native object for 'this'");
  C* c = Script();
  ASSERT_NE(c, nullptr);
  // Neither of the rejected calls above changed the parameter, which still has its default.
  EXPECT_EQ(c->param_.makeup_intensity, 1.0f);
  // Three accepted calls add up to 3. A boolean passes as a float, a fraction is kept as it is,
  // and an unknown key is not reported as a failure.
  EXPECT_EQ(RunOnModules("return mc.SetParamD('makeup_intensity', true) + mc.SetParamD('lip_type', 2.7)"
                         " + mc.SetParamD('no_such_key', 3);"),
            "3");
  EXPECT_EQ(c->param_.makeup_intensity, 1.0f);
  EXPECT_EQ(c->param_.lip_type, 2.7f);
  // Before any load the slots refuse and read null.
  EXPECT_EQ(RunOnModules("return [mc.SetParamTex('tex_brow', {}), mc.GetParamTex('tex_brow')].join();"), "0,");
}

TEST_F(MakeupController, ParameterVectors) {
  EvalOnModules("globalThis.mc = new MakeUpController();");
  C* c = Script();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->param_.makeup_occlusion_type, 2.0f);
  EXPECT_EQ(c->param_.blend_type_tex_highlight, 2.0f);
  EXPECT_EQ(c->param_.blend_type_tex_pupil, 1.0f);
  EXPECT_EQ(c->param_.landmarks_type, 128.0f);
  EXPECT_EQ(c->param_.need_init, 1.0f);
  EXPECT_TRUE(c->param_.fix_makeup_data.empty());
  // The pointer to member lets one loop check a different colour vector for each row.
  struct Case {
    const char* call;
    const std::vector<float> C::MakeupParams::*field;
    std::vector<float> expected;
  } cases[] = {
      {"mc.SetParamDV('makeup_lip_color', [1, 0.5])", &C::MakeupParams::makeup_lip_color, {1, 0.5f, 0, 0}},
      {"mc.SetParamDV('makeup_eye_color', [1, 2, 3, 4, 5, 6])", &C::MakeupParams::makeup_eye_color, {1, 2, 3, 4}},
      {"mc.SetParamDV('makeup_pupil_color', 'red')", &C::MakeupParams::makeup_pupil_color, {0, 0, 0, 0}},
      {"mc.SetParamDV('makeup_shadow_color', [true, false])", &C::MakeupParams::makeup_shadow_color, {1, 0, 0, 0}},
  };
  // Colours end up with exactly four values. Two given values are padded with zeros, six are cut
  // to the first four, a string gives four zeros yet still returns 1, and booleans become 1 and 0.
  for (const Case& k : cases) {
    EXPECT_EQ(RunOnModules(std::string("return ") + k.call + ";"), "1") << k.call;
    EXPECT_EQ(c->param_.*k.field, k.expected) << k.call;
  }
  EXPECT_EQ(RunOnModules("var a = []; for (var i = 0; i < 956; ++i) a.push(i);"
                         " return mc.SetParamDV('fix_makeup_data', a);"),
            "1");
  // This list keeps its full length and is not cut to four values as the colours are.
  ASSERT_EQ(c->param_.fix_makeup_data.size(), 956u);
  EXPECT_EQ(c->param_.fix_makeup_data[955], 955.0f);
  // A string element raises and the colour keeps its value.
  EXPECT_EQ(RunOnModules("return mc.SetParamDV('makeup_lip_color', [1, 'x']);").rfind("caught:", 0), 0u);
  // The bad element is the second one. The 0.5 set by the first table row is still there, so a
  // failing array is not applied in part.
  EXPECT_EQ(c->param_.makeup_lip_color, (std::vector<float>{1, 0.5f, 0, 0}));
}

ScenePackage SlotPackage() {
  std::vector<std::string> names;
  // One image for each slot's file name, so that a load can fill the slots from the package.
  for (const C::SlotInfo& slot : C::kSlots) names.push_back(slot.file);
  ScenePackage package = Images(names);
  package.Remove("lip_top2.png");
  return package;
}

TEST_F(MakeupController, PackageTexturesFillTheSlots) {
  ScenePackage package = Images({"brow.png", "lip_bz.png", "eye3.png", "eye4.png"});
  CurrentPackage current(package);
  // The package has to be current before this line, because LoadResource takes the slot images
  // from the current item.
  EvalOnModules("globalThis.mc = new MakeUpController(); mc.LoadResource();");
  C* c = Script();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->SlotFlag(C::kBrow));
  EXPECT_TRUE(c->SlotFlag(C::kLip));  // the lip layer follows the lip mask
  // The flag and the texture are separate things. The lip flag is on because of lip_bz.png, yet
  // the slot itself has no texture.
  EXPECT_EQ(c->GetParamTex("tex_lip"), nullptr);
  EXPECT_EQ(RunOnModules("return mc.GetParamTex('tex_lip');"), "null");
  ASSERT_NE(c->GetParamTex("tex_eye3"), nullptr);
  EXPECT_EQ(c->GetParamTex("tex_eye3")->name, "eye3.png");
  EXPECT_EQ(c->GetParamTex("tex_eye4")->name, "eye4.png");
  EXPECT_FALSE(c->SlotFlag(C::kEye));
  EXPECT_FALSE(c->has_lip_highlight_mask);
  EXPECT_EQ(c->GetParamTex("tex_lip_mask_highlight_bz"), nullptr);
  // The size is checked before the lookup below, since operator[] adds an entry for a missing key
  // and would change the count. A shader absent from the package is listed with an empty text.
  EXPECT_EQ(c->shader_sources.size(), 24u);
  EXPECT_TRUE(c->shader_sources["v2.glsl"].empty());
}

TEST_F(MakeupController, SettingClearingAndClear) {
  CurrentPackage current(SlotPackage());
  EvalOnModules("globalThis.mc = new MakeUpController(); mc.LoadResource();"
                "globalThis.mt = Vantelisk.LoadTexture('brow.png');");
  C* c = Script();
  ASSERT_NE(c, nullptr);
  // Kept so that the later checks can compare the pointer itself and tell the package's mask from
  // a script texture.
  GLTexture* packageMask = c->GetParamTex("tex_lip_mask_bz");
  ASSERT_NE(packageMask, nullptr);

  // Each call returns 1. The undefined in the second call switches the flag off and drops the
  // texture that the first call set.
  EXPECT_EQ(RunOnModules("return mc.SetParamTex('tex_blusher', mt) + mc.SetParamTex('tex_blusher', undefined);"),
            "2");
  EXPECT_FALSE(c->SlotFlag(C::kBlusher));
  EXPECT_EQ(c->GetParamTex("tex_blusher"), nullptr);
  EXPECT_EQ(c->filter_items["zhuangrong_sh.png"].update, 1);
  // Anything but a texture object: the flag on, no texture.
  EXPECT_EQ(RunOnModules("return mc.SetParamTex('tex_eye', 42) + mc.SetParamTex('tex_eye2', {});"), "2");
  EXPECT_TRUE(c->SlotFlag(C::kEye));
  EXPECT_EQ(c->GetParamTex("tex_eye"), nullptr);
  EXPECT_EQ(c->GetParamTex("tex_eye2"), nullptr);
  EXPECT_EQ(RunOnModules("return mc.SetParamTex('tex_nothing', mt);"), "0");
  // A lip mask set to undefined goes back to the package's.
  EXPECT_EQ(RunOnModules("return mc.SetParamTex('tex_lip_mask_bz', mt) + mc.SetParamTex('tex_lip_mask_bz');"),
            "2");
  // Leaving out the argument counts as undefined. The texture falls back to the package's mask
  // while the flag goes off, so a false flag does not mean an empty slot here.
  EXPECT_EQ(c->GetParamTex("tex_lip_mask_bz"), packageMask);
  EXPECT_FALSE(c->SlotFlag(C::kLipMaskBz));

  // Fills all 21 slots before Clear. If a slot refuses, the script returns its key instead of a
  // number, so the failure message names the slot.
  EXPECT_EQ(RunOnModules("var keys = ['tex_brow','tex_eye','tex_eye2','tex_eye3','tex_eye4','tex_pupil',"
                         "'tex_eyeLash','tex_lip','tex_eyeLiner','tex_blusher','tex_blusher2','tex_foundation',"
                         "'tex_highlight','tex_shadow','tex_lip_highlight','tex_lip_mask_bz','tex_lip_mask_zz',"
                         "'tex_lip_mask_bite_bz','tex_lip_mask_bite_zz','tex_lip_mask_highlight_bz',"
                         "'tex_lip_mask_highlight_zz']; for (var i = 0; i < keys.length; ++i)"
                         " if (mc.SetParamTex(keys[i], mt) !== 1) return keys[i]; return mc.Clear();"),
            "0");
  std::vector<std::string> on;
  for (int s = 0; s < C::kSlotCount; ++s)
    if (c->SlotFlag(C::Slot(s))) on.push_back(C::kSlots[size_t(s)].key);
  // Clear switches off every flag except these four, which it leaves on along with the lip
  // texture.
  EXPECT_EQ(on, (std::vector<std::string>{"tex_lip", "tex_lip_highlight", "tex_lip_mask_highlight_bz",
                                          "tex_lip_mask_highlight_zz"}));
  EXPECT_NE(c->GetParamTex("tex_lip"), nullptr);
  EXPECT_EQ(c->GetParamTex("tex_lip_mask_bz"), packageMask);
  // Unlike the lip mask above, the brow slot does not fall back to the package's image after
  // Clear.
  EXPECT_EQ(c->GetParamTex("tex_brow"), nullptr);
}

TEST_F(MakeupController, ASlotKeepsTheScriptTextureAlive) {
  CurrentPackage current(SlotPackage());
  EvalOnModules("globalThis.mc = new MakeUpController(); mc.LoadResource();"
                "mc.SetParamTex('tex_shadow', Vantelisk.LoadTexture('eye.png'));");
  // The script keeps no reference of its own to the texture, so without one held for the slot
  // these collections could free it.
  duk_gc(ModulesHeap().get(), 0);
  duk_gc(ModulesHeap().get(), 0);
  C* c = Script();
  ASSERT_NE(c, nullptr);
  GLTexture* kept = c->GetParamTex("tex_shadow");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->name, "eye.png");
  EXPECT_EQ(RunOnModules("return mc.GetParamTex('tex_shadow') !== null;"), "true");
}

TEST_F(MakeupController, UVTemplateData) {
  ScenePackage package;
  // These lists are shared by the three UV files, so each file below differs only in its eye data,
  // its sizes and the extra key.
  const std::string lists =
      R"("brow_uv_new": [0, 0], "brow_triangle_new": [0], "triangle_new2": [0, 1, 3], "face_uv": [1],
         "face_uv2": [2], "face_uv3_extra": [3], "face_ebo3": [4], "face_ebo4_extra": [5], "face_interpolate": [],
         "brow_interpolate": [], "face_index": [6, 7])";
  package.Set("uv.json", "{" + lists + R"(, "uv_new": [0, 0, 2, 0, 2, 2], "eye_interpolate": [0, 2],
              "triangle_new": [0, 1, 3], "face_img_width": 72.9, "face_img_height": 40, "extra": 1})");
  package.Set("uv_v2.json", "{" + lists + R"(, "uv_new": [0, 0, 2, 0], "eye_interpolate": [],
              "triangle_new": [], "face_img_width": 1, "face_img_height": 2})");
  package.Set("uv_old.json", "{" + lists + R"(, "uv_new": [0, 0, 2, 0, 2, 2], "eye_interpolate": [0, 2, 1],
              "triangle_new": [0, 1, 2]})");
  CurrentPackage current(package);
  EvalOnModules("globalThis.mc = new MakeUpController();"
                "mc.LoadResource({ebo_final: [0, 1, 2]}, {ebo_final: [0, 61]});");
  C* c = Script();
  ASSERT_NE(c, nullptr);
  // The file has three points. The pair [0, 2] adds the midpoint of (0,0) and (2,2), which is
  // (1,1). The resulting four points are then written twice, giving 16 floats.
  EXPECT_EQ(c->eye_points, (std::vector<float>{0, 0, 2, 0, 2, 2, 1, 1, 0, 0, 2, 0, 2, 2, 1, 1}));
  // Each copy has four points, so the second triangle is the first plus 4. Index 3 is the
  // interpolated point, which means the indices count points after interpolation.
  EXPECT_EQ(c->uv_map.triangle_new, (std::vector<int>{0, 1, 3, 4, 5, 7}));
  // The size is truncated, not rounded.
  EXPECT_EQ(c->uv_map.face_img_width, 72);
  EXPECT_TRUE(c->eye_points_v2_standard.empty());
  // The result is [0, 1, 3] doubled. The triangle_new list of uv_old.json itself, [0, 1, 2], would
  // have given 0, 1, 2, 4, 5, 6.
  EXPECT_EQ(c->eye_triangles_old, (std::vector<int>{0, 1, 3, 4, 5, 7}));
  // The old set has no size: it takes uv.json's.
  EXPECT_EQ(c->uv_map_old.face_img_width, 72);
  EXPECT_EQ(c->uv_map_old.face_img_height, 40);
  // The old set leaves this list empty although uv_old.json contains [3] for it.
  EXPECT_TRUE(c->uv_map_old.face_uv3_extra.empty());
  // The second brow repeats the triangle with 61 added, so the valid indices within one brow are 0
  // to 60.
  EXPECT_EQ(c->brow_triangles_v2, (std::vector<int>{0, 1, 2, 61, 62, 63}));
  EXPECT_TRUE(c->brow_triangles_v1.empty());  // 61 is outside one brow
  // A reload doubles the file's list again, not the doubled one.
  EXPECT_EQ(RunOnModules("return mc.LoadResource('not an object', undefined);"), "1");
  EXPECT_EQ(c->uv_map.triangle_new, (std::vector<int>{0, 1, 3, 4, 5, 7}));
  // Arguments that are not objects do not fail the load, but they do clear the brow triangles left
  // from the previous one.
  EXPECT_TRUE(c->brow_triangles_v2.empty());
}

TEST_F(MakeupController, BrokenUVFilesCountAsMissing) {
  struct Case {
    const char* text;
    const char* log;
  } cases[] = {
      {"{}", "load uv json failed!!!"},
      {"[]", "load uv json failed!!!"},
      {"{\"uv_new\": [1", "load uv json failed!!!"},
      {"{\"brow_uv_new\": \"x\"}", "load uv json failed!!!"},
  };
  for (const Case& k : cases) {
    ScenePackage package;
    package.Set("uv.json", k.text);
    CurrentPackage current(package);
    C c;
    LogCapture log;
    // Unusable UV data is logged and does not make the load fail.
    EXPECT_EQ(c.LoadResource(DukValue(), DukValue()), 1) << k.text;
    EXPECT_TRUE(log.Has(k.log)) << k.text;
    // No case provides uv_v2.json, so its message appears next to the one for uv.json.
    EXPECT_TRUE(log.Has("load uv_v2 json failed!!!")) << k.text;
    EXPECT_TRUE(c.uv_map.brow_uv_new.empty() && c.eye_points.empty()) << k.text;
  }
}

TEST(MakeupGeometryHelpers, WorkedValues) {
  // Indices are read in pairs. The pair (0, 1) gives the midpoint of (0,0) and (2,4), and the odd
  // index at the end is ignored.
  EXPECT_EQ(calcInterpolatePoints({0, 0, 2, 4}, {0, 1, 1}), (std::vector<float>{1, 2}));
  EXPECT_TRUE(calcInterpolatePoints({0, 0, 2, 4}, {0}).empty());
  // There are only two points, so the pairs (0, 2) and (-1, 1) are skipped and (1, 0) alone gives
  // a midpoint.
  EXPECT_EQ(calcInterpolatePoints({0, 0, 2, 4}, {0, 2, 1, 0, -1, 1}), (std::vector<float>{1, 2}));
  // The first four values are 10 plus or minus 1, and the last four are 20 plus or minus 2.
  EXPECT_EQ(makeupPointsCalc(0, 1, 2, {1, 1, 10, 20}), (std::vector<float>{11, 11, 9, 9, 18, 22, 18, 22}));
  EXPECT_EQ(makeupPointsCalc(0, 1, 2, {0, 1, 10, 20}), std::vector<float>(8, 0.0f));
  // A list that is too short gives eight zeros, the same as a leading 0 does.
  EXPECT_EQ(makeupPointsCalc(0, 1, 2, {1, 1, 10}), std::vector<float>(8, 0.0f));
  EXPECT_EQ(RotateVector({0, 3, 0}, {0, 0, 0, 1}), 3.0f);
  EXPECT_EQ(RotateVector({0, 3, 0}, {}), 0.0f);
  EXPECT_EQ(RotateVector({0, 3}, {0, 0, 0, 1}), 0.0f);
  EXPECT_NEAR(calcAngle(std::vector<float>{1, 0}, std::vector<float>{0, 1}), 1.5707964f, 1e-6f);
  // Swapping the vectors gives three quarters of a turn instead of a negative angle, so the
  // argument order matters.
  EXPECT_NEAR(calcAngle(std::vector<float>{0, 1}, std::vector<float>{1, 0}), 4.712389f, 1e-6f);
  EXPECT_EQ(calcAngle(std::vector<float>{1}, std::vector<float>{0, 1}), 0.0f);
  // Both x values come first, then both y values: the differences are 3 and 4.
  EXPECT_EQ(makeup_distanceP(0, 3, 0, 4), 5.0f);
}

}  // namespace
}  // namespace kelo::test
