// The flip-book frame of one avatar with nothing changing: 20 draw-call configs (10 self-playing
// sheets, 10 following frame ids) and a UV animation of 4 clips over 30 frames whose ids hold
// still, through UpdateAnim and UpdateState; against a loop copying the clips' frame ids, in the
// same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "binary_skeleton.h"  // MeasuredFrames
#include "modules/avt_components/behaviour/uv_animation_manager.h"
#include "utils/log.h"

namespace {

constexpr int kConfigs = 20, kClips = 4, kFrames = 30;

struct TestEngine : Kelo::FEngine {};

// Draw-call names past the short-string buffer, as packages name them.
std::string DrawCall(int i) { return "avatar_face_drawcall_" + std::to_string(i); }

struct FlipBooks {
  FlipBooks() {
    kelo::Log::Instance()->SetLogLevel(6);
    Controller::UVConfigMap configs;
    for (int i = 0; i < kConfigs; ++i) {
      Controller::UVConfig c;
      c.uv_anim_type = i % 2 ? Controller::UVConfig::kAnim : Controller::UVConfig::kSelfPlay;
      c.uv_anim_frame_num = 16;
      c.uv_anim_fps_rate = 0.0f;  // a self-playing sheet held on its first cell
      c.uv_anim_row = c.uv_anim_column = 4;
      c.row_scale = c.column_scale = 0.25f;
      configs[DrawCall(i)] = c;
    }
    uv.AddBundleUVConfig(index, 1, configs);
    Controller::UVAnimData data;
    data.fps = 30.0f;
    data.frame_num = kFrames;
    for (int k = 0; k < kClips; ++k) data.clips.push_back({DrawCall(2 * k + 1), std::vector<int32_t>(kFrames, k)});
    data.layer_hash_code = 9;
    uv.AddBundleUVAnim(index, 2, data);
    for (const auto& clip : data.clips) clips.push_back(clip.frame_ids);
  }
  TestEngine engine;
  Controller::FUVAnimationManager uv{engine};
  Controller::FUVAnimationManager::Index index = uv.FCreate(Kelo::Entity(1));
  std::vector<std::vector<int32_t>> clips;
};

void BM_AvatarUVAnimation_20Configs4Clips(benchmark::State& state) {
  FlipBooks f;
  kelo::bench::MeasuredFrames(state, [&] {
    f.uv.UpdateAnim(1.0 / 30);
    f.uv.UpdateState();
  });
  int frame = -1;
  glm::vec4 rect(0.0f);
  f.uv.GetUVState(f.index, 1, DrawCall(3), frame, rect);
  if (frame != 1) state.SkipWithError("the clip's id did not reach its draw call");
}
BENCHMARK(BM_AvatarUVAnimation_20Configs4Clips);

void BM_AvatarUVAnimationBaseline_CopyFrames(benchmark::State& state) {
  FlipBooks f;
  std::vector<int32_t> out(size_t(kClips * kFrames));
  kelo::bench::MeasuredFrames(state, [&] {
    size_t at = 0;
    for (const auto& ids : f.clips)
      for (int32_t id : ids) out[at++] = id;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_AvatarUVAnimationBaseline_CopyFrames);

}  // namespace
