// The colour transfer look-ups: precomputed pairs by their truncated key, close colours without a
// search, a searched pair kept for the next call, and the shading form.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/params/color_manager.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Controller::ColorManager;

void ExpectNear(glm::vec3 got, glm::vec3 want, float eps = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], eps) << i;
}

TEST(ColourTransfer, PrecomputedPairsAreFoundByTheirTruncatedKey) {
  ColorManager& manager = ColorManager::Inst();
  manager.LoadHusSaturationParams(nlohmann::json::parse(
      R"({"hue_saturation_params": [{"src": [10, 20, 30], "tar": [40, 50, 60], "param": [36, -50, 10]}]})"));
  const size_t records = manager.Records().size();
  LogCapture log;
  ExpectNear(manager.GetHueSaturationParam({10.9f, 20.2f, 30.9f}, {40.0f, 50.5f, 60.0f}), {0.1f, -0.5f, 0.1f});
  EXPECT_NE(log.text().find("use precomputed params, source_color:(10,20,30), target_color:(40,50,60)"),
            std::string::npos);
  EXPECT_EQ(manager.Records().size(), records);
}

TEST(ColourTransfer, CloseColoursNeedNoShiftAndNoRecord) {
  ColorManager& manager = ColorManager::Inst();
  const size_t records = manager.Records().size();
  ExpectNear(manager.GetHueSaturationParam({90.0f, 80.0f, 70.0f}, {90.0f, 80.0f, 70.0f}), glm::vec3(0.0f));
  ExpectNear(manager.GetHueSaturationParam({90.0f, 80.0f, 70.0f}, {90.5f, 80.0f, 70.0f}), glm::vec3(0.0f));
  EXPECT_EQ(manager.Records().size(), records);
}

TEST(ColourTransfer, ASearchedPairIsKeptAndFoundNextTime) {
  ColorManager& manager = ColorManager::Inst();
  const size_t records = manager.Records().size();
  LogCapture log;
  // A grey twice as light: only the lightness matters, (0.784 - 0.392) / (1 - 0.392) = 0.645.
  const glm::vec3 shift = manager.GetHueSaturationParam({100.0f, 100.0f, 100.0f}, {200.0f, 200.0f, 200.0f});
  EXPECT_NEAR(shift.z, 0.645f, 0.011f);
  EXPECT_EQ(log.text().find("compute failed"), std::string::npos);
  EXPECT_NE(log.text().find("iter: "), std::string::npos);
  ASSERT_EQ(manager.Records().size(), records + 1);

  const glm::vec3 again = manager.GetHueSaturationParam({100.0f, 100.0f, 100.0f}, {200.0f, 200.0f, 200.0f});
  ExpectNear(again, shift);
  EXPECT_EQ(manager.Records().size(), records + 1);
  EXPECT_NE(log.text().find("use precomputed params, source_color:(100,100,100)"), std::string::npos);
}

TEST(ColourTransfer, ShadingTakesTheTargetHueAndARelativeLightness) {
  // Red over a quarter grey: lighter, (0.5 - 0.25) / 0.75.
  ExpectNear(ColorManager::GetHueSaturationShadingParam(glm::vec3(63.75f), {255.0f, 0.0f, 0.0f}),
             {0.0f, 1.0f, 1.0f / 3.0f}, 1e-3f);
  // Equal lightness gives 0; darker gives the ratio less one.
  EXPECT_NEAR(ColorManager::GetHueSaturationShadingParam(glm::vec3(127.5f), {255.0f, 0.0f, 0.0f}).z, 0.0f, 1e-3f);
  EXPECT_NEAR(ColorManager::GetHueSaturationShadingParam(glm::vec3(255.0f), {255.0f, 0.0f, 0.0f}).z, -0.5f, 1e-3f);
  EXPECT_EQ(ColorManager::GetHueSaturationShadingParam(glm::vec3(0.0f), glm::vec3(0.0f)).z, 0.0f);
}

}  // namespace
}  // namespace kelo::test
