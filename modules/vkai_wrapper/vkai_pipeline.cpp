// Frame processing of the AI pipeline: the synchronous path, the worker path with three result
// slots and one frame of latency, the queued tasks and the result getters.
#include "modules/vkai_wrapper/vkai_pipeline.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "modules/vkai_wrapper/vkai_types.h"

namespace {

// Library image formats by frame pixel-format code; any other code is 3.
constexpr int32_t kImageFormats[] = {3, 7, 4, 9, 8, 10};

// Owns the library's image view for one run, so it is deleted even when a processor throws. It
// must not be copied, or the view would be deleted twice.
struct ImageView {
  VKAI_ImageView* view = VKAI_NewImageView();
  ~ImageView() { VKAI_DeleteImageView(view); }
};

// Times the enclosing scope and stops on every way out. Only the pointer to the name is kept, so
// the name must outlive the timer, as a string literal does.
struct StageTimer {
  const char* name;
  explicit StageTimer(const char* n) : name(n) { VKAI_StackTimeProfileStart(name); }
  ~StageTimer() { VKAI_StackTimeProfileStop(name); }
};

}  // namespace

VkAIPipeline::VkAIPipeline() { InitResultCache(m_results, kSlots); }

VkAIPipeline::~VkAIPipeline() {
  // The worker's callback writes into the slots, so the runner is stopped before they are deleted.
  m_task_runner.Stop();
  DeInitResultCache(m_results, kSlots);
}

// Without the pipeline the frame is processed during the call. With it, a call collects the job
// pushed by the call before and then pushes its own; false means nothing was collected, as on the
// first call. The job carries just a pointer to the frame, so the frame must stay valid until the
// job has run.
bool VkAIPipeline::Process(const VkAIProcessParam& in, VkAIProcessParam& out) {
  if (!m_use_pipeline) {
    VkAIProcessParam job = in;
    ProcessInternal(job);
    out = in;
    return true;
  }
  if (!m_task_runner.is_started()) {
    KLOGE(LOG_MODULE_KELO_VKAI, "AI worker thread is not running");
    return false;
  }
  auto job = std::make_shared<VkAIProcessParam>(in);
  bool collected = false;
  if (m_task_runner.output_queue().size() > 0 || m_jobs_in_flight != 0) {
    m_jobs_in_flight = 0;
    std::shared_ptr<VkAIProcessParam> done = m_task_runner.output_queue().pop();
    out = *done;
    // Moving the index also moves the readers' slot, so it happens under the mutex that
    // ClearReadersFlag and OnCameraChange hold. Job A wrote slot 0; the index goes to 1, job B
    // will write slot 1, and readers get (1 + 3 - 1) % 3 = 0, A's results.
    std::lock_guard<std::mutex> lock(m_slot_mutex);
    int32_t next = (m_result_index.load() + 1) % kSlots;
    m_results[next].ClearFlags();
    m_result_index = next;
    collected = true;
  }
  // Pushed after the index has moved, because ProcessInternal picks its slot from the index when
  // it starts.
  m_task_runner.Push(std::move(job));
  ++m_jobs_in_flight;
  return collected;
}

// Runs on the caller's thread or on the worker. The processing mutex is held throughout, so
// setting or reading the transform waits for a run to end.
void VkAIPipeline::ProcessInternal(VkAIProcessParam& job) {
  std::lock_guard<std::mutex> lock(m_process_mutex);
  VkAIPipeLineResult& slot = m_results[m_result_index.load()];
  const PipelineContext* frame = job.frame;
  int64_t ai_type = frame ? int64_t(frame->ai_type) : 0;
  {
    StageTimer timer("timer_ai_prepare");
    slot.ClearFlags();
    // Comes before the type is compared, because a queued camera change sets the remembered type
    // to 0 and so makes a nonzero type configure again.
    RunQueuedTasks();
    if (ai_type != m_last_ai_type) {
      // A copy is passed, so the type remembered below is the frame's own whatever the call does
      // to its argument.
      int64_t working = ai_type;
      SetConfigByAiType(working, m_use_face, m_use_human);
    } else if (ai_type == 0) {
      m_use_face = 0;
      m_use_human = 0;
    }
    m_last_ai_type = ai_type;
    // Without a face processor the flag stays pending, and a later run or UpdateParams applies it.
    if (m_mirror_pending && m_face_processor) {
      VKAI_FaceProcessorSetFaceDdeUseMirrorExpression(m_face_processor, m_flip_x);
      m_mirror_pending = 0;
    }
  }
  if (!frame) {
    KLOGE(LOG_MODULE_KELO_VKAI, "ProcessInternal: job without a frame");
  } else {
    try {
      RunProcessors(ai_type, *frame, slot);
    } catch (const std::exception& e) {
      KLOGE(LOG_MODULE_KELO_VKAI, "ProcessInternal failed: {}", e.what());
    }
  }
  // Set last, and also after a failure: the getters then return what the finished processors
  // flagged and null for the others.
  slot.done = 1;
}

