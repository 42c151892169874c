/*
 * Runs programs through CreateBinaryProgram on a live GL driver with a temporary cache directory
 * and checks which way each one came into being. A usable file under the key gives a loaded
 * program and the result true; a miss, an unusable file or a refused key gives a program built
 * from source and the result false, so false here does not mean that no program exists. After a
 * build the binary is written back, and the tests compare that file with what the driver itself
 * returns. The log lines tell apart paths that end in the same program. The set-up must load GL
 * before a test body makes a GL call.
 */
#include "core/gl/program_binary_cache.h"

#include <filesystem>

#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_technique.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/gl/binary_cache_support.h"
#include "tests/core/gl/full_frame_triangle.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

const char kVertex[] =
    "#version 330\nin vec2 P;\nuniform block_vs { vec4 offset; };\n"
    "void main(){ gl_Position = vec4(P + offset.xy, 0.0, 1.0); }";
// The sampler tex is the one entry expected in samplers after a load. The texel is multiplied by
// tint, so a white tint leaves the texture's own colour to be read back.
const char kFragment[] =
    "#version 330\nuniform block_fs { vec4 tint; };\nuniform sampler2D tex;\nout vec4 color;\n"
    "void main(){ color = texture(tex, vec2(0.5)) * tint; }";

class BinaryCache : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    g_context.m_gl_error = 0;
  }

  // Keys are digests because CreateBinaryProgram refuses other shapes, such as a digest one
  // character short or forty capital letters.
  static std::string Key(const std::string& seed) { return Algorithm::SHA1Digest(seed); }

  // Both sources are set but nothing is built yet, so the same object can either load a binary or
  // fall back to compiling.
  static std::unique_ptr<GLProgramNew> Program() {
    auto p = std::make_unique<GLProgramNew>();
    p->SetVertexShader(kVertex);
    p->SetFragmentShader(kFragment);
    return p;
  }

  // The file a program of this build writes: its binary, then the format word in little-endian order.
  static void ExpectFileOf(const GLProgramNew& p, const std::string& path) {
    GLint length = 0;
    glGetProgramiv(p.program, GL_PROGRAM_BINARY_LENGTH, &length);
    std::vector<uint8_t> binary(static_cast<size_t>(length));
    GLenum format = 0;
    glGetProgramBinary(p.program, length, nullptr, &format, binary.data());
    const std::vector<uint8_t> file = ReadFile(path);
    // This must stop the helper on a mismatch, because the lines below index the four bytes after
    // the binary.
    ASSERT_EQ(file.size(), static_cast<size_t>(length) + 4);
    EXPECT_TRUE(std::equal(binary.begin(), binary.end(), file.begin()));
    // The bytes 01 02 00 00 give 1 + 2 * 256 = 513. The last byte is widened to unsigned first,
    // since shifting it by 24 as an int could run into the sign bit.
    const uint32_t word = file[length] | file[length + 1] << 8 | file[length + 2] << 16 | uint32_t(file[length + 3]) << 24;
    EXPECT_EQ(word, format);
  }

  // Made anew with the fixture for each test, so a file written by one test cannot turn another
  // test's miss into a hit.
  TempCacheDir dir;
};

// The tests below that expect a written file rest on this: with zero formats a program is still
// built, but no binary can be stored.
TEST_F(BinaryCache, TheDriverReportsBinaryFormats) {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  EXPECT_GE(formats, 1);
}

TEST_F(BinaryCache, AMissIsBuiltWrittenAndThenLoaded) {
  const std::string key = Key("miss then hit");
  {
    LogCapture log;
    auto p = Program();
    EXPECT_FALSE(p->CreateBinaryProgram(key));
    ASSERT_NE(p->program, 0u);
    EXPECT_FALSE(p->fromBinary);
    EXPECT_TRUE(log.Has("CreateBinaryProgram: load binary program failed, file_path = " + dir.File(key)));
    EXPECT_TRUE(log.Has("Writing to " + dir.File(key) + ", binary format = "));
    ExpectFileOf(*p, dir.File(key));
  }
  const auto written = std::filesystem::last_write_time(dir.File(key));
  // A second capture is needed because the first one holds the "Writing to" line that must be
  // absent on a hit.
  LogCapture log;
  auto p = Program();
  EXPECT_TRUE(p->CreateBinaryProgram(key));
  EXPECT_TRUE(p->fromBinary);
  EXPECT_TRUE(log.Has("CreateProgram: create program from binary"));
  EXPECT_FALSE(log.Has("Writing to"));
  EXPECT_EQ(std::filesystem::last_write_time(dir.File(key)), written);
  // No stage was compiled, which shows that the program came from the file alone and not from a
  // quiet rebuild.
  EXPECT_EQ(p->compiledStages, 0);
  ASSERT_EQ(p->samplers.size(), 1u);  // introspected like a compiled one

  // The loaded program draws.
  TestFramebuffer fb(2, 2);
  fb.Bind();
  GLuint tex = SolidTexture(0, 255, 0, 255);
  {
    FullFrameTriangle triangle(glGetAttribLocation(p->program, "P"));
    p->SetTexture("tex", tex);
    p->SetFloat4("tint", {1.f, 1.f, 1.f, 1.f});
    EXPECT_TRUE(p->DrawElements(0, 0, GL_TRIANGLES, 3, nullptr));
    EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {0, 255, 0, 255}));
  }
  glDeleteTextures(1, &tex);
}

