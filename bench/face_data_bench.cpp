// Face objects: building the script object of one stand-in face per frame, against the native
// reads of the same AI values alone (what the face stages would cost without script objects)
// and against the empty objects of the native-implementation path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>


#include "support/alloc_counter.h"
#include "core/frame/face_object.h"
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

namespace {

std::vector<uint8_t> OneFaceBundle() {
  std::string landmarks, expression;
  for (int i = 0; i < 150; ++i) landmarks += (i ? "," : "") + std::to_string(i % 9);
  for (int i = 0; i < 46; ++i) expression += (i ? "," : "") + std::to_string(0.01 * i);
  const std::string s = R"({"kind": "face", "frames": [{"faces": [{"rect": [1, 2, 3, 4], "score": 0.9,
      "landmarks": [)" + landmarks + R"(], "landmarks_3d": [)" + landmarks + R"(], "pupil_pos": [0.5, 0.5],
      "rotation": [0, 0, 0, 1], "translation": [1, 2, 3], "expression": [)" + expression + R"(]}]}]})";
  return std::vector<uint8_t>(s.begin(), s.end());
}

// One tracked stand-in face in the wrapper's current result while in scope.
struct TrackedFace {
  TrackedFace() {
    std::vector<uint8_t> bundle = OneFaceBundle();
    ai.AIOnDemandCreateModel(int(kelo::VKAITYPE_FACEPROCESSOR), bundle);
    PipelineContext frame{};
    frame.ai_type = uint64_t(kelo::VKAITYPE_FACEPROCESSOR);
    frame.pixel_format = 1;
    frame.width = frame.height = 64;
    frame.plane0 = pixels.data();
    frame.stride0 = 256;
    ai.AIOnDemandInference(&frame);
    g_context.g_image_w = 1280;
    g_context.g_image_h = 720;
  }
  ~TrackedFace() {
    ai.AIOnDemandReleaseModel(int(kelo::VKAITYPE_FACEPROCESSOR));
    ai.ResetRunningStatus();
    g_context.m_item_native_impl = false;
  }
  VkAIWrapper& ai = VkAIWrapper::Instance();
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 64 * 4, 0);
};

template <typename F>
void PerFrame(benchmark::State& state, F&& frame) {
  frame();  // warm
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      double(kelo::bench::CppAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_FaceObjects(benchmark::State& state) {
  TrackedFace face;
  g_context.m_item_native_impl = state.range(0) != 0;
  std::vector<DukValue> faces;
  std::vector<int> indices;
  int frame_id = 0;
  PerFrame(state, [&] {
    faces.clear();
    SetFaceParamsFromFaceProcessor(frame_id++, 0, 0, faces, indices);
    benchmark::DoNotOptimize(faces.data());
  });
  if (faces.size() != 1) state.SkipWithError("no face object");
}
// Arg: 0 the full face object, 1 the native-implementation path's empty object.
BENCHMARK(BM_FaceObjects)->Arg(0)->Arg(1);

// Baseline: the AI values a face object carries, read natively without a script object.
void BM_FaceValuesOnly(benchmark::State& state) {
  TrackedFace face;
  PerFrame(state, [&] {
    for (const char* key : {"translation", "rotation", "expression", "landmarks_origin", "landmarks_flipy",
                            "landmarks_ar", "pupil_pos"})
      benchmark::DoNotOptimize(face.ai.FaceProcessorGet(0, key, true, true));
  });
}
BENCHMARK(BM_FaceValuesOnly);

}  // namespace
