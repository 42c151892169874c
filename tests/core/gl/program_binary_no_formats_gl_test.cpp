// With Mesa's shader cache switched off the driver offers no program-binary format; this
// process sets the switch before EGL starts.
#include <cstdlib>

#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "support/gl_test.h"
#include "tests/core/gl/binary_cache_support.h"
#include "tests/core/gl/full_frame_triangle.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"
#include "utils/sha1.h"

namespace {
const bool kCacheDisabled = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;
}

namespace kelo::test {
namespace {

class NoBinaryFormats : public GLTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kCacheDisabled);
    GLTest::SetUp();
    LoadGL();
  }
  TempCacheDir dir;
};

TEST_F(NoBinaryFormats, ProgramsBuildFromSourceAndNoFileIsWritten) {
  GLint formats = -1;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  EXPECT_EQ(formats, 0);

  const std::string key = Algorithm::SHA1Digest("no formats");
  // A file left by an earlier run is offered to the driver, which takes no binary at all.
  WriteFile(dir.File(key), {1, 2, 3, 4, 5, 6, 7, 8});
  LogCapture log;
  GLProgramNew p;
  p.SetVertexShader("#version 330\nin vec2 P;\nvoid main(){ gl_Position = vec4(P, 0.0, 1.0); }");
  p.SetFragmentShader("#version 330\nout vec4 color;\nvoid main(){ color = vec4(0.0, 0.0, 1.0, 1.0); }");
  EXPECT_FALSE(p.CreateBinaryProgram(key));
  ASSERT_NE(p.program, 0u);
  EXPECT_FALSE(p.fromBinary);
  const std::string text = log.text();
  const std::string line = "Driver does not support any binary formats.";
  const size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find(line, first + line.size()), std::string::npos);  // on the load and on the write
  EXPECT_EQ(ReadFile(dir.File(key)).size(), 8u);                      // left as it was

  TestFramebuffer fb(2, 2);
  fb.Bind();
  FullFrameTriangle triangle(0);
  EXPECT_TRUE(p.DrawElements(0, 0, GL_TRIANGLES, 3, nullptr));
  EXPECT_TRUE(ColorNear(ReadPixel(0, 0), {0, 0, 255, 255}));
}

}  // namespace
}  // namespace kelo::test
