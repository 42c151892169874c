// Blendshape index maps: the general facial layout, slot moves, UV frame ids, the source
// priority and the "bs_map" reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "modules/avt_components/instance/bs_map.h"
#include "tests/core/log_capture.h"

namespace Controller {
namespace {

using nlohmann::json;

// Gives slot i the value first + i, so a value found later tells which slot it came from: in
// Ramp(67), 47 can only be from slot 46.
std::vector<float> Ramp(int n, float first = 1.0f) {
  std::vector<float> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), first);
  return v;
}

// The built-in map has one slot move, 46 to 56, and its weights start as 67 zeros.
TEST(BSMap, BuiltInMapHasSixtySevenSlots) {
  const BSMap map = BSMap::BuiltIn();
  EXPECT_EQ(map.m_from_type, BS_MAP_FROM_DEFAULT);
  EXPECT_EQ(map.m_num_general_facial_bs, 67);
  EXPECT_EQ(map.m_general_facial_weights, std::vector<float>(67, 0.0f));
  EXPECT_EQ(map.m_sta_map, (std::unordered_map<int, int>{{46, 56}}));
}

TEST(BSMap, GeneralFacialLayout) {
  // Groups of 46, 11 and 10 put the basic facial slots at 0 to 45, the oral cavity at 46 to 56 and
  // the tongue at 57 to 66, 67 in all.
  const BSMap map(BS_MAP_FROM_DEFAULT, 46, 11, 10, 0, {});
  struct Case {
    int expression, tongue;
  } cases[] = {{52, 3}, {10, 0}, {46, 12}, {0, 10}};
  // The inputs are longer or shorter than their groups. For {52, 3}, expression values 47 to 52
  // are dropped, slots 57 to 59 hold 100, 101 and 102, and the rest of the tongue is 0. For {46,
  // 12}, the last two tongue values are dropped.
  for (const Case& c : cases) {
    std::vector<float> expression = Ramp(c.expression, 1.0f);
    const std::vector<float> tongue = Ramp(c.tongue, 100.0f);
    map.ToGeneralFacialExpression(expression, tongue);
    ASSERT_EQ(expression.size(), 67u);
    for (int i = 0; i < 67; ++i) {
      float want = 0.0f;
      // Slots 46 to 56 match neither condition and must be 0, even where the incoming expression
      // was long enough to reach them.
      if (i < 46 && i < c.expression) want = float(i + 1);                            // basic facial
      if (i >= 57 && i < 67 && i - 57 < c.tongue) want = 100.0f + float(i - 57);  // tongue
      EXPECT_EQ(expression[size_t(i)], want) << "slot " << i << " of " << c.expression << "/" << c.tongue;
    }
  }
  // The extension group sits after the tongue.
  const BSMap with_ext(BS_MAP_FROM_DEFAULT, 2, 1, 2, 3, {});
  // Groups of 2, 1, 2 and 3 make 8 slots. The third expression value falls on the oral cavity slot
  // and becomes 0, the 9 has no tongue slot left, and the three extension slots stay 0.
  std::vector<float> expression = {1, 2, 3};
  with_ext.ToGeneralFacialExpression(expression, {7, 8, 9});
  EXPECT_EQ(expression, (std::vector<float>{1, 2, 0, 7, 8, 0, 0, 0}));
}

TEST(BSMap, SlotMovesGrowTheVectorAndNeverCutIt) {
  const BSMap map = BSMap::BuiltIn();
  // Slot 46 holds 47, which overwrites the 57 in slot 56 and leaves 0 behind.
  std::vector<float> full = Ramp(67);
  map.ToSTAExpression(full);
  ASSERT_EQ(full.size(), 67u) << "the oral cavity and tongue slots stay";
  EXPECT_EQ(full[56], 47.0f);
  EXPECT_EQ(full[46], 0.0f);
  EXPECT_EQ(full[66], 67.0f);

  // With 47 values the source slot 46 is the last one. The destination 56 needs 57 slots, so the
  // vector grows by ten, and slot 50 shows the new ones are filled with 0.
  std::vector<float> tracked = Ramp(47);
  map.ToSTAExpression(tracked);
  ASSERT_EQ(tracked.size(), 57u);
  EXPECT_EQ(tracked[56], 47.0f);
  EXPECT_EQ(tracked[46], 0.0f);
  EXPECT_EQ(tracked[50], 0.0f);

  // With 46 values there is no slot 46 to move, so neither the values nor the size change.
  std::vector<float> short_one = Ramp(46);
  map.ToSTAExpression(short_one);
  EXPECT_EQ(short_one, Ramp(46));

  // A destination below its source moves without cutting off the source slot; slots out of
  // range are never touched.
  const BSMap odd(BS_MAP_FROM_DEFAULT, 0, 0, 0, 0, {{10, 2}, {-1, 3}, {4, -2}, {5, BSMap::kMaxSlot + 1}});
  // Of the four moves only 10 to 2 applies: slot 2 becomes 11, slot 10 becomes 0 and the size
  // stays 20. The source slot 5 exists, but its destination lies past kMaxSlot, so its value stays
  // and the vector does not grow.
  std::vector<float> v = Ramp(20);
  odd.ToSTAExpression(v);
  std::vector<float> want = Ramp(20);
  want[2] = 11.0f;
  want[10] = 0.0f;
  EXPECT_EQ(v, want);
}

