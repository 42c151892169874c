#include "core/mesh/mesh.h"

#include <gtest/gtest.h>

#include "core/gl/context_seam.h"
#include "core/kelo_context.h"

namespace kelo {
namespace {

class MeshModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KeloContext::g_gl_pending_discard_buffer.clear();
    KeloContext::g_gl_pending_discard_vao.clear();
  }
  static VertexAttrib Slot(uint8_t id, uint32_t offset, uint32_t stride) { return VertexAttrib{id, offset, 0, stride, 11}; }
};

TEST_F(MeshModelTest, NewMeshIsEmpty) {
  Mesh m;
  EXPECT_TRUE(m.primitives.empty());
  EXPECT_EQ(m.blendshape_cnt, -1);
  EXPECT_EQ(m.device_age, 0u);
  EXPECT_EQ(m.dynamic_vbo + m.static_vbo + m.static_ebo + m.vao, 0u);
  EXPECT_TRUE(m.dyn_dirty);
  EXPECT_EQ(m.GetMeshPrimitive("x"), nullptr);
}

TEST_F(MeshModelTest, ReleaseQueuesNamesOnce) {
  {
    Mesh m;
    m.device_age = kelo::DeviceAge();
    m.releaseGLResource();
    EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());
    m.static_vbo = 7;
    m.vao = 9;
    m.releaseGLResource();
    EXPECT_EQ(KeloContext::g_gl_pending_discard_buffer, std::vector<unsigned>{7});
    EXPECT_EQ(KeloContext::g_gl_pending_discard_vao, std::vector<unsigned>{9});
    EXPECT_EQ(m.static_vbo + m.vao, 0u);
  }
  EXPECT_EQ(KeloContext::g_gl_pending_discard_buffer.size(), 1u);  // the destructor found nothing more
}

TEST_F(MeshModelTest, OlderDeviceNamesAreForgottenNotQueued) {
  {
    Mesh m;
    m.device_age = kelo::DeviceAge();
    m.dynamic_vbo = 3;
    m.vao = 4;
    ++g_context.m_device_age;
    m.CheckDeviceAge();
    EXPECT_EQ(m.dynamic_vbo + m.vao, 0u);
    EXPECT_EQ(m.device_age, kelo::DeviceAge());
  }
  {
    Mesh stale;
    stale.device_age = kelo::DeviceAge() + 1;
    stale.static_ebo = 5;
  }
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_vao.empty());
}

TEST_F(MeshModelTest, PrimitiveLookupTakesTheFirstOfAName) {
  Mesh m;
  m.primitives.resize(2);
  m.primitives[0].name = m.primitives[1].name = "a";
  m.primitives[1].vert_count = 5;
  EXPECT_EQ(m.GetMeshPrimitive("a"), &m.primitives[0]);
  EXPECT_EQ(m.GetMeshPrimitiveNonConst("a"), &m.primitives[0]);
  EXPECT_EQ(m.GetMeshPrimitive("b"), nullptr);
}

TEST_F(MeshModelTest, VertexIndexAfterSort) {
  MeshPrimitive p;
  p.attribs[0].start = 32;
  EXPECT_EQ(GetVertexIndexAfterSort(p, 3), 40);
  p.attribs[0].start = 0x80000000u;
  EXPECT_EQ(GetVertexIndexAfterSort(p, 3), -1);
}

TEST_F(MeshModelTest, StridesAndFirstStaticAttribute) {
  MeshPrimitive still;
  still.attribs[0] = Slot(0, 0, 40);
  still.attribs[1] = Slot(1, 8, 40);
  still.attribs[2] = Slot(2, 16, 40);
  still.attribs[4] = Slot(4, 32, 40);
  uint32_t d = 1, s = 1;
  still.GetVertexStride(d, s);
  EXPECT_EQ(d, 0u);
  EXPECT_EQ(s, 40u);
  EXPECT_EQ(still.GetFirstStaticAttr(), 0);

  MeshPrimitive moving;
  moving.is_dynamic = 1;
  moving.attribs[0] = Slot(0, 0, 16);
  moving.attribs[1] = Slot(1, 8, 16);
  moving.attribs[2] = Slot(2, 0, 24);
  moving.attribs[4] = Slot(4, 16, 24);
  moving.GetVertexStride(d, s);
  EXPECT_EQ(d, 16u);
  EXPECT_EQ(s, 24u);
  EXPECT_EQ(moving.GetFirstStaticAttr(), 2);
}

TEST_F(MeshModelTest, AssignmentSharesGLNames) {
  Mesh a, b;
  a.static_vbo = 11;
  a.primitives.resize(1);
  b = a;
  EXPECT_EQ(b.static_vbo, 11u);
  EXPECT_EQ(b.primitives.size(), 1u);
  b = b;
  EXPECT_EQ(b.static_vbo, 11u);
  a.static_vbo = b.static_vbo = 0;  // the caller decides who releases them
}

TEST(AlignedStorage, FirstElementIsSixteenByteAligned) {
  for (size_t n : {1u, 3u, 17u, 1000u}) {
    AlignedVector<uint8_t> bytes(n);
    AlignedVector<int16_t> values(n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % 16, 0u);
    EXPECT_EQ(values[n - 1], 0);
  }
}

}  // namespace
}  // namespace kelo
