// The avatar frame's face intake: four instances, each following one of four tracked faces
// through its transitions and head corrections, against reading the same four faces from the AI
// wrapper alone (the getter the intake calls). Also the heap allocations of a warm intake frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/controller_session.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/vkai_test_support.h"

namespace {

constexpr int kFaces = 4;

// A frame of four faces inferred by the stand-in; false when it could not be made.
bool InferFaces(VkAIWrapper& w, kelo::test::TaggedImage& image, PipelineContext& frame) {
  nlohmann::json faces = nlohmann::json::array();
  for (int i = 0; i < kFaces; ++i)
    faces.push_back({{"rect", {1, 1, 3, 2}},
                     {"score", 0.75},
                     {"track_id", i},
                     {"rotation", {0.0f, 0.1f, 0.2f, 0.97f}},
                     {"translation", {float(i), 2.0f, -30.0f}},
                     {"expression", std::vector<float>(46, 0.5f)},
                     {"tongue", std::vector<float>(10, 0.25f)},
                     {"eye_rotation", {0, 0, 0, 1}}});
  w.FrameContext() = VkAIFrameContext{};
  w.FrameContext().input_width = image.width;
  w.FrameContext().input_height = image.height;
  std::vector<uint8_t> bytes = kelo::test::Bytes({{"kind", "face"}, {"frames", {{{"faces", faces}}}}});
  if (!w.AIOnDemandCreateModel(256, bytes)) return false;
  w.SetMaxFace(kFaces);
  frame = PipelineContext{};
  frame.ai_type = uint64_t(kelo::VKAITYPE_FACEPROCESSOR);
  frame.pixel_format = 1;
  frame.width = image.width;
  frame.height = image.height;
  frame.plane0 = image.pixels.data();
  frame.stride0 = image.width * 4;
  w.FrameContext().ai_type = frame.ai_type;
  return w.AIOnDemandInference(&frame) != nullptr;
}

struct FaceSession {
  kelo::bench::ControllerSession session;
  kelo::test::TaggedImage image;
  PipelineContext frame{};
  bool ok = false;

  FaceSession() {
    VKAITEST_SetTraceEnabled(0);  // the test header turns the call record on
    if (!session.ok() || !InferFaces(VkAIWrapper::Instance(), image, frame)) return;
    Controller::SceneParams& scene = kelo::bench::ControllerSession::scene();
    for (int i = 1; i < kFaces; ++i) vkCreateInstance(static_cast<int>(scene.handle));
    scene.enable_face_processor = true;
    int face = 0;
    for (const auto& [id, instance] : scene.instances) instance->state->face_processor_face_id = uint32_t(face++);
    ok = face == kFaces;
  }
  ~FaceSession() {
    VkAIWrapper& w = VkAIWrapper::Instance();
    w.AIOnDemandReleaseModel(256);
    w.SetMaxFace(1);
    w.FrameContext() = VkAIFrameContext{};
  }
};

void BM_AvatarFaceIntakeFourInstances(benchmark::State& state) {
  FaceSession s;
  if (!s.ok) {
    state.SkipWithError("no controller or no faces");
    return;
  }
  Controller::ControllerManager& manager = Controller::ControllerManager::GetInstance();
  manager.ProcessFaceTracking();  // warm
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) manager.ProcessFaceTracking();
  state.counters["allocs_per_frame"] =
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AvatarFaceIntakeFourInstances)->Unit(benchmark::kMicrosecond);

// Baseline: the four faces read through the wrapper's face getter and nothing else.
void BM_AvatarFaceReadFourFaces(benchmark::State& state) {
  FaceSession s;
  if (!s.ok) {
    state.SkipWithError("no controller or no faces");
    return;
  }
  VkAIWrapper& w = VkAIWrapper::Instance();
  std::vector<float> rotation, translation, expression, tongue, eye;
  for (auto _ : state) {
    for (int face = 0; face < kFaces; ++face) {
      int tracked = 0;
      float fov = 0.0f;
      w.FaceProcessorGetResult(face, tracked, rotation, translation, expression, tongue, eye, fov, 0, 0, 0);
      benchmark::DoNotOptimize(tracked);
    }
  }
}
BENCHMARK(BM_AvatarFaceReadFourFaces)->Unit(benchmark::kMicrosecond);

}  // namespace
