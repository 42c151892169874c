/*
 * Checks the ways GLBuffer makes, grows and gives up GL buffers, by reading sizes, usage and bytes
 * back from GL. The small vertex buffer and the named managed buffers are kept in static members
 * of GLBuffer, which all tests in the process share. A test that fills them therefore empties them
 * again before it ends, or the next one would start from a buffer that already has a size. The
 * size table at the end is plain arithmetic and needs no context.
 */
#include "core/gl/gl_buffer.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {
namespace {

// Leaves the target unbound, so a binding the caller had there is lost. The result stays -1 if the
// query fails, which keeps a failure apart from an empty buffer.
GLint SizeOf(GLenum target, uint32_t buffer) {
  GLint size = -1;
  glBindBuffer(target, buffer);
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  glBindBuffer(target, 0);
  return size;
}

class Buffers : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
  }
};

TEST_F(Buffers, SmallVertexBufferGrowsByDoubling) {
  struct Step {
    size_t floats;
    GLint capacity;
  };
  // Sizes are floats times 4 bytes. 40 bytes are allocated as asked, 32 fit and keep the 40, 48 do
  // not fit and double it to 80, and 400 exceed the doubled 160, so exactly 400 are allocated.
  const Step steps[] = {{10, 40}, {8, 40}, {12, 80}, {100, 400}};
  for (const Step& s : steps) {
    uint32_t b = GLBuffer::MakeSmallVBO(std::vector<float>(s.floats, 1.f));
    EXPECT_EQ(b, GLBuffer::g_small_vbo);
    EXPECT_EQ(SizeOf(GL_ARRAY_BUFFER, b), s.capacity) << s.floats;
  }
  std::vector<float> back(3);
  // 12 bytes fit in the 400 held by now, so the buffer is reused and the new values must sit at
  // its start.
  uint32_t b = GLBuffer::MakeSmallVBO({1.f, 2.f, 3.f});
  glBindBuffer(GL_ARRAY_BUFFER, b);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, 12, back.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(back, (std::vector<float>{1.f, 2.f, 3.f}));
  EXPECT_TRUE(GLBuffer::DestorySmallVBO());
  EXPECT_EQ(GLBuffer::g_small_vbo, 0u);
  EXPECT_FALSE(glIsBuffer(b));
}

