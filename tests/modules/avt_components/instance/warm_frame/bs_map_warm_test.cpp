// A frame's blendshape-map work on a warm instance allocates nothing: the tracked expression is
// laid out as general facial weights and turned into UV frame ids in storage kept from the
// previous frame.
#include <gtest/gtest.h>

#include "modules/avt_components/instance/bs_map.h"
#include "support/alloc_counter.h"
#include "utils/log.h"

namespace Controller {
namespace {

TEST(BSMapWarmFrame, ExpressionLayoutAndUVFramesAllocateNothing) {
  kelo::Log::Instance()->SetLogLevel(6);
  BSMap map = BSMap::BuiltIn();
  // Draw-call names longer than a short string's inline buffer.
  for (const char* name : {"avatar_eye_left_flipbook", "avatar_eye_right_flipbook", "avatar_mouth_flipbook"})
    for (int k = 0; k < 8; ++k) map.m_bs_uv_map[name][k * 5] = k;
  std::vector<float> tracked(52), tongue(10, 0.25f);
  for (size_t i = 0; i < tracked.size(); ++i) tracked[i] = float(i % 7) / 7.0f;

  std::vector<float> expression;
  UVFrameIDs frames;
  auto frame = [&] {
    expression.assign(tracked.begin(), tracked.end());
    map.ToGeneralFacialExpression(expression, tongue);
    map.ToUVFrameID(expression, frames);
  };
  frame();
  const long before = kelo::bench::CppAllocations();
  for (int i = 0; i < 100; ++i) {
    tracked[size_t(i) % tracked.size()] = float(i % 5) / 5.0f;
    frame();
  }
  EXPECT_EQ(kelo::bench::CppAllocations() - before, 0);
  EXPECT_EQ(expression.size(), 67u);
  EXPECT_EQ(frames.size(), 3u);
}

}  // namespace
}  // namespace Controller
