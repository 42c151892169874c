/*
 * Exercises render targets against a live GL context: creation and update through the factory,
 * saving and loading raw pixels, release and revival, binding, and registration in the global
 * context. The pixel tests push known bytes into a target's texture with Fill, run an operation,
 * then compare a file or a framebuffer readback with the original bytes. Targets made by the
 * factory belong to the test's smart pointer, while those from g_context.CheckAndCreateRTT are
 * also held and indexed in g_context's maps. The current target is the static
 * GLRenderTarget::CurRtt, so binding and destruction are checked against it and those maps.
 */
#include "core/gl/gl_render_target.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/gl/gl_render_target_cache.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/render_target_support.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

// Smart pointers declared in a test body are destroyed before TearDown runs, so their targets are
// deleted before the base fixture is torn down.
class RenderTargets : public RenderTargetFixture<GLTest> {
 protected:
  void SetUp() override {
    RenderTargetFixture<GLTest>::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::path(::testing::TempDir()) / ("kelo_rtt_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // This overload reports failure through ec instead of throwing, so a failed cleanup still goes
    // on to the base TearDown.
    fs::remove_all(dir_, ec);
    RenderTargetFixture<GLTest>::TearDown();
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// A file that can't be opened yields an empty vector, so comparing it with a non-empty pattern
// fails as an ordinary expectation. Binary mode keeps newline bytes untranslated.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes climb by 7 and wrap at 256, so neighbours differ and swapped channels or shifted rows show
// up. Pattern(32, 3) runs 3, 10, 17 and ends at 3 + 31 * 7 = 220.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

void Fill(const GLRenderTarget& t, GLenum format, GLenum type, const void* pixels) {
  // The pixel data is tightly packed. Under the default alignment of 4, a 3-pixel RGB row of 9
  // bytes would be read with a stride of 12, so two rows would run past the 18-byte buffer. The
  // default is put back at the end.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, t.tex);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, format, type, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Leaves framebuffer 0 bound, so a caller that goes on to draw into or read from the target has to
// bind it again.
std::vector<uint8_t> ReadTarget(const GLRenderTarget& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  std::vector<uint8_t> px = ReadPixels(0, 0, t.width, t.height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return px;
}

TEST_F(RenderTargets, InfoNamesSizeFormatAndGLNames) {
  std::unique_ptr<GLRenderTarget> t(GLRenderTargetFactory::CopyOutterRTT(3, 720, 1280, 7));
  t->SetName("rtt_a");
  // The arguments come back as fbo 3, width 720, height 1280 and tex 7. No format was passed:
  // 32856 is GL_RGBA8, which the wrapper reports by itself.
  EXPECT_EQ(t->GetInfo(), "RenderTarget { name:rtt_a w:720 h:1280 format:32856 fbo:3 tex:7 }");
  EXPECT_EQ(t->GetName(), "rtt_a");
  // A wrapper around outside GL names refuses to release, save or load, and says so with false.
  EXPECT_FALSE(t->ReleaseGLResource());
  EXPECT_FALSE(t->SaveToPath(Path("x")));
  EXPECT_FALSE(t->LoadFromPath(Path("x")));
}

TEST_F(RenderTargets, UpdateTakesTheSingleOrMultisampledPath) {
  std::unique_ptr<GLRenderTargetInner> t(GLRenderTargetFactory::CreateRTT(GL_RGBA8, 8, 4, 2, 1, false));
  // One sample counts as no multisampling: the request for 1 is stored as 0 and the target gets a
  // colour texture.
  EXPECT_EQ(t->samples, 0);
  EXPECT_NE(t->tex, 0u);
  EXPECT_NE(t->rboDepth, 0u);
  // The cache key joins format, width, height and flags, so 32856_8_4_2 is GL_RGBA8 at 8 by 4 with
  // flags 2.
  EXPECT_EQ(t->cache->currentKey, "32856_8_4_2");

  GLRenderTargetFactory::UpdateRTT(t.get(), GL_RGBA8, 8, 4, 0, 4, false);
  EXPECT_EQ(t->tex, 0u);
  EXPECT_EQ(t->samples, 4);
  // The driver is asked as well, since the samples field alone would not prove that the
  // framebuffer has multisampled storage.
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(samples, 4);

  GLRenderTargetFactory::UpdateRTT(nullptr, GL_RGBA8, 8, 4, 0, 0, false);  // ignored
  GLRenderTargetFactory::UpdateRTT(t.get(), GL_RGBA16F, 16, 16, 0, 0, false);
  EXPECT_EQ(t->width, 16);
  EXPECT_EQ(t->format, GL_RGBA16F);
  EXPECT_EQ(t->samples, 0);
  EXPECT_NE(t->tex, 0u);
}

TEST_F(RenderTargets, FilterTypeTargetsCopyOnlyTheirColourNames) {
  std::unique_ptr<GLRenderTargetInner> t(
      GLRenderTargetFactory::CreateRTTWithFilterType(32, 16, true, GL_RGBA8, GL_NEAREST));
  EXPECT_NE(t->fbo, 0u);
  EXPECT_NE(t->tex, 0u);
  // The depth renderbuffer exists, but only the cache entry names it; the target's own field stays
  // 0.
  EXPECT_EQ(t->getRboDepth(), 0u);
  EXPECT_NE(t->cache->getCurrentCache()->rbo, 0u);
  EXPECT_EQ(TexParameter(t->tex, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  GLRenderTargetFactory::UpdateRTTWithFilterType(t.get(), 64, 64, false, GL_RGBA8, GL_LINEAR);
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(TexParameter(t->tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST_F(RenderTargets, APixelFileRoundTripsByteForByte) {
  std::unique_ptr<GLRenderTargetInner> t(GLRenderTargetFactory::CreateRTT(GL_RGBA8, 4, 2, 0, 0, false));
  const std::vector<uint8_t> pattern = Pattern(32, 3);
  Fill(*t, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
  ASSERT_TRUE(t->SaveToPath(Path("a.raw")));
  EXPECT_EQ(FileBytes(Path("a.raw")), pattern);
  // Saving leaves the target's own framebuffer bound instead of restoring the earlier binding.
  EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(t->fbo));

  const std::vector<uint8_t> other(32, 0x11);
  // Overwriting the texture first means the pattern can only come back through the file.
  Fill(*t, GL_RGBA, GL_UNSIGNED_BYTE, other.data());
  ASSERT_TRUE(t->LoadFromPath(Path("a.raw")));
  // Loading moves the target to a cache entry keyed by 6408, the unsized GL_RGBA, with flags 0,
  // rather than by the sized format it was created with.
  EXPECT_EQ(t->cache->currentKey, "6408_4_2_0");
  EXPECT_EQ(ReadTarget(*t), pattern);
  ASSERT_TRUE(t->SaveToPath(Path("b.raw")));
  EXPECT_EQ(FileBytes(Path("b.raw")), pattern);
}

TEST_F(RenderTargets, FormatsRoundTripWithTheirOwnBytesPerPixel) {
  struct Case {
    GLenum format;
    int bpp;
    GLenum transferFormat, transferType;
  };
  const Case cases[] = {
      {GL_RGB8, 3, GL_RGB, GL_UNSIGNED_BYTE},
      {GL_RGB, 3, GL_RGB, GL_UNSIGNED_BYTE},
      {GL_RED, 1, GL_RED, GL_UNSIGNED_BYTE},
      {GL_RGBA16F, 8, GL_RGBA, GL_HALF_FLOAT},
      {GL_RGBA32F, 16, GL_RGBA, GL_FLOAT},
  };
  for (const Case& c : cases) {
    // A width of 3 leaves 1- and 3-byte rows unaligned.
    std::unique_ptr<GLRenderTargetInner> t(GLRenderTargetFactory::CreateRTT(c.format, 3, 2, 0, 0, false));
    // Six pixels times the format's size: 18 bytes for RGB, 6 for red, 48 for half floats and 96
    // for floats.
    std::vector<uint8_t> pattern = Pattern(size_t(3) * 2 * c.bpp, 9);
    // Float formats get real numbers because arbitrary bytes can form NaNs, whose bits need not
    // survive a transfer. The values 0.5 to 23.5 are exact in a float.
    if (c.transferType == GL_FLOAT) {
      std::vector<float> values(size_t(3) * 2 * 4);
      std::iota(values.begin(), values.end(), 0.5f);
      pattern.assign(reinterpret_cast<uint8_t*>(values.data()), reinterpret_cast<uint8_t*>(values.data() + values.size()));
    } else if (c.transferType == GL_HALF_FLOAT) {
      std::vector<uint16_t> halves(size_t(3) * 2 * 4);
      // Consecutive bit patterns from 0x3C00 step by 1/1024, so the 24 values run from 1.0 to 1 +
      // 23/1024 and each is distinct.
      for (size_t i = 0; i < halves.size(); ++i) halves[i] = static_cast<uint16_t>(0x3C00 + i);  // 1.0 upwards
      pattern.assign(reinterpret_cast<uint8_t*>(halves.data()), reinterpret_cast<uint8_t*>(halves.data() + halves.size()));
    }
    Fill(*t, c.transferFormat, c.transferType, pattern.data());
    ASSERT_TRUE(t->SaveToPath(Path("f.raw"))) << c.format;
    EXPECT_EQ(FileBytes(Path("f.raw")).size(), pattern.size()) << c.format;
    EXPECT_EQ(FileBytes(Path("f.raw")), pattern) << c.format;
    // Clearing the texture makes the second save depend on the load. It goes to another file, so
    // the bytes of f.raw can't satisfy the check.
    const std::vector<uint8_t> zero(pattern.size(), 0);
    Fill(*t, c.transferFormat, c.transferType, zero.data());
    ASSERT_TRUE(t->LoadFromPath(Path("f.raw"))) << c.format;
    ASSERT_TRUE(t->SaveToPath(Path("g.raw"))) << c.format;
    EXPECT_EQ(FileBytes(Path("g.raw")), pattern) << c.format;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.format;
  }
}

TEST_F(RenderTargets, ATruncatedPixelFileIsRefusedAndChangesNothing) {
  std::unique_ptr<GLRenderTargetInner> t(GLRenderTargetFactory::CreateRTT(GL_RGBA8, 4, 2, 0, 0, false));
  const std::vector<uint8_t> pattern = Pattern(32, 1);
  Fill(*t, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
  // The target needs 4 * 2 * 4 = 32 bytes, so this file ends after 10.
  WriteFile(Path("short.raw"), std::vector<uint8_t>(10, 0xAB));
  const uint32_t fbo = t->fbo, tex = t->tex;
  LogCapture log;
  EXPECT_FALSE(t->LoadFromPath(Path("short.raw")));
  EXPECT_TRUE(log.Has("LoadFromPath: file holds 10 of 32 bytes")) << log.text();
  // The length is checked before the target changes: it keeps the same GL names and the same
  // pixels.
  EXPECT_EQ(t->fbo, fbo);
  EXPECT_EQ(t->tex, tex);
  EXPECT_EQ(ReadTarget(*t), pattern);

  EXPECT_FALSE(t->LoadFromPath(Path("missing.raw")));
  EXPECT_TRUE(log.Has("can't open file:" + Path("missing.raw"))) << log.text();
  // Saving does not create missing directories; the failed open is logged and returned as false.
  EXPECT_FALSE(t->SaveToPath(Path("no/such/dir/x.raw")));
  EXPECT_TRUE(log.Has("can't open file:" + Path("no/such/dir/x.raw"))) << log.text();
}

TEST_F(RenderTargets, AReleasedTargetComesBackFromItsPixelFile) {
  std::unique_ptr<GLRenderTargetInner> t(GLRenderTargetFactory::CreateRTT(GL_RGBA8, 4, 2, RTT_FLAG_DEPTH, 0, false));
  const std::vector<uint8_t> pattern = Pattern(32, 5);
  Fill(*t, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
  ASSERT_TRUE(t->SaveToPath(Path("r.raw")));
  // Taken before the release, which zeroes the field, so that the old name can still be queried
  // afterwards.
  const uint32_t oldFbo = t->fbo;
  EXPECT_TRUE(t->ReleaseGLResource());
  EXPECT_EQ(t->fbo, 0u);
  EXPECT_EQ(t->tex, 0u);
  EXPECT_EQ(t->texDepth, 0u);
  EXPECT_EQ(t->rboDepth, 0u);
  EXPECT_TRUE(t->released);
  EXPECT_FALSE(glIsFramebuffer(oldFbo));
  EXPECT_TRUE(t->cache->caches.empty());
  // The size outlives the release; the later load passes only a path, so the dimensions must come
  // from the target.
  EXPECT_EQ(t->width, 4);
  {
    LogCapture log;
    EXPECT_FALSE(t->SaveToPath(Path("s.raw")));
    EXPECT_TRUE(log.Has("SaveToPath is rtt empty! path:" + Path("s.raw"))) << log.text();
  }
  ASSERT_TRUE(t->LoadFromPath(Path("r.raw")));
  EXPECT_FALSE(t->released);
  EXPECT_NE(t->fbo, 0u);
  EXPECT_NE(t->tex, 0u);
  EXPECT_EQ(t->rboDepth, 0u);  // restored plain
  EXPECT_EQ(ReadTarget(*t), pattern);
}

TEST_F(RenderTargets, MultisampledTargetsCannotBeSaved) {
  std::unique_ptr<GLRenderTargetInner> t(GLRenderTargetFactory::CreateRTT(GL_RGBA8, 4, 2, 0, 4, false));
  // The refusal leaves no file behind, not even an empty one.
  EXPECT_FALSE(t->SaveToPath(Path("ms.raw")));
  EXPECT_FALSE(fs::exists(Path("ms.raw")));
}

TEST_F(RenderTargets, BindMakesARegisteredTargetCurrent) {
  std::shared_ptr<GLRenderTarget> a = g_context.CheckAndCreateRTT("a", 4, 4, 0, 0, false, GL_RGBA8);
  // This target comes straight from the factory, so g_context's maps do not know it and bind can't
  // make it current. bindonly changes the framebuffer binding without touching CurRtt.
  std::unique_ptr<GLRenderTargetInner> loose(GLRenderTargetFactory::CreateRTT(GL_RGBA8, 4, 4, 0, 0, false));
  a->bind();
  EXPECT_EQ(GLRenderTarget::CurRtt, a.get());
  EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(a->fbo));
  loose->bindonly();
  EXPECT_EQ(GLRenderTarget::CurRtt, a.get());
  EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(loose->fbo));
  LogCapture log;
  loose->bind();
  EXPECT_TRUE(log.Has("debug_bind GLRenderTarget::updateCurRtt failed")) << log.text();
  EXPECT_EQ(GLRenderTarget::CurRtt, a.get());
}

TEST_F(RenderTargets, DestroyedTargetsLeaveNoDanglingReferences) {
  std::shared_ptr<GLRenderTarget> a = g_context.CheckAndCreateRTT("a", 4, 4, 0, 0, false, GL_RGBA8);
  a->bind();
  const uint32_t fbo = a->fbo, tex = a->tex;
  a.reset();
  // The map holds the last reference once the local one is reset, so this erase destroys the
  // target. Its destructor must clear CurRtt and both lookup maps, or they would keep pointers to
  // freed memory.
  g_context.m_rtts.erase("a");
  EXPECT_EQ(GLRenderTarget::CurRtt, nullptr);
  EXPECT_EQ(g_context.m_rtt_by_fbo.count(fbo), 0u);
  EXPECT_EQ(g_context.m_rtt_by_tex.count(tex), 0u);
  EXPECT_FALSE(glIsFramebuffer(fbo));

  // A wrapper owns nothing and removes only entries that name it.
  TestFramebuffer host(2, 2);
  std::shared_ptr<GLRenderTarget> owner = g_context.CheckAndCreateRTT("b", 2, 2, 0, 0, false, GL_RGBA8);
  {
    // The wrapper carries the owner's framebuffer name, so its destructor finds a map entry under
    // that name that points to another object.
    std::unique_ptr<GLRenderTarget> wrapper(
        GLRenderTargetFactory::CopyOutterRTT(static_cast<int>(owner->fbo), 2, 2, static_cast<int>(host.texture())));
  }
  EXPECT_EQ(g_context.m_rtt_by_fbo.at(owner->fbo), owner.get());
  EXPECT_TRUE(glIsTexture(host.texture()));
  EXPECT_TRUE(glIsFramebuffer(owner->fbo));
}

TEST_F(RenderTargets, NamedTargetsAreCreatedOnceAndRegisteredUnderTheirCurrentNames) {
  LogCapture log;
  std::shared_ptr<GLRenderTarget> a = g_context.CheckAndCreateRTT("g_rtt", 8, 8, 2, 0, false, GL_RGBA8);
  EXPECT_TRUE(log.Has("MEM_DEBUG CheckAndCreateRTT new g_rtt, tex:" + std::to_string(a->tex))) << log.text();
  EXPECT_EQ(a->GetName(), "g_rtt");
  const uint32_t oldFbo = a->fbo, oldTex = a->tex;
  // Asking again for a known name with another size updates the existing object, so pointers
  // already handed out stay valid and see the new width.
  std::shared_ptr<GLRenderTarget> b = g_context.CheckAndCreateRTT("g_rtt", 16, 8, 2, 0, false, GL_RGBA8);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->width, 16);
  EXPECT_EQ(g_context.m_rtts.size(), 1u);
  EXPECT_EQ(g_context.m_rtt_by_fbo.at(b->fbo), b.get());
  EXPECT_EQ(g_context.m_rtt_by_tex.at(b->tex), b.get());
  // GL may hand a freed name out again, so the old entry must be gone only if the name really
  // changed.
  if (oldFbo != b->fbo) {
    EXPECT_EQ(g_context.m_rtt_by_fbo.count(oldFbo), 0u);
  }
  if (oldTex != b->tex) {
    EXPECT_EQ(g_context.m_rtt_by_tex.count(oldTex), 0u);
  }
  // A multisampled target has no colour texture, and texture 0 names no target.
  g_context.CheckAndCreateRTT("ms", 8, 8, 0, 4, false, GL_RGBA8);
  EXPECT_EQ(g_context.m_rtt_by_tex.count(0), 0u);
}

}  // namespace
}  // namespace kelo::test