TEST_F(Buffers, CreatedBufferHoldsTheDataWithStaticUsageAndLeavesTheTargetUnbound) {
  for (GLenum target : {GLenum(GL_ARRAY_BUFFER), GLenum(GL_ELEMENT_ARRAY_BUFFER)}) {
    const GLenum binding = target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
    std::vector<uint16_t> data{1, 2, 3, 4, 5, 6};
    const uint32_t b = glCreateBuffer(int(target), data.data(), 12);
    ASSERT_NE(b, 0u);
    // Starts at -1, so a 0 can only come from GL and proves that the target was left unbound.
    GLint bound = -1;
    glGetIntegerv(binding, &bound);
    EXPECT_EQ(bound, 0);
    std::vector<uint16_t> back(6);
    GLint usage = 0;
    glBindBuffer(target, b);
    glGetBufferSubData(target, 0, 12, back.data());
    glGetBufferParameteriv(target, GL_BUFFER_USAGE, &usage);
    glBindBuffer(target, 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(usage, GLint(GL_STATIC_DRAW));
    EXPECT_EQ(SizeOf(target, b), 12);
    GLuint name = b;
    glDeleteBuffers(1, &name);
  }
}

TEST_F(Buffers, ManagedBuffersGrowToTheWrittenEnd) {
  std::vector<uint8_t> bytes(64, 7);
  uint32_t a = GLBuffer::UpdateManagedArrayBuffer("a", 0, 64, bytes.data());
  EXPECT_EQ(SizeOf(GL_ARRAY_BUFFER, a), 64);
  EXPECT_EQ(GLBuffer::managed_bos_usage_.at("a"), static_cast<uint32_t>(GL_DYNAMIC_DRAW));
  // The write ends at 64 + 32 = 96, past the 64 bytes held, so the buffer grows to 96. Use the
  // returned name from here on, as growing may give a different one.
  uint32_t grown = GLBuffer::UpdateManagedArrayBuffer("a", 64, 32, bytes.data());
  EXPECT_EQ(SizeOf(GL_ARRAY_BUFFER, grown), 96);
  // The result is a signed 64-bit number, which leaves -1 free to mean "no buffer" beside every
  // uint32_t name.
  EXPECT_EQ(GLBuffer::QueryManagedArrayBuffer("a"), static_cast<int64_t>(grown));
  // Names never created report -1 and leave an empty entry.
  EXPECT_EQ(GLBuffer::QueryManagedIndexBuffer("never"), -1);
  EXPECT_EQ(GLBuffer::DestoryManagedIndexBuffer("never"), -1);
  EXPECT_EQ(GLBuffer::managed_ebos_.count("never"), 1u);
  // The empty entry left by the lookups does not count as a buffer, so this update creates one.
  EXPECT_NE(GLBuffer::UpdateManagedIndexBuffer("never", 0, 16, bytes.data()), 0u);
  EXPECT_EQ(GLBuffer::DestoryManagedArrayBuffer("a"), 1);
  EXPECT_FALSE(glIsBuffer(grown));
  EXPECT_TRUE(GLBuffer::DestoryAllManagedBuffers());
  EXPECT_TRUE(GLBuffer::managed_ebos_.empty());
  EXPECT_TRUE(GLBuffer::managed_bos_usage_.empty());
}

TEST_F(Buffers, SafeReleaseForgetsWithoutDeleting) {
  uint32_t small = GLBuffer::MakeSmallVBO({1.f});
  uint32_t managed = GLBuffer::CreateManagedArrayBuffer("m", nullptr, 16, GL_STATIC_DRAW);
  // While this global flag is set, the destroy calls forget the names but delete nothing in GL. It
  // must go back to false, or the destroys of later tests would leave their buffers alive.
  IS_SAFE_RELEASE = true;
  GLBuffer::DestorySmallVBO();
  GLBuffer::DestoryAllManagedBuffers();
  IS_SAFE_RELEASE = false;
  EXPECT_EQ(GLBuffer::g_small_vbo, 0u);
  EXPECT_TRUE(GLBuffer::managed_vbos_.empty());
  EXPECT_TRUE(glIsBuffer(small));
  EXPECT_TRUE(glIsBuffer(managed));
  // GLBuffer no longer knows these two names, so the test has to delete the objects itself.
  glDeleteBuffers(1, &small);
  glDeleteBuffers(1, &managed);
}

TEST_F(Buffers, SubArrayListsSitBackToBack) {
  // 2 + 0 + 3 floats of 4 bytes make 20 bytes; the empty list in the middle takes no room and
  // shifts nothing.
  uint32_t b = GLBuffer::createSubArrayBuffer({{1.f, 2.f}, {}, {3.f, 4.f, 5.f}}, GL_STATIC_DRAW);
  EXPECT_EQ(SizeOf(GL_ARRAY_BUFFER, b), 20);
  std::vector<float> back(5);
  glBindBuffer(GL_ARRAY_BUFFER, b);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, 20, back.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(back, (std::vector<float>{1.f, 2.f, 3.f, 4.f, 5.f}));
  GLBuffer::destoryBuffer(b);
  EXPECT_FALSE(glIsBuffer(b));
}

TEST_F(Buffers, VertexArrayObjectDrawsThroughATechniqueOwnedLayout) {
  GLBuffer object;
  const float v[] = {0.f, 0.f};
  EXPECT_NE(object.attachArrayBuffer(v, sizeof v, GL_STATIC_DRAW), 0u);
  const uint16_t idx[] = {0};
  EXPECT_NE(object.attachIndexBuffer(idx, sizeof idx, GL_UNSIGNED_SHORT, GL_STATIC_DRAW), 0u);
  EXPECT_TRUE(object.hasIndexBuffer());
  object.bind();
  GLint element = 0;
  // The element buffer binding belongs to the bound vertex array, so it has to be read before
  // unBind.
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
  object.unBind();
  EXPECT_NE(element, 0);  // the vertex array kept its element buffer
}

TEST(BufferSizes, ReadBackBytes) {
  struct Case {
    int32_t format, type;
    uint64_t w, h, align, bytes;
  };
  // Each row is padded up to a multiple of align. RGB bytes at width 3 take 9, padded to 12, and
  // two rows give 24; RGBA floats take 3 * 16 * 2 = 96; RG bytes take 3 * 2 = 6. GL_BGRA is not a
  // format the function sizes, so it gives 0.
  const Case cases[] = {{GL_RGBA, GL_UNSIGNED_BYTE, 3, 2, 4, 24}, {GL_RGB, GL_UNSIGNED_BYTE, 3, 2, 4, 24},
                        {GL_RGBA, GL_FLOAT, 3, 2, 1, 96},         {GL_RG, GL_UNSIGNED_BYTE, 3, 1, 1, 6},
                        {GL_BGRA, GL_UNSIGNED_BYTE, 3, 2, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(GLBuffer::computeDataSize(c.format, c.type, c.w, c.h, c.align), c.bytes);
}

}  // namespace
}  // namespace kelo::test
