// The accumulated image-filter state: its reset, its spare storage, the technique key built from
// it, and the CPU-warp map selection and type rounding of the warp grid.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/kelo_context.h"
#include "modules/global/passes/cpu_warp_params.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/input_image_pass.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

// Checks the image-filter state held in g_context and the CPU-warp helpers through exact strings,
// addresses and capacities, without drawing. The state tests write to g_context.m_image_filter,
// which outlives a single test, so they call ResetImageFilterShader before they end. Filled
// snippets enter the technique key both as lengths and as full text, while emptied maps and texts
// go to spare storage for the next use. The CPU-warp test works on local maps only.
TEST(ImageFilterState, ResetEmptiesEverythingTheInsertsFill) {
  ImageFilterState& f = g_context.m_image_filter;
  for (std::string& s : f.snippets) s = "x";
  f.color_uniforms().push_back({{"a", EvalOnModules("({})")}});
  f.warp_uniforms().push_back({{"b", EvalOnModules("1")}});
  f.color_uniforms_v2().push_back({{"c", {1.f}}});
  f.warp_uniforms_v2().push_back({{"d", {1.f}}});
  f.inserted_count = 3;
  LogTap log;
  ResetImageFilterShader();
  for (const std::string& s : f.snippets) EXPECT_TRUE(s.empty());
  EXPECT_TRUE(f.color_uniforms().empty() && f.warp_uniforms().empty());
  EXPECT_TRUE(f.color_uniforms_v2().empty() && f.warp_uniforms_v2().empty());
  EXPECT_EQ(f.inserted_count, 0);
  EXPECT_NE(log.Text().find("ResetImageFilterShader"), std::string::npos);
}

TEST(ImageFilterState, TechniqueKeyAfterAResetAndAfterInserts) {
  ResetImageFilterShader();
  std::string key;
  BuildInputImageTechniqueKey(key, "S", false, false, true, false);
  EXPECT_EQ(key, "m_image_filter_00rgba_0last_0disableVwarp_\n###without_thinning\n\n###\n\n###\n\n###\n\n###\nS");
  // Flips all four flags of the call before, and all four words in the key change with them:
  // external, bgra, non-last and enableVwarp.
  BuildInputImageTechniqueKey(key, "S", true, true, false, true);
  EXPECT_EQ(key.rfind("m_image_filter_external_00bgra_0non-last_0enableVwarp_\n", 0), 0u);

  ImageFilterState& f = g_context.m_image_filter;
  f.color_code() = "cc";
  f.warp_code() = "www";
  f.warp_call() = "w(st);";
  f.color_calls() = "c1;c2;";
  BuildInputImageTechniqueKey(key, "S", false, false, true, false);
  // The digits are text lengths: 2 for "cc", 3 for "www", then 6 and 6 for the two call texts. The
  // texts follow with the warp code before the colour code. The key built before in the same
  // string is replaced, not extended.
  EXPECT_EQ(key, "m_image_filter_23rgba_6last_6disableVwarp_\n###without_thinning\nwww\n###\ncc\n###\nw(st);\n###\n"
                 "c1;c2;\n###\nS");
  // With filter ids the code still counts: a snippet changed under the same id keys anew.
  f.ids() = "id1";
  std::string withIds, changed;
  BuildInputImageTechniqueKey(withIds, "S", false, false, true, false);
  // "cd" is as long as "cc", so the lengths stay equal and only the text inside the key can tell
  // the two apart.
  f.color_code() = "cd";
  BuildInputImageTechniqueKey(changed, "S", false, false, true, false);
  EXPECT_NE(withIds, changed);
  ResetImageFilterShader();
}