void VkAIPipeline::RunQueuedTasks() {
  {
    std::lock_guard<std::mutex> lock(m_async_tasks_mutex);
    // Swapped out under the lock but run outside it, so a task may queue another one, which waits
    // for the next run. Tasks run under the processing mutex and must not call methods that lock
    // it.
    std::swap(m_running_tasks, m_async_tasks);
  }
  for (auto& task : m_running_tasks) {
    try {
      task();
    } catch (const std::exception& e) {
      KLOGE(LOG_MODULE_KELO_VKAI, "queued AI task failed: {}", e.what());
    }
  }
  m_running_tasks.clear();
}

void VkAIPipeline::RunProcessors(int64_t ai_type, const PipelineContext& frame, VkAIPipeLineResult& slot) {
  ImageView image;
  ConfigImageView(image.view, frame.pixel_format, frame.width, frame.height, frame.rotation_mode, frame.plane0,
                  frame.stride0, frame.plane1, frame.stride1, frame.plane2, frame.stride2);
  const bool async = m_use_pipeline;
  bool made_skin_mask = false;

  if (m_use_face && m_face_processor) {
    StageTimer timer("timer_ai_face_processor");
    if (async)
      VKAI_FaceProcessorProcess2ResultThreadSafe(m_face_processor, image.view, slot.face_result);
    else
      VKAI_FaceProcessorProcess2Result(m_face_processor, image.view, slot.face_result);
    slot.has_face = 1;
    m_face_fov_after_run = VKAI_FaceProcessorGetFov(m_face_processor);
    if (ai_type & kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT) {
      StageTimer skin("timer_skin_seg");
      int width = 0, height = 0;
      float matrix[6] = {0, 0, 0, 0, 0, 0};
      const float* mask = VKAI_FaceProcessorGetSkinSegResult(m_face_processor, image.view, &width, &height, matrix);
      VkAISkinMaskResult& out = slot.skin_mask;
      // Without a mask n is 0 and the slot's mask becomes empty, which GetSkinMaskResult reports
      // as no mask. It still counts as made, so the previous mask is not copied over it.
      size_t n = mask && width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
      out.width = n ? width : 0;
      out.height = n ? height : 0;
      out.mask.assign(mask, mask + n);
      out.matrix.assign(matrix, matrix + 6);
      made_skin_mask = true;
    }
    if (ai_type & kelo::VKAITYPE_FACEPROCESSOR_DELSPOT) {
      StageTimer delspot("timer_delspot");
      VKAI_FaceProcessorDelSpotProcess(m_face_processor, slot.face_result, image.view);
    }
  }
  // A run without a new skin mask keeps the last one; each slot carries its own copy.
  if (!made_skin_mask && async) {
    // The previous slot is the one readers use, and it is only read here. Without the pipeline the
    // index does not move, so there is no other slot to copy from.
    const VkAISkinMaskResult& previous = m_results[(m_result_index.load() + kSlots - 1) % kSlots].skin_mask;
    if (&previous != &slot.skin_mask) {
      slot.skin_mask.width = previous.width;
      slot.skin_mask.height = previous.height;
      slot.skin_mask.mask.assign(previous.mask.begin(), previous.mask.end());
      slot.skin_mask.matrix.assign(previous.matrix.begin(), previous.matrix.end());
    }
  }

  // Hands are chosen by the type's own bit, while face and human follow the switches set by the
  // configuration.
  if ((ai_type & kelo::VKAITYPE_HANDGESTURE) && m_hand_processor) {
    StageTimer timer("timer_ai_hand_processor");
    if (async)
      VKAI_HandProcessorProcess2ResultThreadSafe(m_hand_processor, image.view, slot.hand_result);
    else
      VKAI_HandProcessorProcess2Result(m_hand_processor, image.view, slot.hand_result);
    slot.has_hand = 1;
  }

  if (m_use_human && m_human_processor) {
    StageTimer timer("timer_ai_human_processor");
    if (async)
      VKAI_HumanProcessorProcess2ResultThreadSafe(m_human_processor, image.view, slot.human_result);
    else
      VKAI_HumanProcessorProcess2Result(m_human_processor, image.view, slot.human_result);
    slot.has_human = 1;
  }
}

