/*
 * Checks that a scenario written in source pixels is moved into the pixels of a fitted picture,
 * and that input which cannot be fitted is refused with a message. The fixture writes one scenario
 * into a temporary directory; MapScenario turns it into new JSON text and lists of points, and the
 * expected numbers follow from the band's corner and scale. Picture sizes in text form are tested
 * on their own. The last test runs the packing program from key making through sealing, opens the
 * package in this process and compares its bytes with the text MapScenario gives.
 */
#include "scenario_fit.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/bundle_helper.h"
#include "common/package_test_support.h"
#include "core/api/kelo_package_api.h"

namespace {

using kelo::test::Bytes;
using kelo::test::Quote;
using nlohmann::json;

// A face in the pixels of a 400 x 300 source, of which the picture shows the band 200 x 100 at
// (100, 50): fitted to 400 x 200 every source pixel becomes two.
const char kScenario[] = R"({
  "about": "a test face", "band": [100, 50, 200, 100],
  "frames": [{"faces": [{"rect": [150, 60, 250, 140], "landmarks": [150, 100, 250, 140],
                         "dense_landmarks": [200, 75], "landmarks_extra": [110, 55, 290, 145]}],
              "skin_matrix": [0.01, 0.002, -1.2, -0.003, 0.02, -0.9],
              "delspot": [{"matrix": [0.5, 0, -50, 0, 0.5, -25]}]}]
})";

// gtest builds a new fixture object for each test, so each body starts with face.json freshly
// written.
class ScenarioFitTest : public testing::Test {
 protected:
  void SetUp() override { Write("face.json", kScenario); }
  // Hands back the path it wrote, so a table of cases can create its input files while it is being
  // initialised.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    kelo::test::WriteBytes(path, Bytes(text.begin(), text.end()));
    return path;
  }
  // Only joins names and creates nothing: "none.json" stays absent, and an empty name gives the
  // directory itself.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  kelo::test::TempDir dir_;
};

// A matrix of six numbers applied to a point: what the mask samples there.
std::pair<double, double> Apply(const json& m, double x, double y) {
  // The six numbers are two rows of three, so the shifts are elements 2 and 5.
  return {m[0].get<double>() * x + m[1].get<double>() * y + m[2].get<double>(),
          m[3].get<double>() * x + m[4].get<double>() * y + m[5].get<double>()};
}

TEST_F(ScenarioFitTest, PointsAndMatricesMoveFromTheBandIntoThePicture) {
  std::string fitted, error;
  ScenarioPoints points;
  ASSERT_TRUE(MapScenario(Path("face.json"), 400, 200, fitted, points, error)) << error;
  const json doc = json::parse(fitted);
  // The points are in picture pixels by now, so a band kept in the text would move them again at
  // the next fit.
  EXPECT_FALSE(doc.contains("band"));
  EXPECT_FALSE(doc.contains("about"));
  const json& face = doc["frames"][0]["faces"][0];
  // x becomes (x - 100) * 2 and y becomes (y - 50) * 2, so (150, 60) goes to (100, 20) and (250,
  // 140) to (300, 180).
  EXPECT_EQ(face["rect"], json({100, 20, 300, 180}));
  EXPECT_EQ(points.landmarks, std::vector<float>({100, 100, 300, 180}));
  EXPECT_EQ(points.dense, std::vector<float>({200, 50}));
  EXPECT_EQ(points.extra, std::vector<float>({20, 10, 380, 190}));
  // A matrix samples the same place of the mask from a picture pixel as from its source pixel.
  const json source = json::parse(kScenario)["frames"][0];
  const json& frame = doc["frames"][0];
  for (const auto& [m, original] : {std::pair{frame["skin_matrix"], source["skin_matrix"]},
                                    std::pair{frame["delspot"][0]["matrix"], source["delspot"][0]["matrix"]}})
    for (const auto& [x, y] : {std::pair{150.0, 100.0}, std::pair{260.0, 55.0}}) {
      // For skin_matrix at source (150, 100) the first row gives 1.5 + 0.2 - 1.2 = 0.5. The
      // picture pixel is (100, 100), where a fitted row of 0.005, 0.001, -0.1 gives 0.5 too.
      const auto [fx, fy] = Apply(m, (x - 100) * 2, (y - 50) * 2);
      const auto [sx, sy] = Apply(original, x, y);
      EXPECT_NEAR(fx, sx, 1e-4);
      EXPECT_NEAR(fy, sy, 1e-4);
    }
}

