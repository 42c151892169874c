/*
 * Checks how the global context makes, tracks and gives up its GL objects. A normal release
 * deletes them, while the safe variants only forget their names, as for a device that is already
 * gone; both raise the device age. The tests create real objects, run one of these paths, then ask
 * GL whether each name still exists. The context and its pending lists are shared by all the
 * tests, so each one reads the age beforehand and compares differences, and leftovers have to be
 * cleared. Copying between textures and the shared quad are covered as well.
 */
#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"

#include "core/api/kelo_frame_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_technique.h"
#include "support/gl_test.h"
#include "tests/core/gl/render_target_support.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

TEST(Context, BuiltAtLoadWithoutGL) {
  EXPECT_EQ(g_context.m_gl_error, 0);
  EXPECT_FALSE(g_context.m_rtt_cache_enabled);
  EXPECT_EQ(g_context.m_quad_vao, 0u);
  EXPECT_TRUE(g_context.m_rtts.empty());
  g_context.RecordGLError(0x0506);
  g_context.RecordGLError(0x0502);
  EXPECT_EQ(g_context.m_gl_error, 0x0506);
  g_context.m_gl_error = 0;
  // The name goes on the program list, which is where this and the later tests look for it.
  KeloContext::NonGLThreadDeleteTexture(42);
  EXPECT_EQ(KeloContext::g_gl_pending_discard_program.back(), 42u);
  // 42 was never made by GL, so it must not stay queued for a later release.
  KeloContext::g_gl_pending_discard_program.clear();
}

// Shared buffers of the GL layer, named buffers and queued names, as a GL release sees them.
struct GLObjects {
  // Needs a current GL context. Each object is made through the path that registers it, so a
  // release has to find them all by its own bookkeeping.
  GLObjects() {
    GLTechniqueBase t;
    t.SetFragmentShader("void main(){ gl_FragColor = vec4(1.0); }");
    TestFramebuffer fb(2, 2);
    fb.Bind();
    // Drawing is what creates the shared quad buffer, so its name can be read only after this
    // call.
    EXPECT_TRUE(t.DrawScreenQuad(true));
    quad = GLTechniqueBase::g_screen_quad_vbo;
    small = GLBuffer::MakeSmallVBO({1.f, 2.f});
    managed = GLBuffer::UpdateManagedArrayBuffer("m", 0, 4, "abc");
    glGenBuffers(1, &named);
    glBindBuffer(GL_ARRAY_BUFFER, named);  // a name becomes a buffer when first bound
    g_context.m_vbos["named"] = named;
    glGenBuffers(1, &queued);
    glBindBuffer(GL_ARRAY_BUFFER, queued);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    KeloContext::g_gl_pending_discard_buffer.push_back(queued);
    queuedProgram = glCreateProgram();
    KeloContext::NonGLThreadDeleteTexture(queuedProgram);
  }
  std::vector<GLuint> buffers() const { return {quad, small, managed, named, queued}; }
  GLuint quad = 0, small = 0, managed = 0, named = 0, queued = 0, queuedProgram = 0;
};

// The caller reads the age before the release and passes the value it expects after it.
void ExpectForgotten(int age) {
  EXPECT_EQ(GLTechniqueBase::g_screen_quad_vbo, 0u);
  EXPECT_EQ(GLBuffer::g_small_vbo, 0u);
  EXPECT_TRUE(GLBuffer::managed_vbos_.empty());
  EXPECT_TRUE(g_context.m_vbos.empty());
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_program.empty());
  EXPECT_EQ(g_context.m_device_age, age);
}

// A straight copy of the uploaded input into a target of its size is a blit of the same bytes;
// a copy that flips or swaps still draws; the blit's read framebuffer goes with a release.
using CopyTexture = RenderTargetFixture<GLTest>;