// The sources rank default, data, mesh from low to high. An accepted Update replaces the whole
// map, tables included, instead of merging.
TEST(BSMap, UpdateTakesAnEqualOrHigherSourceOnly) {
  BSMap data(BS_MAP_FROM_DATA, 47, 0, 0, 0, {{1, 2}});
  data.m_bs_uv_map["eyes"] = {{3, 4}};
  data.m_uv_dc_name_array = {"eyes"};

  BSMap instance = BSMap::BuiltIn();
  instance.Update(data);
  EXPECT_EQ(instance.m_from_type, BS_MAP_FROM_DATA);
  EXPECT_EQ(instance.m_num_general_facial_bs, 47);
  EXPECT_EQ(instance.m_general_facial_weights.size(), 47u);
  EXPECT_EQ(instance.m_sta_map, data.m_sta_map);
  EXPECT_EQ(instance.m_bs_uv_map, data.m_bs_uv_map);

  BSMap other_data(BS_MAP_FROM_DATA, 5, 0, 0, 0, {});
  instance.Update(other_data);
  EXPECT_EQ(instance.m_num_general_facial_bs, 5) << "an equal source replaces";
  EXPECT_TRUE(instance.m_bs_uv_map.empty());

  // Groups of 51, 0 and 10 give 61 slots. The data map and the built-in map that follow rank
  // lower, so the mesh map must survive both.
  BSMap mesh(BS_MAP_FROM_MESH, 51, 0, 10, 0, {{46, 56}});
  instance.Update(mesh);
  instance.Update(data);
  instance.Update(BSMap::BuiltIn());
  EXPECT_EQ(instance.m_from_type, BS_MAP_FROM_MESH) << "lower sources are ignored";
  EXPECT_EQ(instance.m_num_general_facial_bs, 61);
  EXPECT_EQ(instance.m_sta_map, mesh.m_sta_map);
  EXPECT_TRUE(instance.m_uv_dc_name_array.empty());

  // Only Reset lowers a map; resetting from itself keeps its tables.
  instance.Reset(data);
  EXPECT_EQ(instance.m_from_type, BS_MAP_FROM_DATA);
  EXPECT_EQ(instance.m_uv_dc_name_array, data.m_uv_dc_name_array);
  // Source and target are the same object here, so a Reset that cleared its tables before copying
  // would lose them.
  instance.Reset(instance);
  EXPECT_EQ(instance.m_bs_uv_map, data.m_bs_uv_map);
  EXPECT_EQ(instance.m_num_general_facial_bs, 47);
}

TEST(BSMap, InitRefusesGroupSizesOutOfRange) {
  kelo::test::LogCapture log;
  // Both sizes out of range, -1 and one above the maximum, become 0 while the others are kept, so
  // the total is 0 + 2 + 0 + 3 = 5 and the weights get that size too.
  BSMap map(BS_MAP_FROM_DEFAULT, -1, 2, BSMap::kMaxGroupSize + 1, 3, {});
  EXPECT_EQ(map.m_num_basic_facial_bs, 0);
  EXPECT_EQ(map.m_num_tongue_bs, 0);
  EXPECT_EQ(map.m_num_general_facial_bs, 5);
  EXPECT_EQ(map.m_general_facial_weights.size(), 5u);
  EXPECT_TRUE(log.Has("Init: bs_map::Invalid BS num = -1, for name = basic_facial")) << log.text();
  // The two spaces before num_ext_bs belong to the expected text.
  EXPECT_TRUE(log.Has("Init: num_basic_facial_bs = 0, num_oral_cavity_bs = 2, num_tongue_bs = 0,  num_ext_bs = 3, "
                      "num_general_facial_bs = 5"))
      << log.text();
}

// All groups are 0 because the UV lookup is tested on its table alone.
BSMap WithUVMap(BSUVMap uv) {
  BSMap map(BS_MAP_FROM_DATA, 0, 0, 0, 0, {});
  map.m_bs_uv_map = std::move(uv);
  return map;
}

