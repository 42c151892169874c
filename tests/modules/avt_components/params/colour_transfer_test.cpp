// The colour transfer look-ups: precomputed pairs by their truncated key, close colours without a
// search, a searched pair kept for the next call, and the shading form.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/params/color_manager.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Controller::ColorManager;

// Compares channel by channel; the streamed index tells which one failed.
void ExpectNear(glm::vec3 got, glm::vec3 want, float eps = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], eps) << i;
}

// Fractions are cut from both colours before the look-up, so 10.9, 20.2, 30.9 finds the source 10,
// 20, 30 and 50.5 finds 50. The file holds degrees and percent, and the result is in fractions: 36
// / 360 = 0.1, -50 / 100 = -0.5.
TEST(ColourTransfer, PrecomputedPairsAreFoundByTheirTruncatedKey) {
  ColorManager& manager = ColorManager::Inst();
  manager.LoadHusSaturationParams(nlohmann::json::parse(
      R"({"hue_saturation_params": [{"src": [10, 20, 30], "tar": [40, 50, 60], "param": [36, -50, 10]}]})"));
  const size_t records = manager.Records().size();
  LogCapture log;
  ExpectNear(manager.GetHueSaturationParam({10.9f, 20.2f, 30.9f}, {40.0f, 50.5f, 60.0f}), {0.1f, -0.5f, 0.1f});
  EXPECT_NE(log.text().find("use precomputed params, source_color:(10,20,30), target_color:(40,50,60)"),
            std::string::npos);
  // An unchanged count shows that the pair was found and not searched for and stored.
  EXPECT_EQ(manager.Records().size(), records);
}