TEST_F(CopyTexture, StraightCopyOfTheUploadedInputIsABlitOfTheSameBytes) {
  constexpr int kW = 4, kH = 3;
  std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
  // 37 and the prime 251 share no factor, so all 48 bytes differ; byte 7, for example, is 259 %
  // 251 = 8. A shifted, mirrored or swapped pixel can't match by chance.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 % 251);
  const uint32_t upload = UpdateTextureRGBA(pixels.data(), kW, kH);
  ASSERT_NE(upload, 0u);
  std::shared_ptr<GLRenderTarget> target = g_context.CheckAndCreateRTT("copy_test", kW, kH, 0, 0, false, GL_RGBA8);
  ASSERT_TRUE(target);
  auto at = [&](int x, int y, int c) { return pixels[size_t((y * kW + x) * 4 + c)]; };
  // Each row gives the copy options, whether a blit is expected, and how to find the source of an
  // output pixel. Mirroring takes x = 0 from x = 3 at width 4.
  const struct {
    const char* what;
    int flips, swap;
    bool blit;
    int (*source_x)(int);
    bool swapped;
  } cases[] = {
      {"straight", 0, 0, true, [](int x) { return x; }, false},
      {"red and blue exchanged", 0, 1, false, [](int x) { return x; }, true},
      {"mirrored", 4, 0, false, [](int x) { return kW - 1 - x; }, false},
  };
  for (const auto& c : cases) {
    target->bind();
    glViewport(0, 0, kW, kH);
    // The counter keeps running across cases, so only its growth over this one copy is compared.
    const uint64_t copies = FramePassCounts().copies;
    g_context.CopyTex(upload, 0, c.flips, c.swap);
    EXPECT_EQ(FramePassCounts().copies - copies, c.blit ? 1u : 0u) << c.what;
    std::vector<uint8_t> read(pixels.size());
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          // 2 - ch exchanges channels 0 and 2 and leaves 1 in place. Alpha is kept out, as 2 - 3
          // would index before the pixel.
          const int from = c.swapped && ch != 3 ? 2 - ch : ch;
          EXPECT_EQ(read[size_t((y * kW + x) * 4 + ch)], at(c.source_x(x), y, from)) << c.what << " " << x << "," << y;
        }
  }
  // The blit leaves its read framebuffer in the context for reuse, so the name is still set until
  // the release below.
  EXPECT_NE(g_context.m_copy_read_fbo, 0u);
  EXPECT_EQ(GLErrorNow(), 0u);
  target.reset();
  g_context.ReleaseGLResources();
  EXPECT_EQ(g_context.m_copy_read_fbo, 0u);
}

TEST_F(GLTest, ReleaseDeletesSharedAndQueuedObjects) {
  LoadGL();
  GLObjects objects;
  // Read after the objects are built and just before the release, so exactly one step is measured.
  const int age = g_context.m_device_age;
  g_context.ReleaseGLResources();
  ExpectForgotten(age + 1);
  for (GLuint b : objects.buffers()) EXPECT_FALSE(glIsBuffer(b)) << b;
  EXPECT_FALSE(glIsProgram(objects.queuedProgram));
  EXPECT_FALSE(IS_SAFE_RELEASE);
}

TEST_F(GLTest, SafeReleaseOnlyForgets) {
  LoadGL();
  GLObjects objects;
  const int age = g_context.m_device_age;
  g_context.ReleaseGLResourcesSafe();
  ExpectForgotten(age + 1);
  // The context is in fact alive, so GL can still confirm that none of the names was deleted.
  for (GLuint b : objects.buffers()) EXPECT_TRUE(glIsBuffer(b)) << b;
  EXPECT_TRUE(glIsProgram(objects.queuedProgram));
  EXPECT_FALSE(IS_SAFE_RELEASE);
  // Device loss raises the age once more even though nothing is left to forget, hence age + 2 in
  // total.
  g_context.OnDeviceLostSafe();
  EXPECT_EQ(g_context.m_device_age, age + 2);
  EXPECT_FALSE(IS_SAFE_RELEASE);
}

}  // namespace
}  // namespace kelo::test

