// The four-pose forms against the single ones they stand for: the same lanes refused, and every
// pose the same to the bit, over random poses mixed with each condition that sends a pose back to
// its matrices and with rotations whose sign decompose sets by each of its cases.
#include "animator/base/pose_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if defined(__SSE2__)

namespace {

using animator::PoseInverse;
using namespace animator::lanes;

// Comparing bytes lets a NaN match the same NaN and tells 0 from -0, where == does the opposite on
// both counts. T must have no padding.
template <typename T>
bool SameBits(T const& a, T const& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Random poses, every few of them spoilt in one of the ways the pose forms refuse.
struct Poses {
  explicit Poses(unsigned seed) : rng(seed) {}
  // The four draws are separate declarations, which fixes their order; as constructor arguments
  // they could be evaluated in any order. Cases 0 to 4 come up once in ten each and the plain
  // rotation half the time. Shrinking w and tripling one other component makes that component
  // likely to be the largest.
  glm::quat Rotation() {
    const float a = normal(rng), b = normal(rng), c = normal(rng), d = normal(rng);
    switch (pick(rng)) {
      case 0: return glm::normalize(glm::quat(a, b, c, d)) * 1.01f;  // no unit
      case 1: return glm::normalize(glm::quat(0.1f * a, 3.0f * b, c, d));  // x leads the sign
      case 2: return glm::normalize(glm::quat(0.1f * a, b, 3.0f * c, d));
      case 3: return glm::normalize(glm::quat(0.1f * a, b, c, 3.0f * d));
      case 4: return glm::quat(std::nanf(""), b, c, d);
      default: return glm::normalize(glm::quat(a, b, c, d));
    }
  }
  glm::vec3 Vector() { return {normal(rng), normal(rng), normal(rng)}; }
  // Eight in ten scales are uniform and positive, one is stretched along y and one is negative.
  // The size stays at 0.2 or above, so no scale comes near zero.
  glm::vec3 Scale() {
    const float s = size(rng);
    switch (pick(rng)) {
      case 0: return {s, 2.0f * s, s};  // not uniform
      case 1: return glm::vec3(-s);     // mirroring
      default: return glm::vec3(s);
    }
  }
  std::mt19937 rng;
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> size{0.2f, 3.0f};
  std::uniform_int_distribution<int> pick{0, 9};
};

TEST(AnimatorPoseLanes, FourRelativePosesAreFourSingleOnes) {
  Poses make(11);
  for (int round = 0; round < 300; ++round) {
    glm::vec3 t[4], s[4];
    glm::quat r[4];
    PoseInverse keys[4];
    for (int i = 0; i < 4; ++i) {
      t[i] = make.Vector();
      r[i] = make.Rotation();
      s[i] = make.Scale();
      keys[i] = animator::pose_inverse(make.Vector(), make.Rotation(), make.Scale());
    }
    // Both forms write their results over their inputs, so the copies must be taken before either
    // runs.
    glm::vec3 t4[4], s4[4];
    glm::quat r4[4];
    std::memcpy(t4, t, sizeof t);
    std::memcpy(r4, r, sizeof r);
    std::memcpy(s4, s, sizeof s);
    const int refused = append_inverse4(t4, r4, s4, keys);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "round " << round << " lane " << i);
      // The single form runs first in the loop body because it overwrites t, r and s, which the
      // comparisons below then read.
      const bool done = animator::append_inverse(t[i], r[i], s[i], keys[i]);
      // A set bit means refused: with refused equal to 5, lanes 0 and 2 must return false and
      // lanes 1 and 3 true.
      EXPECT_EQ(done, !(refused & (1 << i)));
      // Refused lanes are compared too, so they must end with the same contents as the single form
      // leaves.
      EXPECT_TRUE(SameBits(t4[i], t[i]));
      EXPECT_TRUE(SameBits(r4[i], r[i]));
      EXPECT_TRUE(SameBits(s4[i], s[i]));
    }
  }
}

TEST(AnimatorPoseLanes, FourChangedPosesAreFourSingleOnes) {
  Poses make(12);
  for (int round = 0; round < 300; ++round) {
    glm::vec3 t[4], s[4], tt[4], ts[4];
    glm::quat r[4], tr[4];
    for (int i = 0; i < 4; ++i) {
      t[i] = make.Vector();
      r[i] = make.Rotation();
      s[i] = make.Scale();
      tt[i] = make.Vector();
      tr[i] = make.Rotation();
      // A target, unlike the change, may have a non-uniform scale. Even rounds give it one that is
      // positive throughout, and odd rounds draw from the mixed scales.
      ts[i] = round % 2 ? make.Scale() : glm::vec3(make.size(make.rng), 1.0f, 2.0f);
    }
    // Puts one vector in each register, lowest lane first, with 0 in the unused fourth lane.
    auto vec3s = [](glm::vec3 const* v) {
      return Vec3sOf(_mm_setr_ps(v[0].x, v[0].y, v[0].z, 0), _mm_setr_ps(v[1].x, v[1].y, v[1].z, 0),
                     _mm_setr_ps(v[2].x, v[2].y, v[2].z, 0), _mm_setr_ps(v[3].x, v[3].y, v[3].z, 0));
    };
    Vec3s tt4 = vec3s(tt), ts4 = vec3s(ts);
    Quats tr4 = LoadQuats(tr);
    // The last three arguments are both input and output. Here a set bit means the lane was done,
    // the reverse of the mask append_inverse4 returns.
    const int taken = prepend_change4(LoadVec3s(t), LoadQuats(r), LoadVec3s(s), tt4, tr4, ts4);
    alignas(16) float outT[4][4], outR[4][4], outS[4][4];
    StoreLanes(tt4, outT);
    StoreLanes(tr4, outR);
    StoreLanes(ts4, outS);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "round " << round << " lane " << i);
      // This call also writes the single result into tt, tr and ts, so it has to come before the
      // three comparisons.
      EXPECT_EQ(animator::prepend_change(t[i], r[i], s[i], tt[i], tr[i], ts[i]), (taken & (1 << i)) != 0);
      EXPECT_TRUE(SameBits(glm::vec3(outT[i][0], outT[i][1], outT[i][2]), tt[i]));
      // The stored lanes run x, y, z, w while the glm constructor wants w first, hence index 3 in
      // front.
      EXPECT_TRUE(SameBits(glm::quat(outR[i][3], outR[i][0], outR[i][1], outR[i][2]), tr[i]));
      EXPECT_TRUE(SameBits(glm::vec3(outS[i][0], outS[i][1], outS[i][2]), ts[i]));
    }
  }
}

TEST(AnimatorPoseLanes, FourVectorsInAndOutInTheirOrder) {
  glm::vec3 v[5];
  // The components count up from 0 to 14, so a swapped lane or vector shows: vector 2 is (6, 7,
  // 8).
  for (int i = 0; i < 5; ++i) v[i] = glm::vec3(float(3 * i), float(3 * i + 1), float(3 * i + 2));
  const Vec3s lanes = LoadVec3s(v);
  // _mm_store_ps needs an address aligned to 16 bytes.
  alignas(16) float x[4], y[4], z[4];
  _mm_store_ps(x, lanes.x);
  _mm_store_ps(y, lanes.y);
  _mm_store_ps(z, lanes.z);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(glm::vec3(x[i], y[i], z[i]), v[i]);
  glm::vec3 out[5];
  out[4] = glm::vec3(-1.0f);  // past the four: untouched
  StoreVec3s(lanes, out);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], v[i]);
  EXPECT_EQ(out[4], glm::vec3(-1.0f));
}

}  // namespace

#endif
