// The head description read from "info.json" and "facepup.json", and recolour targets.
#include <gtest/gtest.h>

#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/server_info.h"
#include "tests/core/log_capture.h"

namespace Controller {
namespace {

using nlohmann::json;

// Without a second argument the facepup value is JSON null. An exception passes straight through
// and the record is lost with it, so tests that inspect a partly filled record call the
// initialiser themselves.
std::shared_ptr<AVTServerInfo> Read(const char* info, const json& facepup = nullptr) {
  auto record = std::make_shared<AVTServerInfo>();
  InitAVTServerInfo(record, json::parse(info), facepup);
  return record;
}

TEST(ServerInfo, AbsentKeysKeepTheirDefaults) {
  const auto r = Read(R"({"gender_given": 2})");
  EXPECT_EQ(r->gender_given, 2);
  for (int v : {r->hair_label, r->beard_label, r->has_glasses, r->shape_glasses, r->rim_glasses, r->glass_label,
                r->has_double_eyelid, r->texture_height, r->texture_width, r->non_editable_facepup_bs_cnt})
    EXPECT_EQ(v, 0);
  for (glm::vec3 c : {r->dst_transfer_color, r->mouth_color, r->hair_color}) EXPECT_EQ(c, glm::vec3(255.0f));
  EXPECT_EQ(r->brow_area, glm::vec4(256.0f));
  EXPECT_EQ(r->eye_uv_scale, 1.0f);
  // The default scale is 1, which a file could also give, so this flag is what tells an absent key
  // from a stated one.
  EXPECT_FALSE(r->has_eye_uv_scale);
  EXPECT_TRUE(r->expr_bs_group.empty() && r->face_pup.empty() && r->face_pup_runtime.empty() &&
              r->eye_transform.empty() && r->bs_range.empty() && r->delta_bs.empty() && r->facepup_keys.empty());
}

TEST(ServerInfo, FullDescription) {
  // The input mixes good values with odd ones: arrays longer than their vectors, a fraction for an
  // integer field, and a bare number among the runtime groups. None of them raises. Each
  // eye_transform entry flattens to eight floats, left x, y, z and scale and then the same for the
  // right, so two entries give sixteen.
  const auto r = Read(R"({
      "gender_given": 1, "hair_label": 3, "has_glasses": 1, "texture_width": 1024, "texture_height": 512.7,
      "hair_color": [10, 20, 30, 40], "brow_area": [1, 2, 3, 4, 5], "eye_uv_scale": 0.5,
      "non_editable_facepup_bs_cnt": 4, "expr_bs_group": [46, 11], "face_pup": [0.25, 0.5],
      "face_pup_runtime": [{"expr_idx": 3, "face_pup_idx": [0, 1]},
                           {"face_pup_idx": [7]},
                           {"expr_idx": 3, "face_pup_idx": [2]},
                           {"expr_idx": 9},
                           5],
      "eye_transform": [{"left": {"translate": [1, 2, 3]}, "right": {"scale": 2}},
                        {"left": {"translate": [4, 5, 6], "scale": 0.5}}],
      "facepup_preset": {"bs_range": [48, 60], "delta_bs": ["a", "b"]}})");
  EXPECT_EQ(r->gender_given, 1);
  EXPECT_EQ(r->hair_label, 3);
  EXPECT_EQ(r->texture_width, 1024);
  // The fraction is cut off, not rounded: 512.7 becomes 512.
  EXPECT_EQ(r->texture_height, 512);
  // The fourth element of the colour is ignored, as is the fifth of the brow area.
  EXPECT_EQ(r->hair_color, glm::vec3(10, 20, 30));
  EXPECT_EQ(r->brow_area, glm::vec4(1, 2, 3, 4));
  EXPECT_EQ(r->eye_uv_scale, 0.5f);
  EXPECT_TRUE(r->has_eye_uv_scale);
  EXPECT_EQ(r->non_editable_facepup_bs_cnt, 4);
  EXPECT_EQ(r->expr_bs_group, (std::vector<int>{46, 11}));
  EXPECT_EQ(r->face_pup, (std::vector<float>{0.25f, 0.5f}));
  // No "expr_idx" files under -1; a repeated index keeps the later list; an entry without its
  // list says nothing.
  EXPECT_EQ(r->face_pup_runtime, (std::map<int, std::vector<int>>{{-1, {7}}, {3, {2}}}));
  // A missing side reads as no offset and unit scale.
  EXPECT_EQ(r->eye_transform, (std::vector<float>{1, 2, 3, 1, 0, 0, 0, 2, 4, 5, 6, 0.5f, 0, 0, 0, 1}));
  EXPECT_EQ(r->bs_range, (std::vector<int>{48, 60}));
  EXPECT_EQ(r->delta_bs, (std::vector<std::string>{"a", "b"}));
}

// The JSON library keeps object keys sorted, so "a" is visited before "b" although it is written
// second. Both file under index 1 and the later visit wins, which leaves [2]; text order would
// have left [1].
TEST(ServerInfo, RuntimeGroupsAsAnObjectAreVisitedInKeyOrder) {
  const auto r = Read(R"({"face_pup_runtime": {"b": {"expr_idx": 1, "face_pup_idx": [2]},
                                               "a": {"expr_idx": 1, "face_pup_idx": [1]}}})");
  EXPECT_EQ(r->face_pup_runtime, (std::map<int, std::vector<int>>{{1, {2}}}));
}