// Changing the mode deletes and rebuilds every slot, so result pointers fetched earlier are
// invalid afterwards. A call with the current mode returns at once and keeps them.
void VkAIPipeline::SetUsePipeline(bool on) {
  if (on == m_use_pipeline) return;
  if (on) {
    m_task_runner.SetCapacity(1);
    RestartRunner();
  } else {
    m_task_runner.Stop();
  }
  std::lock_guard<std::mutex> lock(m_slot_mutex);
  m_use_pipeline = on;
  m_jobs_in_flight = 0;
  // Without the pipeline the index stays at 0, and runs and readers share that slot.
  m_result_index = 0;
  DeInitResultCache(m_results, kSlots);
  InitResultCache(m_results, kSlots);
}

void VkAIPipeline::RestartRunner() {
  // The callback holds this object's address, so the runner must be stopped before the object
  // goes.
  m_task_runner.SetCallback([this](VkAIProcessParam& job) { ProcessInternal(job); });
  m_task_runner.Stop();
  m_task_runner.Start();
}

// The task waits for the next processing run and executes on that run's thread, after those queued
// before it.
void VkAIPipeline::AddAsyncTask(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(m_async_tasks_mutex);
  m_async_tasks.push_back(std::move(task));
}

int VkAIPipeline::ReadersSlot() const {
  int32_t index = m_result_index.load();
  // Adding kSlots keeps the index from going negative: at index 0 it gives slot 2, whose flags are
  // clear before the first result, so the getters return null.
  return m_use_pipeline ? (index + kSlots - 1) % kSlots : index;
}

void VkAIPipeline::ClearReadersFlag(std::atomic<uint8_t> VkAIPipeLineResult::*flag) {
  // Keeps Process from moving the index between the choice of the slot and the write to its flag.
  std::lock_guard<std::mutex> lock(m_slot_mutex);
  (m_results[ReadersSlot()].*flag) = 0;
}

// The remembered AI type is forgotten inside the queued task, which runs under the processing
// mutex before the next run configures: it never races a run in progress.
void VkAIPipeline::QueueCameraChange() {
  AddAsyncTask([this] {
    if (m_face_processor) VKAI_FaceProcessorReset(m_face_processor);
    if (m_human_processor) VKAI_HumanProcessorReset(m_human_processor);
    m_last_ai_type = 0;
  });
}

void VkAIPipeline::OnCameraChange() {
  {
    std::lock_guard<std::mutex> lock(m_slot_mutex);
    VkAIPipeLineResult& slot = m_results[ReadersSlot()];
    // Every getter tests done, so this hides human, hand and skin mask results at once as well;
    // the processors themselves are reset only when the next run starts.
    slot.done = 0;
    slot.has_face = 0;
  }
  QueueCameraChange();
}

// The slot keeps ownership of the result, so callers must not delete it. With the pipeline on, the
// slot is written again after two more collections.
VKAI_FaceProcessorResult* VkAIPipeline::GetFaceProcessResult() const {
  const VkAIPipeLineResult& slot = m_results[ReadersSlot()];
  return slot.done && slot.has_face ? slot.face_result : nullptr;
}

VKAI_HumanProcessorResult* VkAIPipeline::GetHumanProcessResult() const {
  const VkAIPipeLineResult& slot = m_results[ReadersSlot()];
  return slot.done && slot.has_human ? slot.human_result : nullptr;
}

