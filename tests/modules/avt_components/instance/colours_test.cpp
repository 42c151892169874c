// Colour conversions and the skin and lip palette look-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "modules/avt_components/instance/colours.h"

namespace Controller {
namespace {

// Compares channel by channel. A tolerance of 0 demands exact equality, which the rounded
// conversions to RGB can meet.
void ExpectNear(glm::vec3 got, glm::vec3 want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// One row of the conversion table; the function is held in the row, so one loop can run all the
// conversions.
struct Conversion {
  const char* name;
  std::function<glm::vec3(glm::vec3)> fn;
  glm::vec3 in, want;
  float tolerance;
};

TEST(Colours, ConversionsGiveTheirReferenceValues) {
  const float third = 1.0f / 3.0f;
  // RGB runs from 0 to 255, and HSV and HSL from 0 to 1 with the hue as a fraction of a turn.
  // RGB2HSV_PS scales all three to 100, so blue's hue of 2/3 becomes 66.7. In HSV2RGB, grey 0.5
  // gives 127.5 and rounds to 128. Hue -0.1 falls in sector -1 and gives black, while -1 is sector
  // -6, which wraps to 0 and gives red.
  const Conversion cases[] = {
      {"RGB2HSV red", RGB2HSV, {255, 0, 0}, {0, 1, 1}, 1e-6f},
      {"RGB2HSV green", RGB2HSV, {0, 255, 0}, {third, 1, 1}, 1e-6f},
      {"RGB2HSV magenta: red holds the maximum", RGB2HSV, {255, 0, 255}, {5.0f / 6.0f, 1, 1}, 1e-6f},
      {"RGB2HSV black", RGB2HSV, {0, 0, 0}, {0, 0, 0}, 0},
      {"RGB2HSV grey", RGB2HSV, {128, 128, 128}, {0, 0, 128.0f / 255.0f}, 1e-6f},
      {"RGB2HSV_PS red", RGB2HSV_PS, {255, 0, 0}, {0, 100, 100}, 1e-4f},
      {"RGB2HSV_PS black", RGB2HSV_PS, {0, 0, 0}, {0, 0, 0}, 0},
      {"RGB2HSV_PS blue", RGB2HSV_PS, {0, 0, 255}, {200.0f / 3.0f, 100, 100}, 1e-4f},
      {"HSV2RGB hue 0", HSV2RGB, {0, 1, 1}, {255, 0, 0}, 0},
      {"HSV2RGB a whole turn wraps", HSV2RGB, {1, 1, 1}, {255, 0, 0}, 0},
      {"HSV2RGB negative sector is black", HSV2RGB, {-0.1f, 1, 1}, {0, 0, 0}, 0},
      {"HSV2RGB minus one turn is sector 0", HSV2RGB, {-1, 1, 1}, {255, 0, 0}, 0},
      {"HSV2RGB grey rounds half up", HSV2RGB, {0.7f, 0, 0.5f}, {128, 128, 128}, 0},
      {"HSV2RGB NaN hue", HSV2RGB, {std::numeric_limits<float>::quiet_NaN(), 1, 1}, {0, 0, 0}, 0},
      {"RGB2HSL white", RGB2HSL, {255, 255, 255}, {0, 0, 1}, 1e-6f},
      {"RGB2HSL red", RGB2HSL, {255, 0, 0}, {0, 1, 0.5f}, 1e-6f},
      {"RGB2HSL dark red uses the lower branch", RGB2HSL, {102, 0, 0}, {0, 1, 0.2f}, 1e-5f},
      {"HSL2RGB red", HSL2RGB, {0, 1, 0.5f}, {255, 0, 0}, 0},
      {"HSL2RGB grey", HSL2RGB, {0.3f, 0, 0.5f}, {128, 128, 128}, 0},
      {"RGB2Lab black", RGB2Lab, {0, 0, 0}, {0, 0, 0}, 1e-6f},
      {"RGB2Lab white", RGB2Lab, {255, 255, 255}, {100, 0.005f, -0.010f}, 5e-4f},
      {"RGB2Lab red", RGB2Lab, {255, 0, 0}, {53.23f, 80.11f, 67.22f}, 0.01f},
  };
  for (const Conversion& c : cases) ExpectNear(c.fn(c.in), c.want, c.tolerance, c.name);
}

// Every whole-numbered colour comes back from HSV and from HSL exactly: the hue sectors, the
// tie rules and the rounding agree between the two directions.
TEST(Colours, WholeColoursSurviveTheRoundTrips) {
  // The steps 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255. That makes 18
  // * 16 * 6 = 1728 colours, among them greys and ties between channels.
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 17)
      for (int b = 0; b <= 255; b += 51) {
        const glm::vec3 rgb(r, g, b);
        const std::string what = std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
        ExpectNear(HSV2RGB(RGB2HSV(rgb)), rgb, 0, "hsv " + what);
        ExpectNear(HSL2RGB(RGB2HSL(rgb)), rgb, 0, "hsl " + what);
      }
}

TEST(Colours, HugeHuesStayDefined) {
  // A float this large has no fraction, so at full saturation and value each channel must be 0 or
  // 255. Which sector comes out is left open; an infinite hue must give black.
  const glm::vec3 c = HSV2RGB({1e30f, 1, 1});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(c[i] == 0.0f || c[i] == 255.0f) << c[i];
  ExpectNear(HSV2RGB({std::numeric_limits<float>::infinity(), 1, 1}), {0, 0, 0}, 0, "infinite hue");
}

TEST(Colours, GammaRaisesToTheExponentItself) {
  // The exponent is used as given, not as its inverse, and results are not clamped to 1.
  ExpectNear(ApplyGamma({4, 9, 16}, 0.5f), {2, 3, 4}, 1e-6f, "square root");
  ExpectNear(ApplyGamma({0.5f, 2, 3}, 2.0f), {0.25f, 4, 9}, 1e-6f, "square");
}

// An empty list leaves its key out altogether, so the look-ups meet a missing palette, not an
// empty one.
ColorMap Palettes(std::vector<Color> skin, std::vector<Color> lip = {}) {
  ColorMap map;
  if (!skin.empty()) map["skin_color"] = std::move(skin);
  if (!lip.empty()) map["lip_color"] = std::move(lip);
  return map;
}

TEST(Colours, IndexLookUpsClampAndKeepTheirOwnScale) {
  const std::vector<Color> list = {{10, 20, 30}, {40, 50, 60}, {255, 0, 51}};
  const ColorMap palettes = Palettes(list, list);
  // An index outside the list takes the nearest end: -3 the first entry, 8 the last. Skin colours
  // are divided by 255, so {255, 0, 51} becomes {1, 0, 0.2}, while lip colours come back as
  // stored.
  ExpectNear(GetSkinColorOfIndex(-3, palettes), glm::vec3(10, 20, 30) / 255.0f, 1e-6f, "skin below 0");
  ExpectNear(GetSkinColorOfIndex(8, palettes), glm::vec3(1, 0, 0.2f), 1e-6f, "skin past the end");
  ExpectNear(GetSkinColorOfIndex(1, palettes), glm::vec3(40, 50, 60) / 255.0f, 1e-6f, "skin inside");
  ExpectNear(GetLipColorByIndex(1, palettes), {40, 50, 60}, 0, "lip not divided");
  ExpectNear(GetLipColorByIndex(-1, palettes), {10, 20, 30}, 0, "lip below 0");
  ExpectNear(GetLipColorByIndex(3, palettes), {255, 0, 51}, 0, "lip past the end");
  // Without a list, or with an empty one, each answers white on its own scale.
  ColorMap empty;
  // Indexing alone inserts the key with an empty list, which is the second case the loop runs.
  empty["skin_color"];
  empty["lip_color"];
  for (const ColorMap& none : {ColorMap{}, empty}) {
    ExpectNear(GetSkinColorOfIndex(0, none), {1, 1, 1}, 0, "no skin list");
    ExpectNear(GetLipColorByIndex(0, none), {255, 255, 255}, 0, "no lip list");
    EXPECT_EQ(GetSkinColorIndexFromColor({1, 2, 3}, none), 0);
    EXPECT_EQ(GetLipColorIndexFromColor({1, 2, 3}, none), 0);
  }
}

TEST(Colours, SkinIndexFromColourFollowsValueAndSaturation) {
  const ColorMap palettes = Palettes({{255, 0, 0}, {128, 128, 128}, {0, 0, 0}});
  struct Case {
    glm::vec3 colour;
    int want;
    const char* why;
  } cases[] = {
      {{128, 128, 128}, 1, "nearest entry 1 wins outright"},
      {{255, 0, 0}, 0, "entry 0 is far under half of entry 1's distance"},
      {{10, 10, 10}, 2, "nearest entry 2"},
      // Nearest to entry 0, but not by half of entry 1's distance.
      {{200, 100, 100}, 1, "entry 0 too close to entry 1's distance"},
      // Hue plays no part: a green of red's value and saturation is red's.
      {{0, 255, 0}, 0, "hue ignored"},
  };
  // Entry 0 is red with saturation 1 and value 1, entry 1 grey with 0 and 0.5, entry 2 black with
  // 0 and 0. The colour {200, 100, 100} has saturation 0.5 and value 0.78, about as far from red
  // as from grey. Entry 0 wins only when its distance is under half of entry 1's, so the answer is
  // 1.
  for (const Case& c : cases) EXPECT_EQ(GetSkinColorIndexFromColor(c.colour, palettes), c.want) << c.why;

  // The weight scales an entry's distance.
  ColorMap weighted = Palettes({{255, 0, 0}, {128, 128, 128}, {0, 0, 0}});
  // The dark grey lies about 0.04 from black in value. Times 100 that is 3.9, more than the 0.46
  // to entry 1, which now wins.
  weighted["skin_color"][2].weight = 100.0f;
  EXPECT_EQ(GetSkinColorIndexFromColor({10, 10, 10}, weighted), 1);
}

TEST(Colours, SkinIndexFromColourOfDegeneratePalettes) {
  // With one entry there is no entry 1 to compare against, and the answer must still be 0. The
  // greys below also give 0, although the colour equals their entry 2, because their saturations
  // span no range.
  EXPECT_EQ(GetSkinColorIndexFromColor({200, 0, 0}, Palettes({{10, 10, 10}})), 0) << "one entry";
  // One saturation (all greys) or one value: no range to divide by.
  EXPECT_EQ(GetSkinColorIndexFromColor({200, 200, 200}, Palettes({{0, 0, 0}, {100, 100, 100}, {200, 200, 200}})), 0);
  // Both entries have value 200, so here it is the value that has no range.
  EXPECT_EQ(GetSkinColorIndexFromColor({0, 0, 200}, Palettes({{200, 0, 0}, {200, 100, 100}})), 0);
}

TEST(Colours, LipIndexFromColourIsTheFirstNearestEntry) {
  const ColorMap palettes = Palettes({}, {{200, 0, 0}, {0, 200, 0}, {0, 200, 0}, {0, 0, 200}});
  EXPECT_EQ(GetLipColorIndexFromColor({190, 20, 10}, palettes), 0);
  // On equal distances the earlier entry stays, so 1 is returned and never 2.
  EXPECT_EQ(GetLipColorIndexFromColor({10, 180, 30}, palettes), 1) << "the first of two equal entries";
  EXPECT_EQ(GetLipColorIndexFromColor({0, 0, 255}, palettes), 3);
  // A NaN distance compares as smaller than nothing, so no entry takes over and the index stays 0.
  EXPECT_EQ(GetLipColorIndexFromColor({std::nanf(""), 0, 0}, palettes), 0);
}

}  // namespace
}  // namespace Controller
