// The bone-function tests' fixture: a three-bone chain registered as a tree, and float arrays in
// the layouts of the C boundary.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "animator/animation/node_trees.h"
#include "animator/api/animator_registries.h"
#include "core/api/kelo_animator_api.h"

namespace kelo::test {

// hip -> spine -> head, each one unit above its parent; spine turned a quarter about z.
inline constexpr const char* kChain =
    R"({"hip":{"parentname":"","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("spine":{"parentname":"hip","localpos":[0,1,0],"localrot":[0,0,0.70710678,0.70710678],"localscale":[1,1,1]},)"
    R"("head":{"parentname":"spine","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";

using Mat16 = std::array<float, 16>;
using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;

inline Mat16 ToMat16(glm::mat4 const& m) {
  Mat16 out{};
  const float* values = glm::value_ptr(m);
  std::copy(values, values + 16, out.begin());
  return out;
}
inline glm::mat4 ToMat4(Mat16 const& m) { return glm::make_mat4(m.data()); }

// A tree of the chain, deleted with the fixture.
class BoneTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = CreateBone(kChain);
    ASSERT_NE(tree, 0u);
  }
  void TearDown() override { DeleteBone(tree); }

  animator::Node& Bone(const std::string& name) { return *animator::NodeTreesGroup().at(tree)->GetNode(name).lock(); }
  Mat16 Local(const char* name) {
    Mat16 m{};
    EXPECT_EQ(GetBoneLocalMatByName(tree, name, m.data()), 1);
    return m;
  }
  Mat16 Global(const char* name) {
    Mat16 m{};
    EXPECT_EQ(GetBoneGlobalMatByName(tree, name, m.data()), 1);
    return m;
  }

  unsigned int tree = 0;
};

inline ::testing::AssertionResult Near(const float* actual, const float* expected, int count,
                                       float tolerance = 1e-5f) {
  for (int i = 0; i < count; ++i) {
    if (!(std::abs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure() << "at " << i << ": " << actual[i] << " vs " << expected[i];
  }
  return ::testing::AssertionSuccess();
}
template <size_t N>
::testing::AssertionResult Near(std::array<float, N> const& actual, std::array<float, N> const& expected,
                                float tolerance = 1e-5f) {
  return Near(actual.data(), expected.data(), static_cast<int>(N), tolerance);
}

}  // namespace kelo::test
