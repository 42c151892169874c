/*
 * Checks how textures made from packaged images, raw pixel buffers, hand-built images or existing
 * GL names reach the driver, by reading GL's own state back. Most tests build a texture, call
 * GetTexture, which creates or refreshes the GL object at that moment, and then query its
 * parameters, levels or pixels. A few call createCompressTexture directly to see its result and
 * log lines. The tests share the context's texture binding and error flag, the list of names
 * waiting to be deleted and IS_SAFE_RELEASE, so whatever a test changes there has to be put back
 * before the next one.
 */
#include "core/gl/gl_texture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_enum_names.h"
#include "core/kelo_context.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/render_target_support.h"
#include "tests/core/gl/texture/texture_support.h"
#include "utils/decode_etc.h"
#include "utils/ktx_dds_image.h"

namespace kelo::test {
namespace {

class Textures : public RenderTargetFixture<GLTest> {
 protected:
  void TearDown() override {
    // Lazy releases leave names in this global list, which outlives the test. LazyAndSafeReleases
    // compares the whole list, so leftovers from another test would break it.
    KeloContext::g_gl_pending_discard_texture_obj.clear();
    RenderTargetFixture<GLTest>::TearDown();
  }
  // Loads the bytes as the only entry of a fresh package and returns null when they hold no image.
  // The default of -1 levels puts no cap on the mipmap chain.
  static std::shared_ptr<GLTexture> FromPackage(const std::string& name, const Bytes& bytes, int wrap = 0,
                                                int mipmap = 0, imgTool::LoadQuality q = imgTool::LOAD_QUALITY_FULL,
                                                int levels = -1) {
    return GLTexture::New(Package({{name, bytes}}), name, wrap, mipmap, q, levels);
  }
};

// Pixels are packed with red in the lowest byte and alpha in the highest: red where exactly one of
// x and y is odd, white elsewhere.
uint32_t Checker(int x, int y) { return ((x ^ y) & 1) ? 0xFF0000FFu : 0xFFFFFFFFu; }
// Each pixel stores its own position, so a misplaced one can be recognised: (3, 2) gives
// 0xFF000203, which is red 3, green 2, full alpha.
uint32_t Ramp(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x & 0xFF) | (static_cast<uint32_t>(y & 0xFF) << 8); }

// Returns an owned copy, so the caller's array may go away. The array deleter is required because
// a plain shared_ptr<uint8_t> would call delete on memory that came from new[].
std::shared_ptr<uint8_t> Buffer(const void* data, size_t n) {
  std::shared_ptr<uint8_t> out(new uint8_t[n], std::default_delete<uint8_t[]>());
  std::memcpy(out.get(), data, n);
  return out;
}

TEST_F(Textures, PackageEntriesThatHoldNoImageGiveNoTexture) {
  LogCapture log;
  EXPECT_NE(FromPackage("a.png", Png(2, 2, Checker)), nullptr);
  // A name the package lacks also gives null, but silently: the failure line is kept for entries
  // that exist and can't be decoded.
  EXPECT_EQ(GLTexture::New(Package({{"a.png", Png(2, 2, Checker)}}), "missing.png", 0, 0, imgTool::LOAD_QUALITY_FULL, -1),
            nullptr);
  EXPECT_FALSE(log.Has("failed to load texture")) << log.text();
  // Starts like a PNG signature and then turns to junk, so the entry is found but decoding fails,
  // and the log names it.
  EXPECT_EQ(FromPackage("bad.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9}), nullptr);
  EXPECT_TRUE(log.Has("failed to load texture: bad.png")) << log.text();
  // A texture without any source still answers: name 0 and a single frame.
  GLTexture empty;
  EXPECT_EQ(empty.GetTexture(0, false), 0u);
  EXPECT_EQ(empty.GetFrameCount(), 1);
}

TEST_F(Textures, PngTexturesAreCreatedAtFirstUseAndDropTheirPixels) {
  std::shared_ptr<GLTexture> t = FromPackage("ramp.png", Png(6, 5, Ramp));
  ASSERT_NE(t, nullptr);
  // Loading only decodes. The GL name stays 0 until GetTexture is called, while the size is known
  // from the start.
  EXPECT_EQ(t->getTex(), 0u);
  EXPECT_EQ(t->getWidth(), 6);
  ASSERT_NE(t->getImg(), nullptr);
  const GLuint tex = t->GetTexture(0, true);
  ASSERT_NE(tex, 0u);
  // The upload frees the decoded pixels, so anything needing them later must read the source
  // again.
  EXPECT_EQ(t->getImg(), nullptr);
  EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  // The second argument selects nearest filtering when the texture is created. Passing false on a
  // later call returns the same name and leaves the filter alone.
  EXPECT_EQ(t->GetTexture(0, false), tex);
  EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  const Bytes px = TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Rows are tightly packed RGBA: pixel (5, 4) sits at (4 * 6 + 5) * 4 = 116 and must read 5,
      // 4. A flipped or shifted image would fail here.
      const uint8_t* p = &px[(static_cast<size_t>(y) * 6 + x) * 4];
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
    }
  }
}

TEST_F(Textures, MipmapsFollowTheSizeAndTheLevelCount) {
  struct Case {
    int w, h, levels;
    GLint minFilter, baseLevel, maxLevel, lastLevel;
  };
  // A 256 pixel side halves down to 1 at level 8. Asking for 3 levels caps the chain at level 2,
  // asking for 20 is cut to 8, and -1 leaves GL's default maximum of 1000. The 300 by 200 image
  // gets the plain linear filter, although its levels exist down to 300 >> 8 = 1.
  const Case cases[] = {
      {256, 256, -1, GL_LINEAR_MIPMAP_LINEAR, 0, 1000, 8},
      {300, 200, -1, GL_LINEAR, 0, 1000, 8},
      {256, 256, 3, GL_LINEAR_MIPMAP_LINEAR, 0, 2, 2},
      {256, 256, 20, GL_LINEAR_MIPMAP_LINEAR, 0, 8, 8},
  };
  for (const Case& c : cases) {
    std::shared_ptr<GLTexture> t = FromPackage("m.png", Png(c.w, c.h, Checker), 1, 1, imgTool::LOAD_QUALITY_FULL, c.levels);
    const GLuint tex = t->GetTexture(0, false);
    EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MIN_FILTER), c.minFilter) << c.w;
    EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_BASE_LEVEL), c.baseLevel) << c.levels;
    EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MAX_LEVEL), c.maxLevel) << c.levels;
    EXPECT_GT(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, c.lastLevel, GL_TEXTURE_WIDTH), 0) << c.levels;
    // GL reports width 0 for a level that was never defined, so this proves the chain stops where
    // expected; with 3 levels asked for, level 3 must be absent.
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, c.lastLevel + 1, GL_TEXTURE_WIDTH), 0) << c.levels;
  }
}