VKAI_HandProcessorResult* VkAIPipeline::GetHandProcessResult() const {
  const VkAIPipeLineResult& slot = m_results[ReadersSlot()];
  return slot.done && slot.has_hand ? slot.hand_result : nullptr;
}

bool VkAIPipeline::GetSkinMaskResult(VkAISkinMaskResult& out) const {
  const VkAIPipeLineResult& slot = m_results[ReadersSlot()];
  // On failure out is left as it was; on success the caller gets its own copy, which later runs do
  // not change.
  if (!slot.done || slot.skin_mask.mask.empty()) return false;
  out.width = slot.skin_mask.width;
  out.height = slot.skin_mask.height;
  out.mask.assign(slot.skin_mask.mask.begin(), slot.skin_mask.mask.end());
  out.matrix.assign(slot.skin_mask.matrix.begin(), slot.skin_mask.matrix.end());
  return true;
}

void VkAIPipeline::SetResultTransformMatrix(bool flip_x, bool flip_y, int32_t rotation) {
  std::lock_guard<std::mutex> lock(m_process_mutex);
  m_flip_x = flip_x;
  m_flip_y = flip_y;
  m_rotation = rotation;
  // The new mirror setting reaches the face processor in the next run or in UpdateParams, not
  // here.
  m_mirror_pending = 1;
}

void VkAIPipeline::HumanProcessorGetRotationAndMirrorType(int32_t& rotation, bool& flip_x, bool& flip_y) {
  std::lock_guard<std::mutex> lock(m_process_mutex);
  rotation = m_rotation;
  flip_x = m_flip_x;
  flip_y = m_flip_y;
}

void VkAIPipeline::UpdateParams() {
  std::lock_guard<std::mutex> lock(m_process_mutex);
  if (m_mirror_pending && m_face_processor) {
    VKAI_FaceProcessorSetFaceDdeUseMirrorExpression(m_face_processor, m_flip_x);
    m_mirror_pending = 0;
  }
}

int32_t VkAIPipeline::PixelFormatToVKAIImageFormat(int32_t pixel_format) {
  // Code 1 gives 7 and 5 gives 10; 0, 6 and -1 all give 3.
  return pixel_format >= 1 && pixel_format <= 5 ? kImageFormats[pixel_format] : kImageFormats[0];
}

int32_t VkAIPipeline::RotationModeToVKAIImageRotation(int32_t rotation) {
  return rotation >= 1 && rotation <= 3 ? rotation : 0;
}

void VkAIPipeline::ConfigImageView(VKAI_ImageView* view, int pixel_format, int width, int height, int rotation,
                                   const uint8_t* plane0, int stride0, const uint8_t* plane1, int stride1,
                                   const uint8_t* plane2, int stride2) {
  VKAI_ImageViewInit(view, PixelFormatToVKAIImageFormat(pixel_format), width, height,
                     RotationModeToVKAIImageRotation(rotation), plane0, stride0, plane1, stride1, plane2, stride2);
}

// Overwrites the pointers without freeing them, so slots already in use must go through
// DeInitResultCache first.
void VkAIPipeline::InitResultCache(VkAIPipeLineResult* slots, int count) {
  for (int i = 0; i < count; ++i) {
    slots[i].face_result = VKAI_NewFaceProcessorResult();
    slots[i].human_result = VKAI_NewHumanProcessorResult();
    slots[i].hand_result = VKAI_NewHandProcessorResult();
    slots[i].ClearFlags();
  }
}

void VkAIPipeline::DeInitResultCache(VkAIPipeLineResult* slots, int count) {
  for (int i = 0; i < count; ++i) {
    if (slots[i].face_result) VKAI_DeleteFaceProcessorResult(slots[i].face_result);
    if (slots[i].human_result) VKAI_DeleteHumanProcessorResult(slots[i].human_result);
    if (slots[i].hand_result) VKAI_DeleteHandProcessorResult(slots[i].hand_result);
    // Cleared pointers make a second call delete nothing.
    slots[i].face_result = nullptr;
    slots[i].human_result = nullptr;
    slots[i].hand_result = nullptr;
    slots[i].skin_mask = VkAISkinMaskResult{};
    slots[i].ClearFlags();
  }
}

void VkAIPipeline::TimerPoolReleaseMemory() { VKAI_TimerPoolReleaseMemory(); }
