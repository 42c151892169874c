// Half floats of the bone records, and the rotations of the physics JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "modules/physics/engine/physics_math.h"

namespace kelo::test {
namespace {

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(HalfFloat, FromFloatRoundsToNearestWithTiesAwayFromZero) {
  struct Case {
    float in;
    uint16_t out;
  };
  const Case cases[] = {
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {65504.0f, 0x7BFF},
      {65520.0f, 0x7C00},  // rounding overflows to infinity
      {1e-8f, 0x0000},
      {-1e-8f, 0x0000},  // a positive zero whatever the sign
      {std::ldexp(1.0f, -24), 0x0001},
      {std::ldexp(1.0f, -14), 0x0400},  // the smallest normal half
      {1.0f + std::ldexp(1.0f, -11), 0x3C01},  // halfway: away from zero, not to even
      {-0.0f, 0x0000},
      {INFINITY, 0x7C00},
      {-INFINITY, 0xFC00},
  };
  for (const Case& c : cases) EXPECT_EQ(float2half(c.in), c.out) << c.in;
  const uint16_t nan = float2half(NAN);
  EXPECT_EQ(nan & 0x7C00, 0x7C00);
  EXPECT_NE(nan & 0x3FF, 0);  // stays a NaN
}

// Zero and subnormals decode exactly (a reading that took 0x0001 for 2^-15 * (1 + 1/1024), and
// a half zero for 2^-15, is mended).
TEST(HalfFloat, ToFloatIsExactIncludingZeroAndSubnormals) {
  struct Case {
    uint16_t in;
    uint32_t bits;
  };
  const Case cases[] = {
      {0x3C00, Bits(1.0f)},
      {0x0000, Bits(0.0f)},
      {0x8000, Bits(-0.0f)},
      {0x0001, Bits(std::ldexp(1.0f, -24))},
      {0x03FF, Bits(1023.0f * std::ldexp(1.0f, -24))},
      {0x8001, Bits(-std::ldexp(1.0f, -24))},
      {0x0400, Bits(std::ldexp(1.0f, -14))},
      {0x7BFF, Bits(65504.0f)},
      {0x7C00, Bits(INFINITY)},
      {0xFC00, Bits(-INFINITY)},
      {0x7E00, 0x7FFFFFFFu},
      {0xFE01, 0x7FFFFFFFu},  // the sign of a NaN is dropped
  };
  for (const Case& c : cases) EXPECT_EQ(Bits(half2float(c.in)), c.bits) << std::hex << c.in;
  for (uint32_t h = 0; h < 0x10000; ++h) {
    if ((h & 0x7C00) == 0x7C00 || h == 0x8000) continue;  // -0 comes back as +0
    ASSERT_EQ(float2half(half2float(uint16_t(h))), h) << std::hex << h;  // every finite half round-trips
  }
  EXPECT_EQ(FloatAsInt(1.0f), 0x3F800000);
  EXPECT_EQ(IntAsFloat(0x3F800000), 1.0f);
}

TEST(Rotations, EulerAnglesTurnXThenYThenZ) {
  const glm::quat identity = fromEulerAnglesRadians(glm::vec3(0.0f));
  EXPECT_EQ(identity, glm::quat(1, 0, 0, 0));
  const glm::vec3 turned = fromEulerAnglesRadians(glm::vec3(float(M_PI / 2), 0, 0)) * glm::vec3(0, 1, 0);
  EXPECT_NEAR(turned.y, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.z, 1.0f, 1e-6f);
  // X first, then Z: (0, 1, 0) goes to (0, 0, 1) and stays there.
  const glm::vec3 both = fromEulerAnglesRadians(glm::vec3(float(M_PI / 2), 0, float(M_PI / 2))) * glm::vec3(0, 1, 0);
  EXPECT_NEAR(both.z, 1.0f, 1e-6f);
  for (const glm::vec3 e : {glm::vec3(0.3f, -0.4f, 2.5f), glm::vec3(-3.0f, 1.5f, 0.1f), glm::vec3(1, 0, -1)}) {
    const glm::vec3 back = toEulerAnglesRadians(fromEulerAnglesRadians(e));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], e[i], 1e-5f) << i;
  }
  // Rounding past +-1 keeps the Y angle finite.
  const glm::vec3 pole = toEulerAnglesRadians(glm::quat(0.70710683f, 0, 0.70710683f, 0));
  EXPECT_TRUE(std::isfinite(pole.y));
  EXPECT_NEAR(pole.y, float(M_PI / 2), 1e-3f);
}

TEST(Rotations, AxisAnglesAndTheZeroAxis) {
  const glm::quat q = fromAxisAngleRadians(glm::vec3(0, 0, 2), float(M_PI));
  EXPECT_NEAR(q.w, 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(q.z, 1.0f);
  EXPECT_EQ(fromAxisAngleRadians(glm::vec3(0.0f), 1.0f), glm::quat(1, 0, 0, 0));  // no NaN
}

TEST(Rotations, FlippingZMirrorsAcrossTheXYPlane) {
  const glm::quat flipped = flipZAxisOfQuaternion(glm::quat(0.5f, 0.0f, 0.5f, 0.5f));
  EXPECT_EQ(flipped, glm::quat(0.5f, -0.0f, -0.5f, 0.5f));
  EXPECT_TRUE(std::signbit(flipped.x));
  const glm::vec3 aboutZ = flipZAxisOfEulerAnglesRadians(glm::vec3(0, 0, 0.7f));
  EXPECT_NEAR(aboutZ.z, 0.7f, 1e-6f);
  EXPECT_NEAR(aboutZ.x, 0.0f, 1e-6f);
  EXPECT_NEAR(flipZAxisOfEulerAnglesRadians(glm::vec3(0.7f, 0, 0)).x, -0.7f, 1e-6f);

  glm::vec3 lower(-1, 0, 0), upper(1, 0, 0);
  flipZAxisOfRotationalLimits(lower, upper);
  EXPECT_NEAR(lower.x, -1.0f, 1e-6f);
  EXPECT_NEAR(upper.x, 1.0f, 1e-6f);
  glm::vec3 wide(-4, 0, 0), top(0, 0, 0);
  flipZAxisOfRotationalLimits(wide, top);
  EXPECT_NEAR(top.x, 3.1415925f, 1e-5f);  // -4 clamped inside -pi first, then mirrored and swapped
}

TEST(Rotations, StreamsWriteCommaSeparatedValues) {
  std::ostringstream out;
  out << glm::vec3(1, 2.5f, -3) << '|' << glm::vec4(1, 2, 3, 4) << '|' << glm::quat(1, 2, 3, 4) << '|'
      << glm::mat4(1.0f);
  EXPECT_EQ(out.str(), "1, 2.5, -3|1, 2, 3, 4|1, 2, 3, 4|1, 0, 0, 0\n0, 1, 0, 0\n0, 0, 1, 0\n0, 0, 0, 1");
}

}  // namespace
}  // namespace kelo::test