TEST(BSMap, UVFrameOfTheStrongestPositiveBlendshape) {
  const BSMap map = WithUVMap({{"eye", {{0, 5}, {1, 6}, {2, 7}}},
                               {"mouth", {{3, 9}, {40, 11}}},
                               {"brow", {{-1, 4}, {1, -3}}}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> weights;
    int eye, mouth, brow;
    const char* why;
  } cases[] = {
      {{0.1f, 0.7f, 0.3f, 0.2f}, 6, 9, 0, "strongest wins; a negative frame winning gives 0"},
      {{0, 0, 0, 0}, 0, 0, 0, "no positive weight"},
      {{-1, -2, 0.4f, -5}, 7, 0, 0, "negative weights never win"},
      {{nan, nan, 0.2f, nan}, 7, 0, 0, "NaN never wins"},
      {{0.5f}, 5, 0, 0, "indices past the weights are ignored"},
  };
  // In the first case "eye" compares 0.1, 0.7 and 0.3, so index 1 wins with frame 6. "mouth" has
  // only index 3 in range and gives 9. "brow" skips index -1, and index 1 wins with frame -3,
  // which is reported as 0.
  for (const Case& c : cases) {
    const UVFrameIDs ids = map.ToUVFrameID(c.weights);
    // A name with no winner still gets an entry, with frame 0, so the at() calls below find all
    // three.
    EXPECT_EQ(ids.size(), 3u) << c.why;
    EXPECT_EQ(ids.at("eye"), c.eye) << c.why;
    EXPECT_EQ(ids.at("mouth"), c.mouth) << c.why;
    EXPECT_EQ(ids.at("brow"), c.brow) << c.why;
  }
  // No weights at all give an empty result, unlike weights that are all 0, which give each name
  // frame 0.
  EXPECT_TRUE(map.ToUVFrameID({}).empty());
  EXPECT_TRUE(WithUVMap({}).ToUVFrameID({1, 2}).empty());
}

TEST(BSMap, UVFramesIntoAKeptMapDropNamesOfAnEarlierMap) {
  UVFrameIDs kept = {{"old_draw_call", 3}, {"eye", 9}};
  // The second call must also overwrite: weight 0 has no winner, so "eye" falls from 2 to 0
  // instead of keeping its last frame, and "mouth" goes because the new table lacks it.
  WithUVMap({{"eye", {{0, 2}}}, {"mouth", {{1, 4}}}}).ToUVFrameID({1, 1}, kept);
  EXPECT_EQ(kept, (UVFrameIDs{{"eye", 2}, {"mouth", 4}}));
  WithUVMap({{"eye", {{0, 2}}}}).ToUVFrameID({0, 1}, kept);
  EXPECT_EQ(kept, (UVFrameIDs{{"eye", 0}}));
}

TEST(BSMap, ParseReadsCountsSlotMovesAndUVTables) {
  const json bs_map = json::parse(R"({
      "basic_facial": 47, "oral_cavity": 11.9, "tongue": 10, "ext": 2,
      "sta_map_array": [1, 2, 1, 3, 46, 56],
      "bs_uv_map": [{"dc_name": "eye", "map": [{"bs_index": 0, "uv_frame_index": 1},
                                              {"bs_index": 0, "uv_frame_index": 2},
                                              {"bs_index": 5}]},
                    {"dc_name": "mouth", "map": null}],
      "uv_dc_name_array": ["eye", "mouth"],
      "other_array": [1, 2], "flag": true, "text": "x", "nested": {}})");
  // The count 11.9 is cut to 11, so the total is 47 + 11 + 10 + 2 = 70. Repeats are settled in
  // opposite ways: the slot moves keep 1 to 2 over 1 to 3, while the UV table keeps frame 2 over
  // frame 1. The pair without a frame is skipped, and "mouth" with a null map stays in the name
  // list but gets no table.
  const std::shared_ptr<BSMap> map = ParseBSMap(bs_map);
  EXPECT_EQ(map->m_from_type, BS_MAP_FROM_DATA);
  EXPECT_EQ(map->m_num_basic_facial_bs, 47);
  EXPECT_EQ(map->m_num_oral_cavity_bs, 11);
  EXPECT_EQ(map->m_num_tongue_bs, 10);
  EXPECT_EQ(map->m_num_ext_bs, 2);
  EXPECT_EQ(map->m_num_general_facial_bs, 70);
  EXPECT_EQ(map->m_sta_map, (std::unordered_map<int, int>{{1, 2}, {46, 56}})) << "a repeated source keeps the first";
  EXPECT_EQ(map->m_bs_uv_map, (BSUVMap{{"eye", {{0, 2}}}})) << "the last frame of a repeated index";
  EXPECT_EQ(map->m_uv_dc_name_array, (std::vector<std::string>{"eye", "mouth"}));

  const std::shared_ptr<BSMap> empty = ParseBSMap(json::object());
  EXPECT_EQ(empty->m_from_type, BS_MAP_FROM_DATA);
  EXPECT_EQ(empty->m_num_general_facial_bs, 0);
  // A map with no slots cuts the expression down to nothing.
  std::vector<float> expression = Ramp(52);
  empty->ToGeneralFacialExpression(expression, {1, 2, 3});
  EXPECT_TRUE(expression.empty());
}