TEST_F(Textures, WrapModesByKind) {
  struct Case {
    int mode;
    GLint png, ktx;
  };
  // Both kinds agree except on mode 4, where the KTX texture falls back to the edge instead of the
  // border. Mode 0 clamps to the edge as well.
  const Case cases[] = {{1, GL_REPEAT, GL_REPEAT},
                        {2, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT},
                        {3, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
                        {4, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_EDGE},
                        {0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}};
  const Bytes ktx = ReadFixture("ktx_rgba8_2levels.ktx");
  for (const Case& c : cases) {
    std::shared_ptr<GLTexture> png = FromPackage("w.png", Png(2, 2, Checker), c.mode);
    std::shared_ptr<GLTexture> k = FromPackage("w.ktx", ktx, c.mode);
    EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, png->GetTexture(0, false), GL_TEXTURE_WRAP_S), c.png) << c.mode;
    EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, k->GetTexture(0, false), GL_TEXTURE_WRAP_T), c.ktx) << c.mode;
  }
}

TEST_F(Textures, UpdatesReuseTheNameInTheTexturesOwnType) {
  const uint8_t first[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::shared_ptr<uint8_t> pixels = Buffer(first, sizeof(first));
  // The sixth argument asks for mipmaps, the seventh marks float data and the eighth is the
  // channel count.
  GLTexture t("mem", pixels, 2, 2, 0, 1, 0, 4);
  const GLuint tex = t.GetTexture(0, false);
  // Saved before the update, to show afterwards that the smaller level was left untouched.
  const Bytes level1 = TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 1);
  const uint8_t second[16] = {200, 201, 202, 203};
  std::shared_ptr<uint8_t> next = Buffer(second, sizeof(second));
  // Only hands over the new pixels; the upload happens in the next GetTexture, which writes into
  // the existing name and then drops the buffer.
  t.updateTex(next);
  EXPECT_EQ(t.GetTexture(0, false), tex);
  EXPECT_EQ(t.getImg(), nullptr);
  EXPECT_EQ(TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0), Bytes(second, second + 16));
  EXPECT_EQ(TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 1), level1);  // the chain is not regenerated

  // Two RGBA pixels, with values above 1 on purpose: a path through bytes or a clamp would change
  // them, and the exact comparison below would notice.
  const float values[8] = {0.25f, 0.5f, 0.75f, 1.f, 2.f, 3.f, 4.f, 5.f};
  std::shared_ptr<uint8_t> floats = Buffer(values, sizeof(values));
  GLTexture f("float", floats, 2, 1, 0, 0, 1, 4);
  const GLuint ftex = f.GetTexture(0, false);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, ftex, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA32F);
  const float updated[8] = {9.f, 8.f, 7.f, 6.f, 5.f, 4.f, 3.f, 2.f};
  std::shared_ptr<uint8_t> floats2 = Buffer(updated, sizeof(updated));
  f.updateTex(floats2);
  f.GetTexture(0, false);
  float back[8] = {};
  glBindTexture(GL_TEXTURE_2D, ftex);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(std::memcmp(back, updated, sizeof(back)), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Textures, OpacityIsKnownFromThePixelsUploaded) {
  const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const uint8_t opaque[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
  uint8_t one_short[16];
  std::memcpy(one_short, opaque, sizeof(one_short));
  // Lowers the alpha of the last pixel by one, so a scan that stops early or tolerates nearly full
  // alpha would wrongly report opaque.
  one_short[15] = 254;
  const float floats[16] = {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f};
  struct Case {
    const char* what;
    const void* data;
    size_t bytes;
    int channels, float_kind;
    bool opaque;
  };
  // Three channels have no alpha and count as opaque. Float pixels stay not opaque even though
  // each alpha here is 1.0, because the answer is treated as unknown.
  const Case cases[] = {
      {"RGB", rgb, sizeof(rgb), 3, 0, true},
      {"RGBA, every alpha full", opaque, sizeof(opaque), 4, 0, true},
      {"RGBA, one alpha short", one_short, sizeof(one_short), 4, 0, false},
      {"float RGBA, unknown", floats, sizeof(floats), 4, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<uint8_t> pixels = Buffer(c.data, c.bytes);
    GLTexture t("mem", pixels, 2, 2, 0, 0, c.float_kind, c.channels);
    // The flag is decided at upload, so before the first GetTexture it is false even for opaque
    // pixels.
    EXPECT_FALSE(t.opaque);
    ASSERT_NE(t.GetTexture(0, false), 0u);
    EXPECT_EQ(t.opaque, c.opaque);
  }
  // An update decides again when it is uploaded; a package texture from its decoded pixels.
  std::shared_ptr<uint8_t> pixels = Buffer(opaque, sizeof(opaque));
  GLTexture t("mem", pixels, 2, 2, 0, 0, 0, 4);
  t.GetTexture(0, false);
  std::shared_ptr<uint8_t> next = Buffer(one_short, sizeof(one_short));
  t.updateTex(next);
  // The flag still describes the pixels in GL, not those waiting; it turns false only after the
  // next GetTexture uploads them.
  EXPECT_TRUE(t.opaque);
  t.GetTexture(0, false);
  EXPECT_FALSE(t.opaque);
  std::shared_ptr<GLTexture> png = FromPackage("p.png", Png(4, 4, Ramp));
  png->GetTexture(0, false);
  EXPECT_TRUE(png->opaque);
}

TEST_F(Textures, ReleasedTexturesComeBackFromTheirSource) {
  std::shared_ptr<GLTexture> png = FromPackage("p.png", Png(4, 4, Ramp));
  const GLuint first = png->GetTexture(0, false);
  png->releaseGL();
  EXPECT_EQ(png->getTex(), 0u);
  EXPECT_FALSE(glIsTexture(first));
  const GLuint again = png->GetTexture(0, false);
  ASSERT_NE(again, 0u);
  // Byte 4 is the red of pixel (1, 0), which Ramp sets to 1. The first upload dropped the decoded
  // pixels, so this value can only come from decoding the entry again.
  EXPECT_EQ(TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, again, 0)[4], 1);  // re-read from the package

  // A memory texture comes back blank at its size and type.
  std::vector<float> data(3 * 10 * 4, 1.f);
  // The buffer is all ones, so the zeros expected after the release can't be the old contents.
  std::shared_ptr<uint8_t> pixels = Buffer(data.data(), data.size() * sizeof(float));
  GLTexture f("f", pixels, 3, 10, 0, 0, 1, 4);
  f.GetTexture(0, false);
  f.releaseGL();
  const GLuint blank = f.GetTexture(0, false);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, blank, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA32F);
  // Filled with -1 so that a read that wrote nothing would not pass for a blank texture.
  std::vector<float> back(3 * 10 * 4, -1.f);
  glBindTexture(GL_TEXTURE_2D, blank);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(back, std::vector<float>(3 * 10 * 4, 0.f));

  // A wrapped name has no source: released, it stays 0.
  GLuint name = 0;
  // glGenTextures only reserves a name; the first bind makes it a texture object. Without that,
  // glIsTexture would be false from the start and the check after the release would prove nothing.
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glBindTexture(GL_TEXTURE_2D, 0);
  GLTexture wrapped("w", static_cast<int>(name));
  EXPECT_EQ(wrapped.GetTexture(0, false), name);
  wrapped.releaseGL();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(wrapped.GetTexture(0, false), 0u);
}

