// The GL layer's seam reads and writes the context's own state.
#include "core/gl/context_seam.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/kelo_context.h"

namespace kelo::test {
namespace {

// Every list is emptied before each kind is queued, then all five are compared, so a name that
// lands on a wrong list fails too. The order 7, 9 must be kept.
TEST(GLSeam, QueuesEachKindOnItsOwnList) {
  const struct {
    GLObjectKind kind;
    std::vector<uint32_t>* list;
  } cases[] = {
      {GLObjectKind::kBuffer, &KeloContext::g_gl_pending_discard_buffer},
      {GLObjectKind::kProgram, &KeloContext::g_gl_pending_discard_program},
      {GLObjectKind::kTexture, &KeloContext::g_gl_pending_discard_texture_obj},
      {GLObjectKind::kFramebuffer, &KeloContext::g_gl_pending_discard_fbo},
      {GLObjectKind::kVertexArray, &KeloContext::g_gl_pending_discard_vao},
  };
  for (const auto& c : cases) {
    for (const auto& other : cases) other.list->clear();
    QueueGLDelete(c.kind, 7);
    QueueGLDelete(c.kind, 9);
    for (const auto& other : cases) {
      const std::vector<uint32_t> expected =
          other.list == c.list ? std::vector<uint32_t>{7, 9} : std::vector<uint32_t>{};
      EXPECT_EQ(*other.list, expected) << static_cast<int>(c.kind);
    }
  }
  // The lists are static and outlive the test. 7 and 9 are made-up names that a later release
  // would otherwise pass to GL.
  for (const auto& c : cases) c.list->clear();
}

TEST(GLSeam, ReadsAndWritesTheContext) {
  RecordGLError(0x0506);
  RecordGLError(0x0502);
  EXPECT_EQ(g_context.m_gl_error, 0x0506);  // the first error stays
  // Since the first error sticks, one left here would hide errors recorded by later tests.
  g_context.m_gl_error = 0;

  const int age = g_context.m_device_age;
  g_context.m_device_age = -1;  // meshes compare the counter as unsigned
  EXPECT_EQ(DeviceAge(), 0xFFFFFFFFu);
  g_context.m_device_age = age;

  // Checks both states and puts the flag back to off, because the context is shared.
  EXPECT_FALSE(RttCacheEnabled());
  g_context.m_rtt_cache_enabled = true;
  EXPECT_TRUE(RttCacheEnabled());
  g_context.m_rtt_cache_enabled = false;
}

}  // namespace
}  // namespace kelo::test
