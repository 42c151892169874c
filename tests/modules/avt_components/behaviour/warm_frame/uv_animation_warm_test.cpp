// A flip-book frame with nothing changed allocates nothing, with draw-call names past the
// short-string buffer: sampling the playing clips, comparing the layers, the configs' frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/avt_components/behaviour/uv_animation_manager.h"
#include "support/alloc_counter.h"

namespace Controller {
namespace {

// Drives a FUVAnimationManager through 100 frames of unchanging input and checks that the
// allocation count does not move. One entity gets six sheet configs, clips for half of them and a
// host map that overrides one clip. Time still advances, so the clips are sampled again each
// frame.
struct TestEngine : Kelo::FEngine {};

TEST(UVAnimationWarmFrame, NothingChangedAllocatesNothing) {
  TestEngine engine;
  FUVAnimationManager uv(engine);
  const auto index = uv.FCreate(Kelo::Entity(1));
  UVConfigMap configs;
  UVAnimData data;
  data.fps = 30.0f;
  data.frame_num = 8;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "avatar_face_drawcall_" + std::to_string(i);
    UVConfig c;
    c.uv_anim_type = i % 2 ? UVConfig::kAnim : UVConfig::kSelfPlay;
    c.uv_anim_frame_num = 4;
    c.uv_anim_row = c.uv_anim_column = 2;
    c.row_scale = c.column_scale = 0.5f;
    configs[name] = c;
    // Each clip repeats the id i for all eight frames, so the sampled ids are the same wherever
    // the clock stands.
    if (i % 2) data.clips.push_back({name, std::vector<int32_t>(8, i)});
  }
  ASSERT_TRUE(uv.AddBundleUVConfig(index, 1, configs));
  ASSERT_TRUE(uv.AddBundleUVAnim(index, 2, data));
  UVFrameIdMap host;
  host["avatar_face_drawcall_1"] = 3;
  uv.SetFrameIDMap(index, UVAnimLayer::Host, host);
  for (int i = 0; i < 3; ++i) {
    uv.UpdateAnim(0.033);
    uv.UpdateState();
  }
  const long before = kelo::bench::CppAllocations();
  for (int i = 0; i < 100; ++i) {
    uv.UpdateAnim(0.033);
    // Handing over an equal map again is part of the measured frame and must not allocate either.
    uv.SetFrameIDMap(index, UVAnimLayer::Host, host);
    uv.UpdateState();
  }
  EXPECT_EQ(kelo::bench::CppAllocations() - before, 0);
  int frame = -1;
  glm::vec4 rect(0.0f);
  // The lookups come after the count is read, so strings made for the names are not measured.
  ASSERT_TRUE(uv.GetUVState(index, 1, "avatar_face_drawcall_1", frame, rect));
  EXPECT_EQ(frame, 3);  // the host's id over the clip's
  ASSERT_TRUE(uv.GetUVState(index, 1, "avatar_face_drawcall_3", frame, rect));
  EXPECT_EQ(frame, 3);
}

}  // namespace
}  // namespace Controller
