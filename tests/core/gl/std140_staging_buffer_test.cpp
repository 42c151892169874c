#include "core/gl/std140_staging_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using Kelo::UniformBuffer;

float FloatAt(const UniformBuffer& b, size_t offset) {
  float f;
  std::memcpy(&f, b.data() + offset, 4);
  return f;
}

bool ZeroRange(const UniformBuffer& b, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (b.data()[i] != 0) return false;
  return true;
}

TEST(UniformStaging, InlineAndHeapBlocks) {
  UniformBuffer small(96), big(97);
  EXPECT_TRUE(small.isInline());
  EXPECT_FALSE(big.isInline());
  EXPECT_TRUE(small.isDirty());
  EXPECT_TRUE(ZeroRange(small, 0, 96));
  EXPECT_TRUE(ZeroRange(big, 0, 97));
}

TEST(UniformStaging, Std140Strides) {
  UniformBuffer b(128);
  const float f[3] = {1, 2, 3};
  b.setUniformArrayUntyped<4>(0, f, 3);
  EXPECT_EQ(FloatAt(b, 0), 1);
  EXPECT_EQ(FloatAt(b, 16), 2);
  EXPECT_EQ(FloatAt(b, 32), 3);
  EXPECT_TRUE(ZeroRange(b, 4, 16));
  EXPECT_TRUE(ZeroRange(b, 20, 32));

  UniformBuffer v(64);
  const float v3[6] = {1, 2, 3, 4, 5, 6};
  v.setUniformArrayUntyped<12>(0, v3, 2);
  EXPECT_EQ(FloatAt(v, 8), 3);
  EXPECT_EQ(FloatAt(v, 16), 4);
  EXPECT_TRUE(ZeroRange(v, 12, 16));

  UniformBuffer m(64);
  m.setUniform(0, glm::mat3(1.0f));
  EXPECT_EQ(FloatAt(m, 0), 1);
  EXPECT_EQ(FloatAt(m, 20), 1);
  EXPECT_EQ(FloatAt(m, 40), 1);
  EXPECT_TRUE(ZeroRange(m, 12, 16));
  EXPECT_TRUE(ZeroRange(m, 28, 32));
  EXPECT_TRUE(ZeroRange(m, 44, 48));

  UniformBuffer s(32);
  const float vec3[3] = {7, 8, 9}, scalar = 10;
  s.setUniformUntyped<12>(0, vec3);
  s.setUniformUntyped<4>(12, &scalar);  // a scalar may follow a vec3 in its 16 bytes
  EXPECT_EQ(FloatAt(s, 8), 9);
  EXPECT_EQ(FloatAt(s, 12), 10);
  const std::vector<float> mats(32, 2.0f);
  UniformBuffer mm(128);
  mm.setUniformArrayUntyped<64>(0, mats.data(), 2);
  EXPECT_EQ(FloatAt(mm, 124), 2.0f);
}

TEST(UniformStaging, WritesOutsideTheBlockAreRefused) {
  UniformBuffer b(32);
  const float f[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  b.setUniformUntyped<16>(20, f);
  b.setUniformArrayUntyped<4>(0, f, 3);  // elements at 0, 16, 32: the last one is outside
  b.setUniformUntyped<4>(static_cast<size_t>(-4), f);
  b.setUniform(8, glm::mat3(1.0f));
  EXPECT_TRUE(ZeroRange(b, 0, 32));
  b.setUniformArrayUntyped<4>(0, f, 2);  // 0 and 16 fit
  EXPECT_EQ(FloatAt(b, 16), 1);
}

TEST(UniformStaging, CopiesAndMoves) {
  UniformBuffer big(200), small(64);
  const float x = 5;
  big.setUniformUntyped<4>(196, &x);
  small.setUniforms(big);
  EXPECT_EQ(small.getSize(), 200u);
  EXPECT_FALSE(small.isInline());
  EXPECT_EQ(FloatAt(small, 196), 5);
  EXPECT_TRUE(small.isDirty());
  UniformBuffer back(64);
  small.setUniforms(back);
  EXPECT_EQ(small.getSize(), 64u);
  EXPECT_TRUE(small.isInline());

  UniformBuffer in(48);
  in.setUniformUntyped<4>(0, &x);
  UniformBuffer moved(std::move(in));
  EXPECT_TRUE(moved.isInline()) << "points at its own storage";
  EXPECT_EQ(FloatAt(moved, 0), 5);
  EXPECT_EQ(in.getSize(), 0u);
  EXPECT_EQ(in.data(), nullptr);

  UniformBuffer heap(300);
  heap.setUniformUntyped<4>(296, &x);
  const unsigned char* block = heap.data();
  UniformBuffer target(500);
  target = std::move(heap);
  EXPECT_EQ(target.data(), block) << "the heap block is taken over";
  EXPECT_EQ(target.getSize(), 300u);
  EXPECT_EQ(FloatAt(target, 296), 5);
  target = UniformBuffer(16);
  EXPECT_TRUE(target.isInline());
  EXPECT_EQ(target.getSize(), 16u);
  // A moved-from buffer refuses writes and can be assigned again.
  in.setUniformUntyped<4>(0, &x);
  in.setUniforms(moved);
  EXPECT_EQ(FloatAt(in, 0), 5);
}

}  // namespace