// A spare node or text keeps its storage, never what it held: a reused node takes a longer name
// with no values, and a spare text comes back empty with room for the text asked for.
TEST(ImageFilterState, SpareStorageComesBackEmptyWithRoomForTheNextUse) {
  ResetImageFilterShader();
  // Drops texts kept from earlier use, so that only the two given back below can be handed out.
  g_context.m_image_filter.spare_texts.clear();
  std::map<std::string, std::vector<float>> map = {{"short", {1.f, 2.f}}};
  RecycleUniforms(map);
  EXPECT_TRUE(map.empty());
  // Longer than "short" and than the usual in-object string storage, so a reused node has to take
  // a new name that needs more room.
  const std::string longer(60, 'u');
  std::vector<float>& slot = UniformSlot(map, longer);
  // The recycled node held 1 and 2. Values left in it would show up under the new name.
  EXPECT_TRUE(slot.empty());
  slot.assign({3.f, 4.f, 5.f});
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, longer);
  EXPECT_EQ(map.begin()->second, (std::vector<float>{3.f, 4.f, 5.f}));
  EXPECT_EQ(&UniformSlot(map, longer), &slot) << "a name already there is its own slot";

  std::string big(200, 'b'), small(40, 's');
  RecycleText(std::move(big));
  RecycleText(std::move(small));
  const std::string fits = SpareText(100);
  EXPECT_TRUE(fits.empty());
  EXPECT_GE(fits.capacity(), 100u) << "the larger text, though the smaller was given back last";
  // Only the 40-character text is left. It is handed out although it is too small for 100, and the
  // caller's string then grows as usual.
  const std::string rest = SpareText(100);
  EXPECT_TRUE(rest.empty());
  EXPECT_GE(rest.capacity(), 40u) << "without a text that holds it, the largest left";
  EXPECT_EQ(SpareText(1).capacity(), std::string().capacity()) << "none left";
  ResetImageFilterShader();
}

TEST(CpuWarpMap, TheFirstMarkedMapAndItsRoundedType) {
  const std::vector<FloatUniformMap> maps = {
      {{"is_cpu_warp", {0.4f}}, {"face_warp_type", {0.f}}},
      {{"x", {1.f}}},
      {{"is_cpu_warp", {0.5f}}, {"face_warp_type", {2.4f}}},  // exactly 0.5 stays on the GPU
      {{"is_cpu_warp", {0.51f}}, {"face_warp_type", {-1.f}}},
  };
  // 0.4 and exactly 0.5 are not above the threshold and the second map has no mark at all, so 0.51
  // in the last map is the first to count. The result points into the caller's list and is valid
  // only as long as that list.
  EXPECT_EQ(FindCpuWarpMap(maps), &maps[3]);
  EXPECT_EQ(FindCpuWarpMap({maps[2]}), nullptr);
  EXPECT_EQ(FindCpuWarpMap({maps[0], maps[1]}), nullptr);
  // A map without the name reads as 0, the same as one not marked.
  EXPECT_EQ(CpuWarpFlag(maps[1]), 0.f);

  // Halves round upwards, as in floor(value + 0.5): -0.5 gives 0, not -1, while -0.6 gives
  // floor(-0.1), which is -1.
  const struct {
    float value;
    int type;
  } cases[] = {{2.4f, 2}, {2.6f, 3}, {-0.6f, -1}, {-5.2f, -5}, {0.5f, 1}, {-0.5f, 0}};
  for (const auto& c : cases) {
    int type = 99;
    EXPECT_TRUE(CpuWarpType({{"face_warp_type", {c.value}}}, type));
    EXPECT_EQ(type, c.type) << c.value;
  }
  // An empty value list, a missing name and a number beyond the int range are all refused, and the
  // 99 shows that the output is left alone then.
  int type = 99;
  EXPECT_FALSE(CpuWarpType({{"face_warp_type", {}}}, type));
  EXPECT_FALSE(CpuWarpType({}, type));
  EXPECT_FALSE(CpuWarpType({{"face_warp_type", {1e30f}}}, type));
  EXPECT_EQ(type, 99);
}

}  // namespace
}  // namespace kelo::test