TEST(ServerInfo, FacepupNamesFromAnObjectOrAnArray) {
  EXPECT_TRUE(Read("{}")->facepup_keys.empty());
  // Array elements are named by their position, so 48 is filed under "0" and 49 under "1".
  EXPECT_EQ(Read("{}", json::parse(R"([48, 49])"))->facepup_keys, (std::map<std::string, int>{{"0", 48}, {"1", 49}}));
  EXPECT_EQ(Read("{}", json::parse(R"({"nose_up": 50, "chin": 61.5})"))->facepup_keys,
            (std::map<std::string, int>{{"chin", 61}, {"nose_up", 50}}));
}

TEST(ServerInfo, NothingIsWrittenWithoutARecordOrAnInfo) {
  // A null record must be accepted quietly; an exception here would fail the test.
  InitAVTServerInfo(nullptr, json::parse(R"({"gender_given": 2})"), nullptr);
  auto record = std::make_shared<AVTServerInfo>();
  record->gender_given = 7;
  // A null info stops the whole read, so even the valid facepup array leaves no keys and the 7 set
  // beforehand stays.
  InitAVTServerInfo(record, nullptr, json::parse("[48]"));
  EXPECT_EQ(record->gender_given, 7);
  EXPECT_TRUE(record->facepup_keys.empty());
}

// Arrays that are too short raise out_of_range, and values of the wrong type raise type_error.
// Each text also carries a good gender_given, which must survive the exception.
TEST(ServerInfo, BadValuesRaiseAndKeepWhatWasRead) {
  struct Case {
    const char* text;
    bool range_error;
  } cases[] = {
      {R"({"gender_given": 2, "hair_color": [1, 2]})", true},
      {R"({"gender_given": 2, "brow_area": [1, 2, 3]})", true},
      {R"({"gender_given": 2, "eye_transform": [{"left": {"translate": [1]}}]})", true},
      {R"({"gender_given": 2, "hair_label": "x"})", false},
      {R"({"gender_given": 2, "mouth_color": 5})", false},
      {R"({"gender_given": 2, "facepup_preset": {"delta_bs": [1]}})", false},
  };
  for (const Case& c : cases) {
    auto record = std::make_shared<AVTServerInfo>();
    try {
      InitAVTServerInfo(record, json::parse(c.text), nullptr);
      // Reached only when nothing was thrown, so a bad value that is accepted counts as a failure.
      ADD_FAILURE() << c.text << " was read";
    } catch (const json::out_of_range&) {
      EXPECT_TRUE(c.range_error) << c.text;
    } catch (const json::type_error&) {
      EXPECT_FALSE(c.range_error) << c.text;
    }
    EXPECT_EQ(record->gender_given, 2) << c.text;
  }
  // 1e20 does not fit an int. The kind of exception is left open here.
  EXPECT_ANY_THROW(Read(R"({"texture_width": 1e20})"));
}

// The mode tells where the colour comes from: 0 the original texture, 1 the average colour, 2 the
// colour given. In these cases a colour counts as a marker only when all three components are
// negative, so (-1, 128, 255) is still an ordinary colour.
TEST(ColorChangeItem, NegativeColoursAreMarkers) {
  struct Case {
    glm::vec3 colour;
    int mode;
    const char* line;
  } cases[] = {
      {{-255, -255, -255}, 0, "SetRGB(skin_color): use origin texture"},
      {{-254, -254, -254}, 1, "SetRGB(skin_color): use avg color"},
      {{-1, -1, -1}, 1, "SetRGB(skin_color): use avg color"},
      {{-300, -300, -1}, 1, "SetRGB(skin_color): use avg color"},
      {{0, 0, 0}, 2, "SetRGB(skin_color): color = [0,0,0], color_hsv = [0,0,0]"},
      {{-1, 128, 255}, 2, "SetRGB(skin_color): color = [-1,128,255]"},
  };
  for (const Case& c : cases) {
    // A new capture and a new item for each case keep an earlier case's log line or colour from
    // satisfying the checks.
    kelo::test::LogCapture log;
    ColorChangeItem item;
    item.name = "skin_color";
    item.SetRGB(c.colour);
    EXPECT_EQ(item.mode, c.mode);
    EXPECT_TRUE(log.Has(c.line)) << log.text();
    EXPECT_EQ(item.intensity, 1.0f) << "callers set the intensity";
    // A marker leaves the colours of a fresh item at their initial 1.
    if (c.mode != 2) {
      EXPECT_EQ(item.rgb, glm::vec3(1.0f));
      EXPECT_EQ(item.hsv, glm::vec3(1.0f));
    }
  }
  ColorChangeItem item;
  item.SetRGB({-1, 128, 255});
  // Components are divided by 255 and not clamped, so -1 stays slightly negative.
  EXPECT_FLOAT_EQ(item.rgb.r, -1.0f / 255.0f);
  EXPECT_FLOAT_EQ(item.rgb.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(item.rgb.b, 1.0f);
  EXPECT_EQ(item.hsv, RGB2HSV({-1, 128, 255})) << "from the unscaled colour";
  // The markers keep the last ordinary colour.
  item.SetRGB({-255, -255, -255});
  EXPECT_EQ(item.mode, 0);
  EXPECT_FLOAT_EQ(item.rgb.g, 128.0f / 255.0f);
  // The second marker kind follows the first on the same item, and the HSV value still comes from
  // the last ordinary colour, (-1, 128, 255).
  item.SetRGB({-3, -3, -3});
  EXPECT_EQ(item.mode, 1);
  EXPECT_EQ(item.hsv, RGB2HSV({-1, 128, 255}));
}

}  // namespace
}  // namespace Controller