TEST(BSMap, ParseLogsAndSkipsBadMembers) {
  struct Case {
    const char* text;
    const char* line;
    int basic;
  } cases[] = {
      {R"({"basic_facial": -1})", "ParseBSMap: bs_map::Invalid BS num = -1, for name = basic_facial", 0},
      {R"({"basic_facial": 5000000000})", "ParseBSMap: bs_map::Invalid BS num = 5000000000, for name = basic_facial",
       0},
      {R"({"basic_facial": 1e300, "tongue": 3})", "ParseBSMap: bs_map::Invalid BS num = 1e+300, for name = basic_facial",
       0},
      {R"({"mouth": 3, "basic_facial": 4})", "ParseBSMap: bs_map::Invalid BS name = mouth", 4},
      {R"({"mouth": -3})", "ParseBSMap: bs_map::Invalid BS num = -3, for name = mouth", 0},
      {R"({"sta_map_array": [46, 56, 7], "basic_facial": 46})", "ParseBSMap: bs_map::Invalid sta_map_array = { 46, 56, 7 }",
       46},
      {R"({"sta_map_array": [46, 99999]})", "ParseBSMap: bs_map::Invalid sta_map_array = { 46, 99999 }", 0},
      {R"({"sta_map_array": [-1, 3]})", "ParseBSMap: bs_map::Invalid sta_map_array = { -1, 3 }", 0},
  };
  // A bad count becomes 0, and an odd length or a slot out of range drops the whole move list:
  // [46, 56, 7] loses its good pair too, while basic_facial is still read. For "mouth": -3 the
  // number is reported, not the unknown name. The capture is made per case, so a line from an
  // earlier case cannot satisfy a later one.
  for (const Case& c : cases) {
    kelo::test::LogCapture log;
    const std::shared_ptr<BSMap> map = ParseBSMap(json::parse(c.text));
    EXPECT_TRUE(log.Has(c.line)) << c.text << "\n" << log.text();
    EXPECT_EQ(map->m_num_basic_facial_bs, c.basic) << c.text;
    EXPECT_TRUE(map->m_sta_map.empty()) << c.text;
  }
}

TEST(BSMap, ParseRaisesOnValuesOfTheWrongType) {
  // A value of the wrong type throws instead of being logged and skipped, so callers must expect
  // exceptions. A "map" that is null is accepted elsewhere, but an object or a string there
  // throws.
  for (const char* text : {R"({"sta_map_array": ["a", 2]})", R"({"uv_dc_name_array": ["eye", 3]})",
                           R"({"bs_uv_map": [{"dc_name": 3, "map": [{"bs_index": 0, "uv_frame_index": 1}]}]})",
                           R"({"bs_uv_map": [{"dc_name": "eye", "map": {"bs_index": 0}}]})",
                           R"({"bs_uv_map": [{"dc_name": "eye", "map": "x"}]})",
                           R"({"bs_uv_map": [{"dc_name": "eye", "map": [{"bs_index": "0", "uv_frame_index": 1}]}]})"})
    EXPECT_ANY_THROW(ParseBSMap(json::parse(text))) << text;
}

TEST(BSMap, UVTableElementsWithoutPairsChangeNothing) {
  // The later "eye" elements hold no full pair and leave {1, 4} alone; the element without a name
  // and the bare 7 are passed over. The second "mouth" has a full pair and replaces the first
  // table, so {2, 1} is gone instead of merged.
  const BSUVMap uv = ParseBSUVMap(json::parse(R"([
      {"dc_name": "eye", "map": [{"bs_index": 1, "uv_frame_index": 4}]},
      {"dc_name": "eye", "map": [{"bs_index": 2}]},
      {"dc_name": "eye", "map": null},
      {"map": [{"bs_index": 3, "uv_frame_index": 5}]},
      7,
      {"dc_name": "mouth", "map": [{"bs_index": 2, "uv_frame_index": 1}]},
      {"dc_name": "mouth", "map": [{"bs_index": 6, "uv_frame_index": 8}]}])"));
  EXPECT_EQ(uv, (BSUVMap{{"eye", {{1, 4}}}, {"mouth", {{6, 8}}}}));
}

}  // namespace
}  // namespace Controller
