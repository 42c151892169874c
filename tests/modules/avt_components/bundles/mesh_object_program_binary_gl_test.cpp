// Program binaries of avatar draws, switched on through the host's exports: the files one process
// writes are loaded by the next, which then builds nothing from source and draws the same pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/gl/gl_program_new.h"
#include "tests/modules/avt_components/bundles/avatar_draw_fixture.h"
#include "tests/modules/avt_components/controller/controller_gl_fixture.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

// The directory the second process reads, handed over by the first.
constexpr char kDirectoryVariable[] = "KELO_TEST_PROGRAM_BINARY_DIRECTORY";
constexpr int kSize = 16;

class ProgramBinaries : public ControllerGLTest {
 protected:
  // Draws one lit frame of the floor and the box with the controller's program cache, binaries
  // on in `directory`; the colour of a floor pixel.
  static Rgba DrawWithBinariesIn(const std::string& directory, AvatarDrawScene& scene) {
    EXPECT_EQ(vkEnableBinaryShaderProgram(1), 1);
    EXPECT_EQ(vkSetBinaryShaderProgramDirectory(directory.c_str()), 1);
    scene.globals = Manager().m_global_params;  // the controller's sources and program cache
    scene.Init();
    DrawTarget target(kSize);
    scene.Frame(target);
    EXPECT_EQ(GLErrorNow(), 0u);
    return ReadPixel(2, 7);
  }
  static PackageEntries Package() {
    return FloorAndBoxPackage({{"tex_base_color", "floor.png"}}, {{"tex_base_color", "floor.png"}},
                              {{"floor.png", SolidImage(4, 4, 0xff78a0c8)}});
  }
};

TEST_F(ProgramBinaries, ASecondProcessLoadsTheBinariesTheFirstWrote) {
  const fs::path directory = fs::temp_directory_path() / ("kelo_program_binaries_" + std::to_string(getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  {
    AvatarDrawScene scene(Package());
    EXPECT_EQ(DrawWithBinariesIn(directory.string() + "/", scene), (Rgba{200, 160, 120, 255}));
    for (const auto& [name, program] : Manager().m_global_params->tech_map) EXPECT_FALSE(program->fromBinary) << name;
  }
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(directory)) files += entry.path().extension() == ".bin";
  EXPECT_EQ(files, 1u);  // the floor and the box share their opaque variant

  const std::string command = std::string(kDirectoryVariable) + "=" + directory.string() + "/ " +
                              fs::read_symlink("/proc/self/exe").string() +
                              " --gtest_also_run_disabled_tests"
                              " --gtest_filter=ProgramBinaries.DISABLED_LoadedByTheSecondProcess > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  fs::remove_all(directory);
}

// Run by the test above in a process of its own.
TEST_F(ProgramBinaries, DISABLED_LoadedByTheSecondProcess) {
  const char* directory = std::getenv(kDirectoryVariable);
  ASSERT_NE(directory, nullptr) << "run by ASecondProcessLoadsTheBinariesTheFirstWrote";
  AvatarDrawScene scene(Package());
  LogCapture log;
  EXPECT_EQ(DrawWithBinariesIn(directory, scene), (Rgba{200, 160, 120, 255}));
  const auto& programs = Manager().m_global_params->tech_map;
  EXPECT_EQ(programs.size(), 1u);
  for (const auto& [name, program] : programs) EXPECT_TRUE(program->fromBinary) << name;
  EXPECT_EQ(log.Count("CreateProgram: create program from shader source"), 0u);
}

}  // namespace
}  // namespace kelo::test
