/*
 * Exercises GLRenderTargetCache, which turns a render-target request into a text key and then
 * finds the matching entry or builds its framebuffer and attachments. A request makes its
 * configuration the current one, and getCurrentCache gives the tests the GL names to inspect. Two
 * globals steer what happens to entries: m_rtt_cache_enabled decides whether earlier
 * configurations survive the next request, and IS_SAFE_RELEASE whether dropping one deletes its GL
 * objects or only forgets them.
 */
#include "core/gl/gl_render_target_cache.h"

#include <string>
#include <vector>

#include "core/gl/gl_capabilities.h"
#include "core/api/kelo_c_api.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/render_target_support.h"

namespace kelo::test {
namespace {

using RenderTargetCache = RenderTargetFixture<GLTest>;

// Sorted so that comparisons do not depend on the map's order. The order is that of text, so
// "32856_128_128_0" comes before "32856_64_64_0".
std::vector<std::string> Keys(const GLRenderTargetCache& cache) {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : cache.caches) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST_F(RenderTargetCache, KeysNameEveryParameterOfTheRequest) {
  // The keys hold GL constants in decimal, such as 32856 for GL_RGBA8 and 9728 for GL_NEAREST.
  // CreateRTT1 puts the size first, the other two the format, and CreateRTT3 ends with the sample
  // count.
  struct Case {
    const char* what;
    void (*request)(GLRenderTargetCache&);
    const char* key;
  };
  const Case cases[] = {
      {"single-sampled with depth", [](GLRenderTargetCache& c) { c.CreateRTT2(GL_RGBA8, 720, 1280, 2); },
       "32856_720_1280_2"},
      {"unsized, no flags", [](GLRenderTargetCache& c) { c.CreateRTT2(GL_RGBA, 4, 2, 0); }, "6408_4_2_0"},
      {"multisampled with depth", [](GLRenderTargetCache& c) { c.CreateRTT3(GL_RGBA8, 64, 32, 2, 4, false); },
       "32856_64_32_2_4"},
      {"filter type", [](GLRenderTargetCache& c) { c.CreateRTT1(64, 64, true, GL_RGBA8, GL_NEAREST); },
       "64_64_1_32856_9728"},
  };
  for (const Case& c : cases) {
    // A fresh cache for each case, so the list of keys must hold exactly the one just requested.
    GLRenderTargetCache cache;
    c.request(cache);
    EXPECT_EQ(cache.currentKey, c.key) << c.what;
    ASSERT_NE(cache.getCurrentCache(), nullptr) << c.what;
    EXPECT_NE(cache.getCurrentCache()->fbo, 0u) << c.what;
    EXPECT_EQ(Keys(cache), std::vector<std::string>{c.key}) << c.what;
  }
  EXPECT_EQ(g_context.m_gl_error, 0);
}

TEST_F(RenderTargetCache, WithTheStateOffOnlyTheLastConfigurationLives) {
  GLRenderTargetCache cache;
  cache.CreateRTT2(GL_RGBA8, 64, 64, 0);
  // A copy, because the next request removes the entry and a pointer to it would dangle.
  const cacheInfo first = *cache.getCurrentCache();
  cache.CreateRTT2(GL_RGBA8, 128, 128, 0);
  EXPECT_EQ(Keys(cache), std::vector<std::string>{"32856_128_128_0"});
  EXPECT_FALSE(glIsFramebuffer(first.fbo));
  EXPECT_FALSE(glIsTexture(first.tex));
  EXPECT_EQ(cache.width, 128);
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, cache.getCurrentCache()->tex);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(width, 128);
}

TEST_F(RenderTargetCache, TheCApiSwitchKeepsThenPrunes) {
  vkSetRttCacheState(true);
  EXPECT_TRUE(g_context.m_rtt_cache_enabled);
  GLRenderTargetCache cache;
  cache.CreateRTT2(GL_RGBA8, 64, 64, 0);
  const cacheInfo small = *cache.getCurrentCache();
  cache.CreateRTT2(GL_RGBA8, 128, 128, 0);
  const cacheInfo large = *cache.getCurrentCache();
  {
    LogCapture log;
    cache.CreateRTT2(GL_RGBA8, 64, 64, 0);
    EXPECT_TRUE(log.Has("CreateRTT2 find one cache")) << log.text();
    // Building would log a texture creation, so its absence shows that the entry was reused as it
    // stood.
    EXPECT_FALSE(log.Has("glCreateTexture")) << log.text();
  }
  EXPECT_EQ(cache.getCurrentCache()->fbo, small.fbo);
  EXPECT_EQ(cache.getCurrentCache()->tex, small.tex);
  EXPECT_EQ(Keys(cache), (std::vector<std::string>{"32856_128_128_0", "32856_64_64_0"}));
  EXPECT_TRUE(glIsFramebuffer(large.fbo));

  // Switched off, the next request prunes, even one that finds its entry.
  vkSetRttCacheState(false);
  cache.CreateRTT2(GL_RGBA8, 64, 64, 0);
  EXPECT_EQ(Keys(cache), std::vector<std::string>{"32856_64_64_0"});
  // The request matches the 64 x 64 entry, so the 128 x 128 one is dropped and its objects
  // deleted.
  EXPECT_FALSE(glIsFramebuffer(large.fbo));
  EXPECT_TRUE(glIsFramebuffer(small.fbo));
}

TEST_F(RenderTargetCache, RequestsBuildWhatTheirFlagsAsk) {
  struct Case {
    int flags;
    bool colour, depthBuffer, depthTexture;
    GLint filter, wrap;
  };
  const Case cases[] = {
      {0, true, false, false, GL_LINEAR, GL_CLAMP_TO_EDGE},
      {RTT_FLAG_DEPTH, true, true, false, GL_LINEAR, GL_CLAMP_TO_EDGE},
      {RTT_FLAG_DEPTH | RTT_FLAG_DEPTH_TEXTURE, true, false, true, GL_LINEAR, GL_CLAMP_TO_EDGE},
      {RTT_FLAG_NEAREST | RTT_FLAG_CLAMP_TO_BORDER, true, false, false, GL_NEAREST, GL_CLAMP_TO_BORDER},
      {RTT_FLAG_NO_COLOR | RTT_FLAG_DEPTH | RTT_FLAG_DEPTH_TEXTURE, false, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    GLRenderTargetCache cache;
    cache.CreateRTT2(GL_RGBA8, 16, 8, c.flags);
    const cacheInfo& e = *cache.getCurrentCache();
    EXPECT_EQ(e.tex != 0, c.colour) << c.flags;
    // Depth lives in a renderbuffer or in a texture, not in both: adding RTT_FLAG_DEPTH_TEXTURE
    // leaves rbo at 0 and fills texDepth instead.
    EXPECT_EQ(e.rbo != 0, c.depthBuffer) << c.flags;
    EXPECT_EQ(e.texDepth != 0, c.depthTexture) << c.flags;
    // Without a colour texture there is no filter or wrap to read, so the zeros in the last case
    // are not compared.
    if (c.colour) {
      EXPECT_EQ(TexParameter(e.tex, GL_TEXTURE_MIN_FILTER), c.filter) << c.flags;
      EXPECT_EQ(TexParameter(e.tex, GL_TEXTURE_WRAP_S), c.wrap) << c.flags;
    }
    if (c.depthTexture) {
      // These two settings make a shadow sampler return the result of a comparison instead of the
      // depth: a reference of 0.4 passes against a stored 0.5, and 0.6 does not.
      EXPECT_EQ(TexParameter(e.texDepth, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE) << c.flags;
      EXPECT_EQ(TexParameter(e.texDepth, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL) << c.flags;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, e.fbo);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << c.flags;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  EXPECT_EQ(g_context.m_gl_error, 0);
}

TEST_F(RenderTargetCache, BuildingLeavesTheCallersBindingsInPlace) {
  // The bindings are non-zero on purpose, as code that simply bound 0 after building would
  // otherwise go unnoticed.
  TestFramebuffer host(2, 2);
  GLuint rbo = 0;
  glGenRenderbuffers(1, &rbo);
  glBindRenderbuffer(GL_RENDERBUFFER, rbo);
  GLRenderTargetCache cache;
  cache.CreateRTT2(GL_RGBA8, 8, 8, RTT_FLAG_DEPTH);
  cache.CreateRTT3(GL_RGBA8, 8, 8, RTT_FLAG_DEPTH, 4, false);
  EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(host.fbo()));
  GLint bound = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(rbo));
  glDeleteRenderbuffers(1, &rbo);
}

TEST_F(RenderTargetCache, MultisampledConfigurationsHaveRenderbuffersOnly) {
  GLRenderTargetCache cache;
  cache.CreateRTT3(GL_RGBA8, 32, 16, RTT_FLAG_DEPTH, 4, true);
  const cacheInfo& e = *cache.getCurrentCache();
  EXPECT_EQ(e.tex, 0u);
  // Colour is held in the multisampled renderbuffer rbo_ms, while rbo is the depth buffer the flag
  // asked for. There is no texture, so this configuration cannot be sampled directly.
  EXPECT_NE(e.rbo_ms, 0u);
  EXPECT_NE(e.rbo, 0u);
  EXPECT_EQ(cache.samples, 4);
  EXPECT_TRUE(cache.is_multisampleEXT);
  glBindRenderbuffer(GL_RENDERBUFFER, e.rbo_ms);
  GLint samples = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  EXPECT_EQ(samples, 4);
  EXPECT_EQ(g_context.m_gl_error, 0);
}

TEST_F(RenderTargetCache, SampleCountsAboveTheDriversLimitAreClamped) {
  const int max = GLRenderTargetCache::MaxSamples();
  // A limit of 1 would leave no multisampled configuration to build.
  ASSERT_GE(max, 2);
  GLRenderTargetCache cache;
  cache.CreateRTT3(GL_RGBA8, 8, 8, 0, max * 16, false);
  EXPECT_EQ(cache.samples, max);
  // The key carries the clamped count, not the requested one. With a limit of 8, a request for 128
  // samples ends in _8, the key that a request for 8 would have.
  EXPECT_EQ(cache.currentKey, "32856_8_8_0_" + std::to_string(max));
  glBindFramebuffer(GL_FRAMEBUFFER, cache.getCurrentCache()->fbo);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(g_context.m_gl_error, 0);
}

TEST_F(RenderTargetCache, FilterTypeRequestsDifferingInDepthDoNotShareAConfiguration) {
  // Earlier entries have to stay alive here, or the third request would build a new framebuffer
  // instead of finding the first.
  g_context.m_rtt_cache_enabled = true;
  GLRenderTargetCache cache;
  cache.CreateRTT1(64, 64, false, GL_RGBA8, GL_LINEAR);
  const cacheInfo plain = *cache.getCurrentCache();
  EXPECT_EQ(plain.rbo, 0u);
  EXPECT_EQ(TexParameter(plain.tex, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  // Size, format and filter are as before; only the depth argument differs, and it has its own
  // field in the key.
  cache.CreateRTT1(64, 64, true, GL_RGBA8, GL_LINEAR);
  EXPECT_NE(cache.getCurrentCache()->fbo, plain.fbo);
  EXPECT_NE(cache.getCurrentCache()->rbo, 0u);
  cache.CreateRTT1(64, 64, false, GL_RGBA8, GL_LINEAR);
  EXPECT_EQ(cache.getCurrentCache()->fbo, plain.fbo);
  EXPECT_EQ(cache.caches.size(), 2u);
}

TEST_F(RenderTargetCache, CreatedFormatFollowsTheCurrentConfiguration) {
  g_context.m_rtt_cache_enabled = true;
  GLRenderTargetCache cache;
  cache.CreateRTT2(GL_RGBA16F, 4, 4, 0);
  cache.CreateRTT2(GL_RGBA8, 4, 4, 0);
  EXPECT_EQ(cache.createdFormat, GL_RGBA8);
  // This request finds its entry and builds nothing, so createdFormat has to be updated on that
  // path too.
  cache.CreateRTT2(GL_RGBA16F, 4, 4, 0);
  EXPECT_EQ(cache.createdFormat, GL_RGBA16F);
}

TEST_F(RenderTargetCache, ARefusedColourFormatFallsBackToRgba) {
  LogCapture log;
  GLRenderTargetCache cache;
  cache.CreateRTT2(0x1904 /* GL_GREEN: no texture format */, 4, 4, 0);
  EXPECT_TRUE(log.Has("CreateRTT2: create texture failed!!!")) << log.text();
  EXPECT_NE(cache.getCurrentCache()->tex, 0u);
  // Tells what was really made, so it can differ from the format that was requested.
  EXPECT_EQ(cache.createdFormat, GL_RGBA);
  EXPECT_EQ(g_context.m_gl_error, 0);
}

TEST_F(RenderTargetCache, AnIncompleteFramebufferIsStoredAsTheContextsError) {
  LogCapture log;
  GLRenderTargetCache cache;
  // A depth format cannot be a colour attachment.
  cache.CreateRTT2(GL_DEPTH_COMPONENT16, 4, 4, 0);
  EXPECT_TRUE(log.Has("CreateRTT2: Framebuffer is not complete!!!")) << log.text();
  EXPECT_EQ(g_context.m_gl_error, GL_INVALID_FRAMEBUFFER_OPERATION);
  // Plants a different error to see whether it is overwritten. The next request uses width 8 and
  // so has a new key, which makes the framebuffer be built and fail again instead of being found.
  g_context.m_gl_error = GL_INVALID_OPERATION;
  cache.CreateRTT2(GL_DEPTH_COMPONENT16, 8, 4, 0);
  EXPECT_EQ(g_context.m_gl_error, GL_INVALID_OPERATION);  // the first error is kept
}

TEST_F(RenderTargetCache, SafeReleaseForgetsWithoutDeleting) {
  g_context.m_rtt_cache_enabled = true;
  // Holds copies of the entries, since their GL names are checked after the cache is gone.
  std::vector<cacheInfo> built;
  {
    GLRenderTargetCache cache;
    cache.CreateRTT2(GL_RGBA8, 4, 4, RTT_FLAG_DEPTH);
    built.push_back(*cache.getCurrentCache());
    cache.CreateRTT2(GL_RGBA8, 8, 8, RTT_FLAG_DEPTH);
    built.push_back(*cache.getCurrentCache());
    IS_SAFE_RELEASE = true;
    // Takes the two entries down to one; the destructor deals with the other.
    cache.cleanCache();
    EXPECT_EQ(cache.caches.size(), 1u);
  }  // the destructor runs under the flag too
  // Reset before the next block, which expects real deletion.
  IS_SAFE_RELEASE = false;
  // The objects still exist in GL although no cache knows their names any more.
  for (const cacheInfo& e : built) {
    EXPECT_TRUE(glIsFramebuffer(e.fbo));
    EXPECT_TRUE(glIsTexture(e.tex));
    EXPECT_TRUE(glIsRenderbuffer(e.rbo));
  }
  {
    GLRenderTargetCache cache;
    cache.CreateRTT2(GL_RGBA8, 4, 4, RTT_FLAG_DEPTH);
    const cacheInfo e = *cache.getCurrentCache();
    // With the flag off, the same kind of release deletes the GL objects and removes the entry, so
    // nothing is current afterwards.
    cache.cleanCurrentCacheGLResource();
    EXPECT_EQ(cache.getCurrentCache(), nullptr);
    EXPECT_TRUE(cache.caches.empty());
    EXPECT_FALSE(glIsFramebuffer(e.fbo));
    EXPECT_FALSE(glIsRenderbuffer(e.rbo));
  }
}

TEST_F(RenderTargetCache, PrintsItsEntries) {
  LogCapture log;
  GLRenderTargetCache cache;
  cache.printCacheInfo();  // nothing current yet
  cache.CreateRTT2(GL_RGBA8, 4, 4, 0);
  cache.printCacheInfo();
  // Comes from the first print, where the key is empty and the numbers are 0 because there is no
  // entry to read.
  EXPECT_TRUE(log.Has("current key:  w: 0 h: 0  fbo 0 tex 0")) << log.text();
  EXPECT_TRUE(log.Has("key: 32856_4_4_0  fbo: ")) << log.text();
  EXPECT_TRUE(log.Has("print cache info --------------------------")) << log.text();
}

}  // namespace
}  // namespace kelo::test
