#include "animator/base/product_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

bool SameBits(const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0; }

glm::mat4 Any(std::mt19937& rng) {
  std::uniform_real_distribution<float> any(-3.0f, 3.0f);
  glm::mat4 m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m[c][r] = any(rng);
  return m;
}

// Whichever instructions the processor gets, every product is glm's to the bit, a chain reads
// the results written before it, and a product may write over its own operands.
TEST(AnimatorProductRuns, EachProductIsGlmsToTheBitInOrder) {
  std::mt19937 rng(11);
  constexpr size_t kChain = 9;
  std::vector<glm::mat4> local(kChain), global(kChain), expected(kChain);
  for (auto& m : local) m = Any(rng);
  const glm::mat4 top = Any(rng);
  std::vector<animator::MatrixProduct> chain;
  for (size_t i = 0; i < kChain; ++i) {
    chain.push_back({i == 0 ? &top : &global[i - 1], &local[i], &global[i]});
    expected[i] = (i == 0 ? top : expected[i - 1]) * local[i];
  }
  animator::multiply_each(chain.data(), chain.size());
  for (size_t i = 0; i < kChain; ++i) EXPECT_TRUE(SameBits(global[i], expected[i])) << "link " << i;

  const glm::mat4 a = Any(rng), b = Any(rng);
  glm::mat4 intoA = a, intoB = b;
  const animator::MatrixProduct overOperands[] = {{&intoA, &b, &intoA}, {&a, &intoB, &intoB}};
  animator::multiply_each(overOperands, 2);
  EXPECT_TRUE(SameBits(intoA, a * b));
  EXPECT_TRUE(SameBits(intoB, a * b));

  animator::multiply_each(nullptr, 0);  // an empty pass touches nothing
}

}  // namespace