TEST_F(ScenarioFitTest, ABandGivenReplacesTheFixturesAndBadOnesAreRefused) {
  std::string fitted, error;
  ScenarioPoints points;
  // The band in the last argument wins over the one in the file. It has scale 1 and no shift, so
  // the points keep their source values.
  ASSERT_TRUE(MapScenario(Path("face.json"), 400, 300, fitted, points, error, {0, 0, 400, 300})) << error;
  EXPECT_EQ(points.landmarks, std::vector<float>({150, 100, 250, 140}));

  const struct {
    const char* what;
    std::string path;
    const char* message;
  } cases[] = {
      {"no file", Path("none.json"), ": No such file or directory"},
      {"a folder", Path(""), ": Is a directory"},
      {"not JSON", Write("text.json", "{\"frames\": ["), "scenario"},
      {"a band of no width", Write("flat.json", R"({"band": [0, 0, 0, 10], "frames": []})"),
       "\"band\" must be [x, y, width, height]"},
      {"a band of three numbers", Write("three.json", R"({"band": [0, 0, 10], "frames": []})"),
       "\"band\" must be [x, y, width, height]"},
      {"no frames", Write("empty.json", R"({"band": [0, 0, 10, 10]})"), "scenario"},
  };
  for (const auto& c : cases) {
    // Emptied before each call, so a message left by the case before cannot satisfy the search
    // below.
    error.clear();
    EXPECT_FALSE(MapScenario(c.path, 100, 100, fitted, points, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(PictureSize, WholeNumbersOfPixelsOnly) {
  const struct {
    const char* text;
    int width, height;
  } taken[] = {{"1280x720", 1280, 720}, {"1x1", 1, 1}, {"16384x16384", 16384, 16384}};
  for (const auto& c : taken) {
    // No accepted text gives -1, so a success that leaves an output unset fails the comparison.
    int width = -1, height = -1;
    EXPECT_TRUE(ParsePictureSize(c.text, width, height)) << c.text;
    EXPECT_EQ(std::pair(width, height), std::pair(c.width, c.height)) << c.text;
  }
  // Each side runs from 1 to 16384 and the separator is a small x, with no sign, space or third
  // number. The row of nines does not fit in 64 bits, so overflow has to be refused, not wrapped
  // into the range.
  for (const char* text : {"0x720", "1280x0", "16385x10", "1280", "1280x", "x720", "1280x720x3", " 1280x720",
                           "+1280x720", "1280x-720", "1280.5x720", "1280X720", "99999999999999999999x1", ""}) {
    int width = -1, height = -1;
    EXPECT_FALSE(ParsePictureSize(text, width, height)) << text;
  }
}

// kelo-pack seals the scenario fitted as MapScenario fits it, and refuses a size or input it
// cannot fit.
TEST_F(ScenarioFitTest, KeloPackSealsTheFittedScenario) {
  const std::string tool = Quote(KELO_PACK_EXE);
  const auto at = [&](const char* name) { return Quote(Path(name)); };
  // The keys come first: sealing needs box.key and root.sk, opening needs box.key and root.pk.
  ASSERT_EQ(kelo::test::Run(tool + " keygen secret " + at("box.key")), 0);
  ASSERT_EQ(kelo::test::Run(tool + " keygen sign " + at("root")), 0);
  const std::string seal = tool + " seal " + at("face.json") + " " + at("face.pkg") + " --box-key " + at("box.key") +
                           " --sign-key " + at("root.sk");
  ASSERT_EQ(kelo::test::Run(seal + " --fit 400x200"), 0);

  const Bytes box = kelo::test::ReadBytes(Path("box.key")), root = kelo::test::ReadBytes(Path("root.pk"));
  // The opening call takes no keys, so they are set beforehand and cleared right after it. Success
  // is 1 here but 0 for the opening call.
  ASSERT_EQ(vkSetPackageKeys(box.data(), int(box.size()), root.data(), int(root.size()), nullptr, 0), 1);
  const Bytes sealed = kelo::test::ReadBytes(Path("face.pkg"));
  Bytes opened;
  ASSERT_EQ(CVeraRUD::BundleHelper::DecryptObfuscatedPackageAndVerify(sealed.data(), int(sealed.size()), opened), 0);
  vkSetPackageKeys(nullptr, 0, nullptr, 0, nullptr, 0);
  // Cut down to the content first, as any byte after it would make the comparison fail.
  opened.resize(CVeraRUD::BundleHelper::ContentSize(opened));
  std::string fitted, error;
  ScenarioPoints points;
  ASSERT_TRUE(MapScenario(Path("face.json"), 400, 200, fitted, points, error)) << error;
  EXPECT_EQ(std::string(opened.begin(), opened.end()), fitted);

  std::filesystem::create_directories(Path("folder"));
  const std::string folder = tool + " seal " + at("folder") + " " + at("folder.pkg") + " --box-key " + at("box.key") +
                             " --sign-key " + at("root.sk");
  // The '' passes an empty value, while the bare --fit stands last and has no value at all. The
  // folder was created above, so its case is not merely a missing path.
  for (const std::string& refused :
       {seal + " --fit 400", seal + " --fit 0x200", seal + " --fit ''", seal + " --fit", folder + " --fit 400x200"})
    EXPECT_NE(kelo::test::Run(refused + " 2>/dev/null"), 0) << refused;
}

}  // namespace