TEST_F(Textures, LazyAndSafeReleases) {
  GLuint names[3] = {};
  glGenTextures(3, names);
  // Binding turns the reserved names into real texture objects, which the glIsTexture checks below
  // depend on.
  for (GLuint n : names) {
    glBindTexture(GL_TEXTURE_2D, n);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  {
    GLTexture lazy("lazy", static_cast<int>(names[0]));
    // A lazy texture forgets its name on release and queues it, leaving the GL object alive for a
    // later deletion.
    lazy.setLazy();
    lazy.releaseGL();
    EXPECT_EQ(lazy.getTex(), 0u);
    EXPECT_EQ(KeloContext::g_gl_pending_discard_texture_obj, std::vector<uint32_t>{names[0]});
    EXPECT_TRUE(glIsTexture(names[0]));
  }
  // While this flag is set, a release neither queues nor deletes; it only forgets the name. The
  // objects in the block below are destroyed before the flag is cleared, so their destructors run
  // under it too.
  IS_SAFE_RELEASE = true;
  {
    GLTexture lazy("lazy", static_cast<int>(names[1]));
    lazy.setLazy();
    lazy.releaseGL();  // the context is gone: nothing is queued for the next one
    GLTexture plain("plain", static_cast<int>(names[2]));
    plain.releaseGL();
    EXPECT_EQ(plain.getTex(), 0u);
  }
  // The flag is global, so leaving it set would keep later tests from deleting their textures.
  IS_SAFE_RELEASE = false;
  // Still only the first name: the second lazy release added nothing.
  EXPECT_EQ(KeloContext::g_gl_pending_discard_texture_obj, std::vector<uint32_t>{names[0]});
  EXPECT_TRUE(glIsTexture(names[2]));
  // None of the releases above deleted a GL object, so the test does it itself.
  glDeleteTextures(3, names);
}

TEST_F(Textures, FormatPredicates) {
  struct Case {
    int format;
    bool compressed;
  };
  // Several values sit on either side of a boundary, such as 0x83F3 and 0x83F4, or 0x93BD and
  // 0x93BE. 0x9275 lies between two accepted values yet is refused, so a simple range test there
  // would be wrong.
  const Case cases[] = {{0x83F0, true},  {0x83F3, true},  {0x83F4, false}, {0x8D64, true},
                        {0x9274, true},  {0x9278, true},  {0x9275, false}, {0x93B0, true},
                        {0x93BD, true},  {0x93BE, false}, {0x93D0, false}, {GL_RGBA8, false}};
  for (const Case& c : cases) EXPECT_EQ(isCompressFormat(c.format), c.compressed) << std::hex << c.format;
  // Zero needs its own handling, since the usual n & (n - 1) test would accept it.
  EXPECT_FALSE(GLTexture::isPowerOfTwo(0));
  EXPECT_FALSE(GLTexture::isPowerOfTwo(-4));
  EXPECT_FALSE(GLTexture::isPowerOfTwo(6));
  EXPECT_TRUE(GLTexture::isPowerOfTwo(1));
  EXPECT_TRUE(GLTexture::isPowerOfTwo(1024));
}

TEST_F(Textures, RefusedEtc1IsDecodedInSoftware) {
  const EtcImage etc = Etc1Image8x8();
  LogCapture log;
  // The file holds a single 8 by 8 level in format 0x8D64, which is the 36196 in the log line
  // below.
  std::shared_ptr<GLTexture> t = FromPackage("etc1.ktx", Ktx(0x8D64, 0, 0, 8, 8, {etc.blocks}), 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getWidth(), 8);
  const GLuint tex = t->GetTexture(0, false);
  ASSERT_NE(tex, 0u);
  EXPECT_TRUE(log.Has("decode compression gl format 36196")) << log.text();
  // The driver holds plain RGBA after the software decode, and the pixels must match the expected
  // ones exactly.
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
  EXPECT_EQ(TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0), etc.pixels);
  EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_WRAP_S), GL_REPEAT);
  // The file's image is released once its levels are uploaded.
  EXPECT_EQ(t->image, nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Textures, AcceptedEtc2UploadsEveryLevelNatively) {
  LogCapture log;
  std::shared_ptr<GLTexture> t = FromPackage("etc2.ktx", ReadFixture("ktx_etc2_256_9levels.ktx"));
  const GLuint tex = t->GetTexture(0, false);
  // Without this check a silent software decode could still produce the right pixels; the internal
  // format below confirms that the blocks went up as they were.
  EXPECT_FALSE(log.Has("decode compression")) << log.text();
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0, GL_TEXTURE_INTERNAL_FORMAT), 0x9274);
  EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MAX_LEVEL), 8);
  for (int level = 0; level <= 8; ++level) {
    // Widths run 256, 128 and so on down to 256 >> 8 = 1 at level 8, so nine levels have to be
    // present.
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, level, GL_TEXTURE_WIDTH), std::max(1, 256 >> level));
  }
  // Mesa's own decode of level 3 matches the software decoder's.
  const Bytes mesa = TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 3);
  // Level 3 is 256 >> 3 = 32 pixels wide, or 8 by 8 blocks of 4 by 4 pixels at 8 bytes each, 512
  // bytes in all.
  std::vector<uint8_t> blocks(static_cast<size_t>(8) * 8 * 8, 4);  // level 3 of the fixture: fill value 4
  std::vector<uint32_t> soft(32 * 32, 0);
  ASSERT_EQ(decode_etc(32, 32, blocks.data(), blocks.size(), soft.data()), 1);
  EXPECT_EQ(std::memcmp(mesa.data(), soft.data(), mesa.size()), 0);
}

