// Feeds frames to the AI library's face, hand and human processors and keeps their results,
// synchronously on the calling thread or on a worker with three result slots.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <vivazur.h>

#include "common/tasks/task_runner.h"
#include "utils/log.h"
#include "core/frame/pipeline_context.h"

struct VkAIProcessParam {
  const PipelineContext* frame = nullptr;
};

struct VkAISkinMaskResult {
  int width = 0;
  int height = 0;
  std::vector<float> mask;
  std::vector<float> matrix;
};

// One result slot. The flags are atomic: the render thread reads them while a setting may clear
// one from another thread.
struct VkAIPipeLineResult {
  std::atomic<uint8_t> done{0};
  std::atomic<uint8_t> has_face{0};
  std::atomic<uint8_t> has_human{0};
  std::atomic<uint8_t> has_hand{0};
  VKAI_FaceProcessorResult* face_result = nullptr;
  VKAI_HumanProcessorResult* human_result = nullptr;
  VKAI_HandProcessorResult* hand_result = nullptr;
  // The skin mask belongs to the slot, so readers see the mask of the frame they read.
  VkAISkinMaskResult skin_mask;

  void ClearFlags() {
    done = 0;
    has_face = 0;
    has_human = 0;
    has_hand = 0;
  }
};

class VkAIPipeline {
 public:
  static constexpr int kSlots = 3;

  VkAIPipeline();
  ~VkAIPipeline();
  VkAIPipeline(const VkAIPipeline&) = delete;
  VkAIPipeline& operator=(const VkAIPipeline&) = delete;

  // Frame processing.
  bool Process(const VkAIProcessParam& in, VkAIProcessParam& out);
  void ProcessInternal(VkAIProcessParam& job);
  void SetUsePipeline(bool on);
  bool GetUsePipeline() const { return m_use_pipeline.load(); }
  void RestartRunner();
  void AddAsyncTask(std::function<void()> task);
  void OnCameraChange();

  VKAI_FaceProcessorResult* GetFaceProcessResult() const;
  VKAI_HumanProcessorResult* GetHumanProcessResult() const;
  VKAI_HandProcessorResult* GetHandProcessResult() const;
  // Copies the skin mask of the readers' slot; false when that frame's runs never made one.
  bool GetSkinMaskResult(VkAISkinMaskResult& out) const;

  void SetResultTransformMatrix(bool flip_x, bool flip_y, int32_t rotation);
  void HumanProcessorGetRotationAndMirrorType(int32_t& rotation, bool& flip_x, bool& flip_y);
  void UpdateParams();
  static void ConfigImageView(VKAI_ImageView* view, int pixel_format, int width, int height, int rotation,
                              const uint8_t* plane0, int stride0, const uint8_t* plane1, int stride1,
                              const uint8_t* plane2, int stride2);
  static int32_t RotationModeToVKAIImageRotation(int32_t rotation);
  static int32_t PixelFormatToVKAIImageFormat(int32_t pixel_format);
  static void InitResultCache(VkAIPipeLineResult* slots, int count);
  static void DeInitResultCache(VkAIPipeLineResult* slots, int count);
  void TimerPoolReleaseMemory();

  // AI-type configuration; called by a processing run with m_process_mutex held.
  void SetConfigByAiType(int64_t& mask, int32_t& use_face, int32_t& use_human);

  // Model creation and release.
  bool CreateModel(int32_t ai_type, const std::vector<uint8_t>& bytes);
  bool ReleaseModel(int32_t ai_type);
  void FaceProcesssorSetModelConfig(VKAIFACEMODELCONFIG config) { m_face_model_config = int32_t(config); }
  void FaceProcesssorSetAlgorithmConfig(VKAIFACEALGORITHMCONFIG config) { m_face_algorithm_config = config; }
  void HumanProcesssorSetModelConfig(VKAIHUMANMODELCONFIG config) { m_human_model_config = config; }
  void HumanProcesssorSetAlgorithmConfig(VKAIHUMANALGORITHMCONFIG config) { m_human_algorithm_config = config; }
  void HumanProcesssorSetMode(VKAIHUMANSEGMODE mode) { m_human_model_config = mode; }
  void ProcessorChangeModel(int32_t) {}
  bool IsFaceProcessCreate();
  bool IsHandProcessCreate();
  bool IsHumanProcessCreate();
  int32_t HumanModelConfig() const { return m_human_model_config; }
  int32_t HumanAlgorithmConfig() const { return m_human_algorithm_config; }

  // Processor settings and queries: queued (applied at the next run), locked (wait for a run in
  // progress), direct (reach the library at once) and library-wide.
  void FaceProcessorReset();
  void HumanProcessorReset();
  void FaceProcessorSetMaxFaces(int32_t n);
  void FaceProcessorSetDetectEveryNFramesWhenNoFace(int32_t n);
  void FaceProcessorSetDetectEveryNFramesWhenFace(int32_t n);