// A bundle's records are found only for the avatars its item configures, before the library's,
// and go with the item; another item's and the library's searched ones stay.
TEST(ColourTransfer, AnItemsRecordsAreFoundForItAloneAndGoWithIt) {
  ColorManager& manager = ColorManager::Inst();
  // Only the addresses matter: they stand for two items as owners of records, and the values are
  // never read.
  const int x = 0, y = 0;
  // The source is a grey with three equal channels and the target is fixed, so one number names
  // the pair and the hue tells whose record was returned.
  const auto record = [](uint32_t source, float hue) {
    Controller::HueSaturationRecord r;
    r.source = {source, source, source};
    r.target = {200, 10, 10};
    r.shift = {hue, 0.0f, 0.0f};
    return r;
  };
  // Pair 31 is both items'; pair 32 the library's, then x's too.
  manager.AppendHusSaturationRecords({record(31, 0.25f)}, &x);
  manager.AppendHusSaturationRecords({record(31, 0.5f)}, &y);
  manager.AppendHusSaturationRecords({record(32, 0.125f)});
  // Added after the library's record for the same pair, so finding 0.75 for x shows that ownership
  // outranks the order of adding.
  manager.AppendHusSaturationRecords({record(32, 0.75f)}, &x);
  const void* const xs[] = {&x};
  const void* const ys[] = {&y};
  // Lists y first, yet 0.25, x's hue, is expected: the order in which records were added decides,
  // not the order of the readers.
  const void* const both[] = {&y, &x};
  // The search gives whole degrees and the look-up a fraction of a turn, hence the division by
  // 360.
  const float searched = float(ColorManager::SearchHueSaturation(glm::vec3(31.0f), {200.0f, 10.0f, 10.0f}).best[0]) / 360.0f;
  struct Case {
    const char* what;
    std::span<const void* const> readers;
    float source;
    float hue;  // < 0: the search's
  };
  // The order matters: the third case makes the library search pair 31 and keep the result, so the
  // fourth also shows that items' records still win once the library has one of its own.
  const Case cases[] = {
      {"an item's own record", xs, 31, 0.25f},
      {"the other item's own record", ys, 31, 0.5f},
      {"no item's record for an avatar no bundle configures", {}, 31, -1.0f},
      {"the first of the asker's items' records", both, 31, 0.25f},
      {"the asker's record before the library's", xs, 32, 0.75f},
      {"the library's where the asker has none", ys, 32, 0.125f},
      {"the library's for an avatar no bundle configures", {}, 32, 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::vec3 got = manager.GetHueSaturationParam(glm::vec3(c.source), {200.0f, 10.0f, 10.0f}, c.readers);
    EXPECT_NEAR(got.x, c.hue < 0 ? searched : c.hue, 1e-6f);
  }
  manager.ForgetRecordsOf(&x);
  for (const Controller::HueSaturationRecord& r : manager.Records()) EXPECT_NE(r.owner, &x);
  EXPECT_NEAR(manager.GetHueSaturationParam(glm::vec3(31.0f), {200.0f, 10.0f, 10.0f}, xs).x, searched, 1e-6f)
      << "the library's search, once the item is gone";
  // Forgetting x leaves y's record for the same pair in place, and pair 32 falls back to the
  // library's 0.125 on the next line.
  EXPECT_NEAR(manager.GetHueSaturationParam(glm::vec3(31.0f), {200.0f, 10.0f, 10.0f}, ys).x, 0.5f, 1e-6f);
  EXPECT_NEAR(manager.GetHueSaturationParam(glm::vec3(32.0f), {200.0f, 10.0f, 10.0f}, xs).x, 0.125f, 1e-6f);
  // The manager is shared by the tests in this program, so a record left here would keep the
  // address of a local that no longer exists.
  manager.ForgetRecordsOf(&y);
}

TEST(ColourTransfer, CloseColoursNeedNoShiftAndNoRecord) {
  ColorManager& manager = ColorManager::Inst();
  const size_t records = manager.Records().size();
  ExpectNear(manager.GetHueSaturationParam({90.0f, 80.0f, 70.0f}, {90.0f, 80.0f, 70.0f}), glm::vec3(0.0f));
  // Half a unit in one channel still counts as the same colour, giving a zero shift and no new
  // record.
  ExpectNear(manager.GetHueSaturationParam({90.0f, 80.0f, 70.0f}, {90.5f, 80.0f, 70.0f}), glm::vec3(0.0f));
  EXPECT_EQ(manager.Records().size(), records);
}

TEST(ColourTransfer, ASearchedPairIsKeptAndFoundNextTime) {
  ColorManager& manager = ColorManager::Inst();
  // Counts are compared with a starting value because the shared manager may already hold records
  // from other tests.
  const size_t records = manager.Records().size();
  LogCapture log;
  // A grey twice as light: only the lightness matters, (0.784 - 0.392) / (1 - 0.392) = 0.645.
  const glm::vec3 shift = manager.GetHueSaturationParam({100.0f, 100.0f, 100.0f}, {200.0f, 200.0f, 200.0f});
  // The last pass moves lightness in steps of one percent, so the result can lie up to about 0.01
  // from the exact ratio.
  EXPECT_NEAR(shift.z, 0.645f, 0.011f);
  EXPECT_EQ(log.text().find("compute failed"), std::string::npos);
  EXPECT_NE(log.text().find("iter: "), std::string::npos);
  ASSERT_EQ(manager.Records().size(), records + 1);

  const glm::vec3 again = manager.GetHueSaturationParam({100.0f, 100.0f, 100.0f}, {200.0f, 200.0f, 200.0f});
  ExpectNear(again, shift);
  EXPECT_EQ(manager.Records().size(), records + 1);
  // This message belongs to the second call; the first one logged its iteration count instead.
  EXPECT_NE(log.text().find("use precomputed params, source_color:(100,100,100)"), std::string::npos);
}

TEST(ColourTransfer, ShadingTakesTheTargetHueAndARelativeLightness) {
  // Red over a quarter grey: lighter, (0.5 - 0.25) / 0.75.
  ExpectNear(ColorManager::GetHueSaturationShadingParam(glm::vec3(63.75f), {255.0f, 0.0f, 0.0f}),
             {0.0f, 1.0f, 1.0f / 3.0f}, 1e-3f);
  // Equal lightness gives 0; darker gives the ratio less one.
  EXPECT_NEAR(ColorManager::GetHueSaturationShadingParam(glm::vec3(127.5f), {255.0f, 0.0f, 0.0f}).z, 0.0f, 1e-3f);
  // Red has lightness 0.5 and white 1, so the ratio less one is 0.5 / 1 - 1 = -0.5.
  EXPECT_NEAR(ColorManager::GetHueSaturationShadingParam(glm::vec3(255.0f), {255.0f, 0.0f, 0.0f}).z, -0.5f, 1e-3f);
  // Black on black would make the ratio 0 / 0; the expected value is a plain 0, not NaN.
  EXPECT_EQ(ColorManager::GetHueSaturationShadingParam(glm::vec3(0.0f), glm::vec3(0.0f)).z, 0.0f);
}

}  // namespace
}  // namespace kelo::test

