// An avatar host that links only libkelo.so feeds the library its bad avatar packages, one fault
// each (tests/fixtures/avatar_host/bad_avatar_packages.h): each is refused, or its faulty part left
// out, with one line naming the file and the fault, and the next frame of the good figure bound
// before is what it was. A controller missing a mesh shader names the shader's file.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/kelo.h"
#include "fixtures/avatar_host/bad_avatar_packages.h"
#include "support/suite_gl_context.h"
#include "support/zip_writer.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 96, kH = 96;

}  // namespace

void PrintTo(const BadPackage& bad, std::ostream* os) { *os << bad.name; }

namespace {

PackageFiles FolderFiles(const fs::path& root) {
  PackageFiles files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), root).generic_string()] = bytes.str();
  }
  return files;
}

PackageFiles Controller() { return FolderFiles(fs::path(KELO_FIXTURES_DIR) / "avatar_host" / "controller"); }

int Create(const PackageFiles& files) {
  ZipWriter zip;
  for (const auto& [name, bytes] : files) zip.Add(name, bytes);
  const std::vector<unsigned char> package = zip.Finish();
  return vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class BadAvatarPackage : public SuiteGLContext<::testing::TestWithParam<BadPackage>> {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedItemBudget untimed_{kRoomyBudget};
  void SetUp() override { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void TearDown() override {
    vkDestroyAllItems();  // the controller item takes the controller with it
    vkDestroyLibData();
  }

  // The good figure with its palette, clip and light on one instance in front of the camera.
  void MakeFigure() {
    controller_ = Create(Controller());
    ASSERT_GE(controller_, 1);
    const int scene = vkCreateScene();
    ASSERT_EQ(vkSetCurrentScene(scene), 1);
    scene_ = scene;
    instance_ = vkCreateInstance(scene);
    ASSERT_GT(instance_, 0);
    const int bundles[] = {Create(BoxFigure()), Create(FigurePalette()), Create(FigureClip()), Create(FigureLight())};
    for (int bundle : bundles) ASSERT_GE(bundle, 1);
    ASSERT_EQ(vkBindItemsToInstance(instance_, bundles, 4), 4);
    ASSERT_EQ(vkSetViewMatrix(scene, 0, 0, 60, 0, 0, 0, 0, 1, 0), 1);
    ASSERT_EQ(vkSetProjectionMatrixFov(scene, 30.0f), 1);
  }

  std::vector<uint8_t> Frame() {
    std::vector<uint8_t> in(static_cast<size_t>(kW) * kH * 4, 90), out(in.size());
    EXPECT_GT(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                               ++frame_, &controller_, 1, 0x1F0, nullptr),
              0);
    EXPECT_EQ(vkCheckGLError(), 0);
    return out;
  }

  int controller_ = 0, scene_ = 0, instance_ = 0, frame_ = 0;
};

TEST_P(BadAvatarPackage, IsRefusedWithOneLineAndTheFigureDrawsOnUnchanged) {
  const BadPackage& bad = GetParam();
  if (bad.kind == BundleKind::kController) {
    // A controller that cannot be made leaves none behind; a good one made next draws as ever.
    testing::internal::CaptureStdout();
    const int refused = Create(bad.files);
    std::fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(log, bad.line), 1u) << log;
    vkDestroyItem(refused);
    MakeFigure();
    Frame();
    const std::vector<uint8_t> first = Frame();
    EXPECT_EQ(Frame(), first);
    return;
  }

  MakeFigure();
  Frame();
  const std::vector<uint8_t> before = Frame();
  ASSERT_EQ(Frame(), before);
  // The figure shows: the box's colour at the centre of the frame.
  const uint8_t* centre = &before[(static_cast<size_t>(kH / 2) * kW + kW / 2) * 4];
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], kFigureColour[static_cast<size_t>(k)], 2) << k;

  testing::internal::CaptureStdout();
  const int item = Create(bad.files);
  int bound = 0;
  if (item > 0) bound = vkBindItemsToInstance(instance_, &item, 1);
  std::fflush(stdout);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Count(log, bad.line), 1u) << log;

  switch (bad.outcome) {
    case Outcome::kRefusedAtCreation:
      EXPECT_EQ(item, 0);
      break;
    case Outcome::kRefusedAtBinding:
      EXPECT_GE(item, 1);
      EXPECT_EQ(bound, 0);
      break;
    case Outcome::kFileLeftOut:
    case Outcome::kPartLeftOut:
      EXPECT_GE(item, 1);
      EXPECT_EQ(bound, 1);
      Frame();
      break;
  }
  if (item > 0) vkDestroyItem(item);
  EXPECT_EQ(Frame(), before);
}

// A controller package without one of its eight mesh shaders is still made; the one line that
// reports the missing shader names its file, and the next controller made is whole again.
class ControllerShaders : public SuiteGLContext<::testing::Test> {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedItemBudget untimed_{kRoomyBudget};
  void SetUp() override { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void TearDown() override {
    vkDestroyAllItems();
    vkDestroyLibData();
  }
};

TEST_F(ControllerShaders, AMissingShaderIsNamedByItsFile) {
  const char* const kNameError = "ERROR: shader must have #define SHADER_NAME!";
  for (const char* shader : {"vert_default", "frag_default", "frag_eye", "frag_head", "frag_body", "frag_hair",
                             "frag_facepup", "frag_cartoon"}) {
    SCOPED_TRACE(shader);
    const std::string file = std::string("complete_shader/") + shader + ".glsl";
    PackageFiles files = Controller();
    ASSERT_EQ(files.erase(file), 1u);
    testing::internal::CaptureStdout();
    const int controller = Create(files);
    std::fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_GE(controller, 1);
    EXPECT_EQ(Count(log, std::string(kNameError) + " shader id : " + file + "  \n source: \n"), 1u) << log;
    EXPECT_EQ(Count(log, kNameError), 1u) << log;
    vkDestroyAllItems();
  }
  testing::internal::CaptureStdout();
  EXPECT_GE(Create(Controller()), 1);
  std::fflush(stdout);
  EXPECT_EQ(Count(testing::internal::GetCapturedStdout(), kNameError), 0u);
}

INSTANTIATE_TEST_SUITE_P(Variants, BadAvatarPackage, ::testing::ValuesIn(BadAvatarPackages(Controller())),
                         [](const ::testing::TestParamInfo<BadPackage>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace kelo::test
