// The particle effects' math: interpolation, the rising and size curves, vector helpers, the
// axis-angle rotation, the flower's emission attempts and the portal's halo frames and fades.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "modules/avt_components/scene/flower_particle.h"
#include "modules/avt_components/scene/particle_system.h"
#include "modules/avt_components/scene/portal_particle.h"

namespace kelo::test {
namespace {

using Controller::FlowerParticle;
using Controller::ParticleSystem;
using Controller::PortalParticle;

TEST(ParticleCurves, SizeCurveSmoothstepAndFade) {
  struct Case {
    float t, size, rise, fade;
  };
  // The size curve climbs to 1 at 0.6 and falls to 0.7 at 1; the fade comes in over the first
  // tenth and goes out over the last four; the smoothstep is not clamped.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},  {0.05f, 0.0833333f, 0.00725f, 0.5f}, {0.3f, 0.5f, 0.216f, 1.0f},
      {0.5f, 0.833333f, 0.5f, 1.0f}, {0.6f, 1.0f, 0.648f, 1.0f},      {0.8f, 0.85f, 0.896f, 0.5f},
      {1.0f, 0.7f, 1.0f, 0.0f},  {2.0f, -0.05f, -4.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(ParticleSystem::CircleSizeCurveFactor(c.t), c.size, 1e-5f);
    EXPECT_NEAR(ParticleSystem::smoothstepFacter(c.t), c.rise, 1e-5f);
    if (c.t <= 1.0f) {
      EXPECT_NEAR(PortalParticle::CircleFade(c.t), c.fade, 1e-5f);
    }
  }
  EXPECT_FLOAT_EQ(ParticleSystem::lerp(2.0f, 6.0f, 0.25f), 3.0f);
  EXPECT_FLOAT_EQ(ParticleSystem::InvSqrt(16.0f), 0.25f);
}

TEST(ParticleVectors, NormalizeCrossDotScaleAndRotate) {
  EXPECT_EQ(ParticleSystem::normalize(std::vector<float>{3, 0, 4}), (std::vector<float>{0.6f, 0.0f, 0.8f}));
  EXPECT_EQ(ParticleSystem::normalize(std::vector<float>{0, 0, 0}), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(ParticleSystem::crossVectors(std::vector<float>{1, 0, 0}, std::vector<float>{0, 1, 0}),
            (std::vector<float>{0, 0, 1}));
  EXPECT_FLOAT_EQ(ParticleSystem::dotVectors({1, 2, 3}, {4, 5, 6}), 32.0f);
  std::vector<float> v{1, 2, 3, 9};
  ParticleSystem::Mul(2.0f, v);
  EXPECT_EQ(v, (std::vector<float>{2, 4, 6, 9}));

  const std::vector<float> r = ParticleSystem::rotate(static_cast<float>(M_PI / 2), {0, 0, 1});
  const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_EQ(r.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(r[i], expected[i], 1e-6f) << i;
}

TEST(FlowerEmission, AttemptsAreTheCeilingOfTheEmissionNumber) {
  struct Case {
    double n;
    int attempts;
  };
  const double largest = static_cast<double>(1.0f + 1.0f + 1.0f) * 0.3333 * 8;
  const Case cases[] = {{0.0, 0}, {-1.0, 0}, {0.5, 1}, {1.0, 1}, {std::nextafter(1.0, 2.0), 2},
                        {2.5, 3}, {3.0, 3},  {largest, 8}};
  for (const Case& c : cases) EXPECT_EQ(FlowerParticle::EmissionAttempts(c.n), c.attempts) << c.n;
}

TEST(PortalHalo, FramesShareTheTotalTimeEqually) {
  struct Case {
    float clock;
    uint32_t frame;
  };
  for (const Case c : {Case{0.0f, 0}, Case{0.25f, 1}, Case{1.0f, 5}, Case{1.99f, 9}})
    EXPECT_EQ(PortalParticle::HaloFrame(10, c.clock, 2.0f), c.frame) << c.clock;
}

}  // namespace
}  // namespace kelo::test