  void HumanProcessorSetSceneState(VKAI_SceneState state);
  void HumanProcessorSetFov(float fov);
  float HumanProcessorGetFov();
  void HumanProcessorSetAvatarAnimFilterParams(int32_t window, float a, float b);
  void HumanProcessorSetMaxHumans(int32_t n);
  void HumanProcessorSetResetEveryNFrames(int32_t n);
  void HumanProcessorSetUseHumanKeypointProcessor(int32_t on);
  void HumanProcessorSetUseHumanKeypoint3d(int32_t on);
  void HumanProcessorSetEnableBVHOutput(bool on);
  void HumanProcessorSetBVHInPlaneRotation(VKAIHUMANROTTYPE rotation);
  void HumanProcessorSetBVHInPlaneMirrorType(VKAIHUMANMIRRORTYPE mirror);
  void HumanProcessorSetUseHumanSegmenter(int32_t on);
  int32_t HumanProcessorGetDetectMode();
  void HumanProcessorSetDetectMode(VKAI_HumanDetectMode mode);
  void FaceProcessorSetMinFaceRatio(float ratio);
  void FaceProcessorSetFaceCaptureUseTongueExpression(int32_t on);
  void FaceProcessorSetFaceDetectorRetinaMinFaceRatio(float ratio);
  float FaceProcessorGetFov();
  // The face processor's field of view as the last processing run left it; never waits for a
  // run in progress. 0 before the first run with a face processor.
  float FaceProcessorLastFov() const { return m_face_fov_after_run.load(); }
  void FaceProcessorSetFov(float fov);
  int32_t FaceProcessorGetDetectMode();
  void FaceProcessorSetDetectMode(VKAI_FaceDetectMode mode);
  int32_t FaceProcessorGetDdeNumVertices();
  const int32_t* FaceProcessorGetDdeTriangles(int32_t* count);
  const float* FaceProcessorGetDdeTexCoords(int32_t* count);
  void FaceProcessorSetFaceDdeShortEdgeFov(float fov);
  float FaceProcessorGetFaceDdeShortEdgeFov();
  int32_t FaceProcessorGetFaceDdeNumVertices();
  const int32_t* FaceProcessorGetFaceDdeTriangles(int32_t* count);
  const float* FaceProcessorGetFaceDdeTexCoords(int32_t* count);

  // Copies a spot-removal image or matrix of face index `face`, waiting for a run in progress;
  // false when no face processor is loaded (then nothing is copied). An empty copy means the
  // library has none.
  bool FaceProcessorCopyDelSpotImage(int32_t face, bool output, int* width, int* height, int* channels, int* format,
                                     std::vector<uint8_t>& bytes);
  bool FaceProcessorCopyDelSpotMatrix(int32_t face, std::vector<float>& out);

  void FaceProcessorSetFaceLandmarkQuality(int32_t quality);
  void FaceProcessorSetDetectSmallFace(int32_t on);
  bool FaceProcessorSetUseCaptureEyeLookCam(bool on);
  void FaceProcessorSetFaceDelayLeaveFrameNum(int32_t frames);
  void FaceProcesssorSetFaceDelayLeaveEnable(bool on);
  void HumanProcesssorSetHumanSegScene(VKAIHUMANSEGSCENETYPE scene);
  void HandProcessorSetDetectEveryNFramesWhenNoHand(int32_t n);

  void SetModelToCPU();
  void ProcesssorSetMachineType(VKAIMACHINETYPE type);

 private:
  int ReadersSlot() const;
  void ClearReadersFlag(std::atomic<uint8_t> VkAIPipeLineResult::*flag);
  void QueueCameraChange();
  void RunQueuedTasks();
  void RunProcessors(int64_t ai_type, const PipelineContext& frame, VkAIPipeLineResult& slot);
  void DeleteProcessor(int32_t ai_type);

  // Calls f with the loaded processor, or logs `unloaded` at `where` and returns fail. lock_run
  // waits for a processing run in progress; without it the call reaches the library at once.
  template <typename P, typename F, typename R>
  R WithProcessor(P* VkAIPipeline::*handle, const char* unloaded, bool lock_run, const spdlog::source_loc& where,
                  F f, R fail);

  // Processing state, touched under m_process_mutex.
  int64_t m_last_ai_type = 0;
  int32_t m_use_face = 0;
  int32_t m_use_human = 0;
  // Handles change under both m_process_mutex and m_handle_mutex, so a direct setting holding
  // only m_handle_mutex never sees a processor being deleted.
  VKAI_FaceProcessor* m_face_processor = nullptr;
  VKAI_HandProcessor* m_hand_processor = nullptr;
  VKAI_HumanProcessor* m_human_processor = nullptr;
  // Creation settings; atomic so a host thread may set them while a frame is processed.
  std::atomic<int32_t> m_human_model_config{0};
  std::atomic<int32_t> m_human_algorithm_config{0};
  std::atomic<int32_t> m_face_model_config{-1};
  std::atomic<int32_t> m_face_algorithm_config{0};
  kelo::TaskRunner<VkAIProcessParam> m_task_runner;
  std::vector<std::function<void()>> m_async_tasks;
  std::vector<std::function<void()>> m_running_tasks;
  std::mutex m_async_tasks_mutex;
  std::mutex m_process_mutex;
  std::mutex m_handle_mutex;
  // Guards which slot the readers use against settings that clear a readers' flag from other threads.
  mutable std::mutex m_slot_mutex;
  std::atomic<bool> m_use_pipeline{false};
  int32_t m_jobs_in_flight = 0;
  VkAIPipeLineResult m_results[kSlots];
  std::atomic<int32_t> m_result_index{0};
  uint8_t m_mirror_pending = 0;
  std::atomic<float> m_face_fov_after_run{0.0f};
  bool m_flip_x = false;
  bool m_flip_y = false;
  int32_t m_rotation = 0;
};
