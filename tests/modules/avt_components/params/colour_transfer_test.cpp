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

// A bundle's records go with its item; another item's and the library's searched ones stay.
TEST(ColourTransfer, AnItemsRecordsGoWithIt) {
  ColorManager& manager = ColorManager::Inst();
  const int item = 0, other = 0;
  const auto pair = [](uint32_t s) {
    Controller::HueSaturationRecord r;
    r.source = {s, s, s};
    r.target = {200, 10, 10};
    r.shift = {0.25f, 0.0f, 0.0f};
    return r;
  };
  manager.AppendHusSaturationRecords({pair(31)}, &item);
  manager.AppendHusSaturationRecords({pair(32)}, &other);
  ExpectNear(manager.GetHueSaturationParam({31.0f, 31.0f, 31.0f}, {200.0f, 10.0f, 10.0f}), {0.25f, 0.0f, 0.0f});
  const glm::vec3 searched = manager.GetHueSaturationParam({33.0f, 33.0f, 33.0f}, {200.0f, 10.0f, 10.0f});
  manager.ForgetRecordsOf(&item);
  for (const Controller::HueSaturationRecord& r : manager.Records()) EXPECT_NE(r.owner, &item);
  EXPECT_NE(manager.GetHueSaturationParam({31.0f, 31.0f, 31.0f}, {200.0f, 10.0f, 10.0f}).x, 0.25f);
  ExpectNear(manager.GetHueSaturationParam({32.0f, 32.0f, 32.0f}, {200.0f, 10.0f, 10.0f}), {0.25f, 0.0f, 0.0f});
  ExpectNear(manager.GetHueSaturationParam({33.0f, 33.0f, 33.0f}, {200.0f, 10.0f, 10.0f}), searched);
  manager.ForgetRecordsOf(&other);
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

namespace kelo::test {
namespace {

TEST(ColourTransfer, TheSearchNarrowsItsGridPassByPass) {
  const Controller::HueSaturationSearch search =
      ColorManager::SearchHueSaturation({180.0f, 120.0f, 90.0f}, {90.0f, 140.0f, 200.0f});
  const std::vector<std::array<int, 3>> steps = {{1, 20, 20}, {1, 10, 10}, {1, 5, 5},
                                                 {1, 3, 3},   {1, 2, 2},   {1, 1, 1}};
  ASSERT_EQ(search.passes.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(search.passes[i].steps, steps[i]) << i;
  EXPECT_EQ(search.passes[0].evaluations, 361 * 11 * 11);
  // The hue is fixed after the first pass; each later pass sees at most five values per axis.
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(search.passes[i].evaluations, 25) << i;
  EXPECT_LT(search.distance, 10.0f);

  ColorManager& manager = ColorManager::Inst();
  LogCapture log;
  const glm::vec3 shift = manager.GetHueSaturationParam({180.0f, 120.0f, 90.0f}, {90.0f, 140.0f, 200.0f});
  EXPECT_NEAR(shift.x * 360.0f, static_cast<float>(search.best[0]), 1e-3f);
  int64_t total = 0;
  for (const auto& pass : search.passes) total += pass.evaluations;
  EXPECT_TRUE(log.Has("iter: " + std::to_string(total) + ", search time: ")) << log.text();
}

TEST(ColourTransfer, ALoadedPairKeepsItsFirstRecord) {
  ColorManager& manager = ColorManager::Inst();
  const auto file = nlohmann::json::parse(
      R"({"hue_saturation_params": [{"src": [1, 2, 3], "tar": [200, 100, 50], "param": [-90, 20, 0]}, 7]})");
  const size_t records = manager.Records().size();
  manager.LoadHusSaturationParams(file);
  manager.LoadHusSaturationParams(file);
  ASSERT_EQ(manager.Records().size(), records + 4) << "a non-object entry adds a record of zeros";
  EXPECT_EQ(manager.Records()[records + 1].target, (std::array<uint32_t, 3>{0, 0, 0}));
  ExpectNear(manager.GetHueSaturationParam({1, 2, 3}, {200, 100, 50}), {-0.25f, 0.2f, 0.0f});
  manager.LoadHusSaturationParams(nlohmann::json::parse("[1, 2]"));
  EXPECT_EQ(manager.Records().size(), records + 4);
}

}  // namespace
}  // namespace kelo::test