TEST_F(Textures, LoadQualityDropsTheLargestKtxLevelsOnly) {
  struct Case {
    imgTool::LoadQuality quality;
    int width, maxLevel;
    uint8_t fill;
  };
  // Each step down in quality skips one more file level, so the width halves and the highest level
  // index drops by one. File level n is filled with n + 1, so fill 3 at quarter quality identifies
  // level 2.
  const Case cases[] = {{imgTool::LOAD_QUALITY_FULL, 256, 8, 1},
                        {imgTool::LOAD_QUALITY_HALF, 128, 7, 2},
                        {imgTool::LOAD_QUALITY_QUARTER, 64, 6, 3}};
  const Bytes ktx = ReadFixture("ktx_etc2_256_9levels.ktx");
  for (const Case& c : cases) {
    std::shared_ptr<GLTexture> t = FromPackage("q.ktx", ktx, 0, 0, c.quality);
    const GLuint tex = t->GetTexture(0, false);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0, GL_TEXTURE_WIDTH), c.width) << c.quality;
    EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MAX_LEVEL), c.maxLevel) << c.quality;
    GLint size = 0;
    glBindTexture(GL_TEXTURE_2D, tex);
    // The compressed size has to be asked for first, because it sets how large the buffer for the
    // next call must be.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    std::vector<uint8_t> stored(static_cast<size_t>(size));
    glGetCompressedTexImage(GL_TEXTURE_2D, 0, stored.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Reads the stored blocks rather than decoded pixels, which shows both which file level was
    // used and that its bytes were not changed.
    EXPECT_EQ(stored, std::vector<uint8_t>(stored.size(), c.fill)) << "largest level is file level " << int(c.fill);
  }
  // A PNG has no stored levels to skip, so quarter quality leaves its width at 300.
  std::shared_ptr<GLTexture> png = FromPackage("q.png", Png(300, 200, Checker), 0, 0, imgTool::LOAD_QUALITY_QUARTER);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, png->GetTexture(0, false), 0, GL_TEXTURE_WIDTH), 300);
}