namespace kelo::test {
namespace {

TEST_F(GLTest, QuadVertexArrayIsMadeOnceUntilARelease) {
  LoadGL();
  const GLuint vao = g_context.CheckGlobalQuadVAO();
  const GLuint vbo = g_context.m_vbos.at("g_screen_quad_vbo");
  EXPECT_NE(vao, 0u);
  EXPECT_EQ(g_context.CheckGlobalQuadVAO(), vao);
  // The second call must reuse the buffer as well as the vertex array, so there is still a single
  // entry.
  EXPECT_EQ(g_context.m_vbos.size(), 1u);
  // Room for four pairs of floats. Index 2 is the first value of the second pair and index 7 the
  // last value of the fourth.
  float corners[8] = {};
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(corners), corners);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(corners[2], 1.f);
  EXPECT_EQ(corners[7], 1.f);
  const int age = g_context.m_device_age;
  g_context.ReleaseGLResources();
  // A second release in a row has nothing to delete but still counts as a step of the device age.
  g_context.ReleaseGLResources();
  EXPECT_EQ(g_context.m_device_age, age + 2);
  EXPECT_FALSE(glIsBuffer(vbo));
  EXPECT_FALSE(glIsVertexArray(vao));
  EXPECT_NE(g_context.CheckGlobalQuadVAO(), 0u);
  EXPECT_EQ(g_context.m_vbos.count("g_screen_quad_vbo"), 1u);
  g_context.ReleaseGLResources();
}

// A lost device: items go, handles restart at 1, and no GL object is deleted.
TEST_F(GLTest, SafeDeviceLossForgetsWithoutDeleting) {
  LoadGL();
  auto item = std::make_shared<CRawItem>();
  ASSERT_EQ(CreateItemLocked(item, {}, "({ Destroy: function () {} })"), 1);
  const GLuint vao = g_context.CheckGlobalQuadVAO();
  const GLuint vbo = g_context.m_vbos.at("g_screen_quad_vbo");
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The same texture is known in two places, as the input texture and as a queued name, so both
  // have to be forgotten without a delete.
  g_context.m_rgba_input_tex = tex;
  KeloContext::g_gl_pending_discard_texture_obj.push_back(tex);
  g_context.OnDeviceLostSafe();
  EXPECT_TRUE(glIsBuffer(vbo));
  EXPECT_TRUE(glIsVertexArray(vao));
  EXPECT_TRUE(glIsTexture(tex));
  EXPECT_EQ(g_context.m_rgba_input_tex, 0u);
  EXPECT_EQ(g_context.m_quad_vao, 0u);
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_texture_obj.empty());
  EXPECT_TRUE(g_context.m_items.empty());
  EXPECT_FALSE(IS_SAFE_RELEASE);
  EXPECT_EQ(CreateItemLocked(std::make_shared<CRawItem>(), {}, "({})"), 1);
  g_context.DestroyAllItems();
  // The context no longer knows these names, so the test has to delete them itself.
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteTextures(1, &tex);
}

TEST_F(GLTest, DestroyAllDeletesPendingNamesButVertexArrays) {
  LoadGL();
  GLuint tex = 0, vao = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glBindVertexArray(0);
  KeloContext::g_gl_pending_discard_texture_obj.push_back(tex);
  KeloContext::g_gl_pending_discard_vao.push_back(vao);
  // Queued textures are deleted here, but the vertex array stays alive and queued until the
  // pending objects are deleted explicitly.
  g_context.DestroyAllItems();
  EXPECT_FALSE(glIsTexture(tex));
  EXPECT_TRUE(glIsVertexArray(vao));
  EXPECT_EQ(KeloContext::g_gl_pending_discard_vao.size(), 1u);
  g_context.DeletePendingGLObjects();
  EXPECT_FALSE(glIsVertexArray(vao));
}

}  // namespace
}  // namespace kelo::test