// Files the driver cannot use: rebuilt from source and rewritten with a good binary. Files too
// short to hold a format word and a binary never reach the driver.
TEST_F(BinaryCache, UnusableFilesAreRebuiltAndRewritten) {
  const std::string key = Key("unusable");
  {
    auto p = Program();
    p->CreateBinaryProgram(key);
  }
  const std::vector<uint8_t> good = ReadFile(dir.File(key));
  // With more than 8 bytes, half the file is longer than the 4-byte format word, so the "first
  // half" case still holds some binary and reaches the driver.
  ASSERT_GT(good.size(), 8u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool reachesDriver;
  };
  // The good format word is copied over the end, so the driver has to turn this file down for its
  // contents and not for its format.
  std::vector<uint8_t> garbage(good.size(), 0x5A);
  std::copy(good.end() - 4, good.end(), garbage.end() - 4);
  std::vector<uint8_t> foreign = good;
  // The last byte is the highest of the little-endian word, so this flips bit 30 of the format and
  // leaves the binary as it was.
  foreign.back() ^= 0x40;  // another format word
  const Case cases[] = {
      {"empty", {}, false},
      {"two bytes", {1, 2}, false},
      {"only a format word", {good.end() - 4, good.end()}, false},
      {"first half", {good.begin(), good.begin() + good.size() / 2}, true},
      {"garbage with the right format", garbage, true},
      {"foreign format", foreign, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts by spoiling the file again, since the round before ended with a good
    // binary under the same key.
    WriteFile(dir.File(key), c.bytes);
    LogCapture log;
    auto p = Program();
    EXPECT_FALSE(p->CreateBinaryProgram(key));
    EXPECT_NE(p->program, 0u);
    EXPECT_FALSE(p->fromBinary);
    EXPECT_EQ(log.Has("load program binary failed."), c.reachesDriver);
    ExpectFileOf(*p, dir.File(key));
  }
}

TEST_F(BinaryCache, RefusedKeysAndMissingDirectoriesStillBuild) {
  // Where the key "../escaped" would land if it were joined to the directory as it stands.
  const std::string outside = dir.path() + "/../escaped.bin";
  for (const std::string& key : {std::string("../escaped"), std::string("/tmp/x"), Key("upper").substr(1),
                                std::string(40, 'A')}) {
    SCOPED_TRACE(key);
    LogCapture log;
    auto p = Program();
    EXPECT_FALSE(p->CreateBinaryProgram(key));
    EXPECT_NE(p->program, 0u);
    EXPECT_TRUE(log.Has("refused key"));
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  vkSetCacheDirectory((dir.path() + "/missing").c_str());
  LogCapture log;
  auto p = Program();
  EXPECT_FALSE(p->CreateBinaryProgram(Key("missing dir")));
  EXPECT_NE(p->program, 0u);
  // The "Writing to" line is logged even though the write then fails, so both messages are
  // expected, and the failure does not cost the caller the program.
  EXPECT_TRUE(log.Has("Writing to " + dir.path() + "/missing/" + Key("missing dir") +
                      ".bin, binary format = "));
  EXPECT_TRUE(log.Has("failed, file_path is error"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/missing"));  // no directory is made
}

TEST_F(BinaryCache, AnExistingProgramTouchesNoFile) {
  auto p = Program();
  ASSERT_TRUE(p->CreateProgram());
  // True here means that a program already existed: the key is neither looked up nor written, as
  // the absent file shows. Writing takes the explicit call below.
  EXPECT_TRUE(p->CreateBinaryProgram(Key("existing")));
  EXPECT_FALSE(std::filesystem::exists(dir.File(Key("existing"))));
  p->WriteProgramBinaryToFile(Key("written later"));
  ExpectFileOf(*p, dir.File(Key("written later")));
}

TEST_F(BinaryCache, TechniquesShareTheFileFormat) {
  const std::string key = Key("technique");
  const char fragment[] = "void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
  auto make = [&] {
    auto t = std::make_unique<GLTechniqueBase>();
    t->SetFragmentShader(fragment);
    return t;
  };
  TestFramebuffer fb(2, 2);
  fb.Bind();
  {
    LogCapture log;
    auto t = make();
    // P_quad runs from 0 to 1 and is stretched to clip space: 0 becomes -1, 0.5 becomes 0 and 1
    // becomes 1, which covers the target.
    t->SetVertexShader("void main(){ gl_Position = vec4(P_quad*2.0 - 1.0, 0.0, 1.0); }");
    t->SetVertexPointer("P_quad", 2, GL_FLOAT, 0, 0, nullptr);
    EXPECT_FALSE(t->CreateBinaryProgram(key));
    EXPECT_TRUE(log.Has("WriteProgramBinaryToFile: Writing to " + dir.File(key)));
  }
  const size_t size = ReadFile(dir.File(key)).size();
  auto t = make();
  t->SetVertexShader("void main(){ gl_Position = vec4(P_quad*2.0 - 1.0, 0.0, 1.0); }");
  t->SetVertexPointer("P_quad", 2, GL_FLOAT, 0, 0, nullptr);
  EXPECT_TRUE(t->CreateBinaryProgram(key));
  EXPECT_TRUE(t->fromBinary);
  EXPECT_EQ(ReadFile(dir.File(key)).size(), size);
  // Cleared to transparent black first, so the red pixel can only come from the loaded technique's
  // draw.
  ClearColor(0, 0, 0, 0);
  EXPECT_TRUE(t->DrawScreenQuad(false));
  EXPECT_TRUE(ColorNear(ReadPixel(1, 1), {255, 0, 0, 255}));
}

}  // namespace
}  // namespace kelo::test