namespace kelo::test {
namespace {

TEST(ColourTransfer, TheSearchNarrowsItsGridPassByPass) {
  const Controller::HueSaturationSearch search =
      ColorManager::SearchHueSaturation({180.0f, 120.0f, 90.0f}, {90.0f, 140.0f, 200.0f});
  // Steps for hue, saturation and lightness. Hue is at its finest from the start, while the other
  // two go from 20 down to 1.
  const std::vector<std::array<int, 3>> steps = {{1, 20, 20}, {1, 10, 10}, {1, 5, 5},
                                                 {1, 3, 3},   {1, 2, 2},   {1, 1, 1}};
  ASSERT_EQ(search.passes.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(search.passes[i].steps, steps[i]) << i;
  // Hue takes 361 values one degree apart, and the other two axes 11 each, as -100 to 100 in steps
  // of 20 does: 43681 in all.
  EXPECT_EQ(search.passes[0].evaluations, 361 * 11 * 11);
  // The hue is fixed after the first pass; each later pass sees at most five values per axis.
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(search.passes[i].evaluations, 25) << i;
  EXPECT_LT(search.distance, 10.0f);

  ColorManager& manager = ColorManager::Inst();
  LogCapture log;
  // The pair must not have been recorded earlier, or the look-up would answer from the record and
  // log no iteration count.
  const glm::vec3 shift = manager.GetHueSaturationParam({180.0f, 120.0f, 90.0f}, {90.0f, 140.0f, 200.0f});
  EXPECT_NEAR(shift.x * 360.0f, static_cast<float>(search.best[0]), 1e-3f);
  int64_t total = 0;
  for (const auto& pass : search.passes) total += pass.evaluations;
  // The logged count is the sum over all passes, at most 43681 + 5 x 25 = 43806 here, so the
  // look-up did the same work as the direct search.
  EXPECT_TRUE(log.Has("iter: " + std::to_string(total) + ", search time: ")) << log.text();
}

TEST(ColourTransfer, ALoadedPairKeepsItsFirstRecord) {
  ColorManager& manager = ColorManager::Inst();
  const auto file = nlohmann::json::parse(
      R"({"hue_saturation_params": [{"src": [1, 2, 3], "tar": [200, 100, 50], "param": [-90, 20, 0]}, 7]})");
  const size_t records = manager.Records().size();
  manager.LoadHusSaturationParams(file);
  manager.LoadHusSaturationParams(file);
  // Two entries loaded twice: repeated pairs are not merged, and the bare 7 counts as an entry
  // too.
  ASSERT_EQ(manager.Records().size(), records + 4) << "a non-object entry adds a record of zeros";
  // The entry after the first new one is what the 7 turned into.
  EXPECT_EQ(manager.Records()[records + 1].target, (std::array<uint32_t, 3>{0, 0, 0}));
  // In fractions, -90 / 360 = -0.25 and 20 / 100 = 0.2; a negative hue is kept as it is, not
  // wrapped into 0 to 1.
  ExpectNear(manager.GetHueSaturationParam({1, 2, 3}, {200, 100, 50}), {-0.25f, 0.2f, 0.0f});
  // A top-level array has no hue_saturation_params member, so the load adds nothing and does not
  // throw.
  manager.LoadHusSaturationParams(nlohmann::json::parse("[1, 2]"));
  EXPECT_EQ(manager.Records().size(), records + 4);
}

}  // namespace
}  // namespace kelo::test