TEST_F(Textures, DdsCubeMapsSkipTheirLargestLevelsAtLowerQuality) {
  struct Case {
    imgTool::LoadQuality quality;
    int width, maxLevel;
    uint8_t level;
  };
  // Half quality drops one level, so width 8 becomes 4 and the last index goes from 9 to 8. The
  // index follows the file's level count, although a width of 8 already reaches 1 at level 3.
  const Case cases[] = {{imgTool::LOAD_QUALITY_FULL, 8, 9, 0}, {imgTool::LOAD_QUALITY_HALF, 4, 8, 1}};
  const Bytes dds = ReadFixture("dds_cube_10levels.dds");
  for (const Case& c : cases) {
    // Wrap mode 1 means repeat for 2D textures, but a cube map is expected to clamp to the edge
    // anyway.
    std::shared_ptr<GLTexture> t = FromPackage("cube.dds", dds, 1, 0, c.quality);
    ASSERT_NE(t, nullptr);
    const GLuint tex = t->GetTexture(0, false);
    EXPECT_EQ(TargetParameter(GL_TEXTURE_CUBE_MAP, tex, GL_TEXTURE_MAX_LEVEL), c.maxLevel);
    EXPECT_EQ(TargetParameter(GL_TEXTURE_CUBE_MAP, tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TargetParameter(GL_TEXTURE_CUBE_MAP, tex, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TargetParameter(GL_TEXTURE_CUBE_MAP, tex, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    for (int face = 0; face < 6; ++face) {
      const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face);
      EXPECT_EQ(LevelParameter(GL_TEXTURE_CUBE_MAP, target, tex, 0, GL_TEXTURE_WIDTH), c.width);
      const Bytes px = TexImageRgba(GL_TEXTURE_CUBE_MAP, target, tex, 0);
      // Each byte holds the face in the high four bits and the file level in the low four. At half
      // quality, face 2 reads 0x21 at GL level 0 and 0x22 at level 1, so a swapped face or a level
      // off by one shows up.
      EXPECT_EQ(px, Bytes(px.size(), static_cast<uint8_t>((face << 4) | c.level))) << face;
      EXPECT_EQ(TexImageRgba(GL_TEXTURE_CUBE_MAP, target, tex, 1)[0], static_cast<uint8_t>((face << 4) | (c.level + 1)));
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Textures, Dds2DTexturesKeepTheirFormatsAndLevels) {
  struct Case {
    const char* file;
    GLint internalFormat, maxLevel;
    uint8_t first[4];
  };
  const Case cases[] = {
      {"dds_rgba8.dds", GL_RGBA8, 0, {0x30, 0x20, 0x10, 0x40}},
      {"dds_bgra8.dds", GL_RGBA8, 0, {0x10, 0x20, 0x30, 0x40}},  // red and blue exchanged on reading
      {"dds_dx10_rgba8.dds", GL_RGBA8, 2, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Half quality is passed on purpose: the width below must still be 4.
    std::shared_ptr<GLTexture> t = FromPackage("t.dds", ReadFixture(c.file), 0, 0, imgTool::LOAD_QUALITY_HALF);
    ASSERT_NE(t, nullptr) << c.file;
    const GLuint tex = t->GetTexture(0, false);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
    // A 2D DDS takes its levels from the texture's mip fields, whatever the quality.
    EXPECT_EQ(TargetParameter(GL_TEXTURE_2D, tex, GL_TEXTURE_MAX_LEVEL), c.maxLevel) << c.file;
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0, GL_TEXTURE_WIDTH), 4) << c.file;
    const Bytes px = TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, 0);
    EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), Bytes(c.first, c.first + 4)) << c.file;
    // Level n of the mipmapped file starts with the byte n, so levels 1 and 2 read 1 and 2. Files
    // with a single level skip this loop.
    for (int level = 1; level <= c.maxLevel; ++level) {
      EXPECT_EQ(TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, tex, level)[0], level) << c.file;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Textures, TargetsTheUploaderDoesNotTakeAreReported) {
  struct Case {
    const char* file;
    const char* line;
  };
  const Case cases[] = {{"ktx_rgba8_3d.ktx", "error: 3d format texture not support yet!!!"},
                        {"ktx_rgba8_array.ktx", "error: compress format texture not support yet!!!"}};
  for (const Case& c : cases) {
    LogCapture log;
    std::shared_ptr<GLTexture> t = FromPackage("t.ktx", ReadFixture(c.file));
    ASSERT_NE(t, nullptr) << c.file;
    // A name is created even though the upload is refused, so a nonzero result doesn't mean that
    // the texture has contents.
    EXPECT_NE(t->GetTexture(0, false), 0u) << c.file;
    EXPECT_FALSE(t->createCompressTexture()) << c.file;  // the image is gone once uploaded
    EXPECT_TRUE(log.Has(c.line)) << log.text();
    // GL can hold more than one error flag and returns one per call, so they are drained until
    // none is left; otherwise the next file or test would see them.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
}

TEST_F(Textures, ACompressedFormatWithoutDecoderIsReported) {
  // DXT1 sized as 4 bytes a pixel: the driver refuses the level size and no software decoder exists.
  auto image = std::make_shared<imgTool::KTXDDSImage>();
  image->target = GL_TEXTURE_2D;
  image->internalFormat = 0x83F0;
  // Gives 4 * 4 * 4 = 64 bytes, while a 4 by 4 DXT1 image is one block of 8.
  ASSERT_TRUE(image->storage.initialize(0x83F0, {4, 4, 1}, 1, 1, 1));
  GLTexture t("dxt", image, 0, 0);
  LogCapture log;
  EXPECT_FALSE(t.createCompressTexture());
  EXPECT_TRUE(log.Has("decode compression gl format 33776")) << log.text();
  EXPECT_TRUE(log.Has("gl format 33776 this compression format not support yet!!!!")) << log.text();
  // The name was made before the refusal, so a failed call still leaves one behind.
  EXPECT_NE(t.getTex(), 0u);
  glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(Textures, PlainLevelsShorterThanGLReadsThemAreRefused) {
  // RGB32F is sized by the storage at 4 bytes a pixel while GL reads 12.
  auto image = std::make_shared<imgTool::KTXDDSImage>();
  image->target = GL_TEXTURE_2D;
  image->internalFormat = GL_RGB32F;
  image->format = GL_RGB;
  image->type = GL_FLOAT;
  // Allocates 4 * 4 * 4 = 64 bytes, but GL would read 4 * 4 * 12 = 192 and run past the end of the
  // buffer, so the size has to be checked before the upload.
  ASSERT_TRUE(image->storage.initialize(GL_RGB32F, {4, 4, 1}, 1, 1, 1));
  GLTexture t("rgb32f", image, 0, 0);
  LogCapture log;
  EXPECT_FALSE(t.createCompressTexture());
  EXPECT_TRUE(log.Has("holds 64 bytes")) << log.text();
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A plain level is made only as a row of the table of formats an item's textures have: pixels of
// another order are given again in the row's (the texture is as the image says), and a format the
// table does not have is refused with a line naming it.
TEST_F(Textures, PlainLevelsAreMadeOfTheTableOfFormats) {
  struct Case {
    GLint internal;
    GLenum format, type;
    uint8_t pixel[4];
    bool made;
    uint8_t first[4];
  };
  // With BGRA the first byte is blue, so red comes out as the third, 0x30. In the packed 8_8_8_8
  // type red is the highest byte of the integer; on a little-endian machine the four bytes form
  // 0x40302010, so red is 0x40 and the order is reversed.
  const Case cases[] = {
      {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {0x10, 0x20, 0x30, 0x40}, true, {0x10, 0x20, 0x30, 0x40}},
      {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {0x10, 0x20, 0x30, 0x40}, true, {0x30, 0x20, 0x10, 0x40}},
      {GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, {0x10, 0x20, 0x30, 0x40}, true, {0x40, 0x30, 0x20, 0x10}},
      {GL_R16, GL_RED, GL_UNSIGNED_SHORT, {0, 0, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kelo::GLName(uint32_t(c.internal)) + " from " + kelo::GLName(c.format) + " " + kelo::GLName(c.type));
    auto image = std::make_shared<imgTool::KTXDDSImage>();
    image->target = GL_TEXTURE_2D;
    image->internalFormat = c.internal;
    image->format = int32_t(c.format);
    image->type = int32_t(c.type);
    ASSERT_TRUE(image->storage.initialize(c.internal, {1, 1, 1}, 1, 1, 1));
    int size = 0;
    // Points into the image's own storage, so the copy below fills the level in place. The size
    // check keeps those four bytes inside it, for the 16-bit red row too.
    uint8_t* level = image->storage.getData(0, 0, 0, size);
    ASSERT_GE(size, 4);
    std::copy(c.pixel, c.pixel + 4, level);
    GLTexture t("plain", image, 0, 0);
    LogCapture log;
    EXPECT_EQ(t.createCompressTexture(), c.made);
    if (c.made) {
      const Bytes px = TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, t.getTex(), 0);
      EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), Bytes(c.first, c.first + 4));
    } else {
      EXPECT_TRUE(log.Has("texture level 0: internal format GL_R16 from GL_RED and GL_UNSIGNED_SHORT is not one "
                          "the library makes"))
          << log.text();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Textures, AnimatedTexturesUploadTheFrameOfEachNewTick) {
  std::shared_ptr<GLTexture> t = FromPackage("a.webp", ReadFixture("anim_80_40_120.webp"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getWidth(), 32);
  EXPECT_EQ(t->getImg(), nullptr);
  // Sets how many ticks make a second, which the frame count depends on. At 25 a tick lasts 40 ms,
  // so frames of 80, 40 and 120 ms take 2, 1 and 3 ticks, 6 in all: red on 0 and 1, green on 2,
  // blue on 3 to 5.
  t->SetFPS(25);
  EXPECT_EQ(t->GetFrameCount(), 6);
  // GetTexture runs first and uploads the tick's frame if the tick is new; only then is the first
  // pixel read.
  auto first = [&](int tick) {
    const Bytes px = TexImageRgba(GL_TEXTURE_2D, GL_TEXTURE_2D, t->GetTexture(tick, false), 0);
    return Bytes(px.begin(), px.begin() + 4);
  };
  EXPECT_EQ(first(2), (Bytes{0, 255, 0, 255}));
  EXPECT_EQ(first(5), (Bytes{0, 0, 255, 255}));
  // The same tick uploads nothing: a mark made meanwhile stays.
  const uint8_t mark[4] = {7, 7, 7, 7};
  // Uses getTex, which returns the name without moving the animation on.
  glBindTexture(GL_TEXTURE_2D, t->getTex());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, mark);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(first(5), (Bytes{7, 7, 7, 7}));
  EXPECT_EQ(first(6), (Bytes{255, 0, 0, 255}));  // tick 6 is the loop's first tick again
}

}  // namespace
}  // namespace kelo::test
