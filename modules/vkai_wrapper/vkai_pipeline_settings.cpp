// Processor settings and queries. Queued settings reach the library at the start of the next run;
// locked ones wait for a run in progress; direct ones reach it at once, but never while a
// processor is being created or deleted; library-wide ones take no processor at all.
#include "modules/vkai_wrapper/vkai_pipeline.h"

// Has to be a macro so that __LINE__ and the function name are those of the setting that uses it.
// It is expanded outside the lambdas below, so the log names the setting and not a lambda.
#define KELO_HERE ::spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}

namespace {
constexpr const char* kFaceUnloaded = "Face Processor model is unloaded";
constexpr const char* kHumanUnloaded = "Human Processor model is unloaded";
constexpr const char* kHandUnloaded = "Hand Processor model is unloaded";
// Names for the lock_run argument, so each setting shows at its call whether it waits for a run.
constexpr bool kLocked = true;
constexpr bool kDirect = false;
}  // namespace

// R is deduced from `fail` alone, and the result of f is converted to it. The definition lives in
// this source file, so code in other source files cannot instantiate it.
template <typename P, typename F, typename R>
R VkAIPipeline::WithProcessor(P* VkAIPipeline::*handle, const char* unloaded, bool lock_run,
                              const spdlog::source_loc& where, F f, R fail) {
  // Deferred, so a direct call never owns this lock, and the destructor releases it only when it
  // was taken.
  std::unique_lock<std::mutex> run(m_process_mutex, std::defer_lock);
  // Waiting happens before m_handle_mutex is taken. A locked setting stuck behind a long run
  // therefore does not hold up direct settings or the Is...Create queries.
  if (lock_run) run.lock();
  // Same order as in model creation and release, process mutex first; reversing it could deadlock.
  // It stays held while f runs, so the processor cannot be deleted during the call, and f must not
  // call anything that locks this mutex again.
  std::lock_guard<std::mutex> handles(m_handle_mutex);
  if (P* p = this->*handle) return f(p);
  // Logs with the location passed in, so the entry points at the setting that failed and not at
  // this shared helper.
  if (kelo::Log::m_log_modules & LOG_MODULE_KELO_VKAI)
    kelo::LogText(kelo::Log::Instance()->Raw(), where, spdlog::level::err, unloaded);
  // The requested value is dropped, not remembered. A setting made before its model is loaded has
  // to be repeated after CreateModel.
  return fail;
}

// Calls of the processor that return nothing; the lambdas return 0 so one helper serves all.
#define KELO_FACE(lock, call) \
  WithProcessor(&VkAIPipeline::m_face_processor, kFaceUnloaded, lock, KELO_HERE, [&](VKAI_FaceProcessor* f) { call; return 0; }, 0)
// The `call` text refers to the processor as h here and in KELO_HAND, and as f in the face macros.
// Capturing by reference is fine because the lambda finishes before WithProcessor returns.
#define KELO_HUMAN(lock, call) \
  WithProcessor(&VkAIPipeline::m_human_processor, kHumanUnloaded, lock, KELO_HERE, [&](VKAI_HumanProcessor* h) { call; return 0; }, 0)
#define KELO_HAND(lock, call) \
  WithProcessor(&VkAIPipeline::m_hand_processor, kHandUnloaded, lock, KELO_HERE, [&](VKAI_HandProcessor* h) { call; return 0; }, 0)
// The type of `fail` becomes the return type, so it must match what the getter returns.
#define KELO_FACE_GET(lock, call, fail) \
  WithProcessor(&VkAIPipeline::m_face_processor, kFaceUnloaded, lock, KELO_HERE, [&](VKAI_FaceProcessor* f) { return call; }, fail)
#define KELO_HUMAN_GET(lock, call, fail) \
  WithProcessor(&VkAIPipeline::m_human_processor, kHumanUnloaded, lock, KELO_HERE, [&](VKAI_HumanProcessor* h) { return call; }, fail)

// ---- Queued ---------------------------------------------------------------------------------
void VkAIPipeline::FaceProcessorReset() {
  // Clears the flag at once, so readers stop seeing the old face now; the processor itself is
  // reset only when the next run takes the task.
  ClearReadersFlag(&VkAIPipeLineResult::has_face);
  // The handle is tested when the task runs, not when it is queued, because the model may be
  // released or replaced in between. A missing processor is skipped without a log entry.
  AddAsyncTask([this] {
    if (m_face_processor) VKAI_FaceProcessorReset(m_face_processor);
  });
}

void VkAIPipeline::HumanProcessorReset() {
  ClearReadersFlag(&VkAIPipeLineResult::has_human);
  AddAsyncTask([this] {
    if (m_human_processor) VKAI_HumanProcessorReset(m_human_processor);
  });
}

void VkAIPipeline::FaceProcessorSetMaxFaces(int32_t n) {
  // n is captured by value because the task outlives this call.
  AddAsyncTask([this, n] {
    if (!m_face_processor) return;
    // Reset and new limit share one task, so no frame is processed between them. Unlike
    // FaceProcessorReset, this leaves the readers' flag alone.
    VKAI_FaceProcessorReset(m_face_processor);
    VKAI_FaceProcessorSetMaxFaces(m_face_processor, n);
  });
}

void VkAIPipeline::FaceProcessorSetDetectEveryNFramesWhenNoFace(int32_t n) {
  AddAsyncTask([this, n] {
    if (m_face_processor) VKAI_FaceProcessorSetDetectEveryNFramesWhenNoFace(m_face_processor, n);
  });
}

void VkAIPipeline::FaceProcessorSetDetectEveryNFramesWhenFace(int32_t n) {
  AddAsyncTask([this, n] {
    if (m_face_processor) VKAI_FaceProcessorSetDetectEveryNFramesWhenFace(m_face_processor, n);
  });
}

// ---- Locked ---------------------------------------------------------------------------------
void VkAIPipeline::HumanProcessorSetSceneState(VKAI_SceneState s) {
  // Lasts only until a configuration change picks another scene: a mask with bit 31, for example,
  // makes SetConfigByAiType set scene 1.
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetSceneState(h, s));
}
void VkAIPipeline::HumanProcessorSetFov(float fov) { KELO_HUMAN(kLocked, VKAI_HumanProcessorSetFov(h, fov)); }
// A result of 0 may also mean that no human processor is loaded; only the log tells the two apart.
float VkAIPipeline::HumanProcessorGetFov() { return KELO_HUMAN_GET(kLocked, VKAI_HumanProcessorGetFov(h), 0.0f); }
void VkAIPipeline::HumanProcessorSetAvatarAnimFilterParams(int32_t window, float a, float b) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetAvatarAnimFilterParams(h, window, a, b));
}
void VkAIPipeline::HumanProcessorSetMaxHumans(int32_t n) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetMaxHumans(h, n));
}
void VkAIPipeline::HumanProcessorSetResetEveryNFrames(int32_t n) {
  // SetConfigByAiType resets the processor and sets this interval to 1 when the mask has bit 28,
  // replacing a value given here.
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetResetEveryNFrames(h, n));
}
void VkAIPipeline::HumanProcessorSetUseHumanKeypointProcessor(int32_t on) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetUseHumanKeypointProcessor(h, on));
}
void VkAIPipeline::HumanProcessorSetUseHumanKeypoint3d(int32_t on) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetUseHumanKeypoint3d(h, on));
}
void VkAIPipeline::HumanProcessorSetEnableBVHOutput(bool on) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetEnableBVHOutput(h, on));
}
void VkAIPipeline::HumanProcessorSetBVHInPlaneRotation(VKAIHUMANROTTYPE r) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetBVHInPlaneRotation(h, r));
}
void VkAIPipeline::HumanProcessorSetBVHInPlaneMirrorType(VKAIHUMANMIRRORTYPE m) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetBVHInPlaneMirror(h, m));
}
void VkAIPipeline::HumanProcessorSetUseHumanSegmenter(int32_t on) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetUseHumanSegmenter(h, on));
}
int32_t VkAIPipeline::HumanProcessorGetDetectMode() {
  return KELO_HUMAN_GET(kLocked, VKAI_HumanProcessorGetDetectMode(h), 0);
}
void VkAIPipeline::HumanProcessorSetDetectMode(VKAI_HumanDetectMode m) {
  KELO_HUMAN(kLocked, VKAI_HumanProcessorSetDetectMode(h, m));
}
void VkAIPipeline::FaceProcessorSetMinFaceRatio(float r) {
  KELO_FACE(kLocked, VKAI_FaceProcessorSetMinFaceRatio(f, r));
}
void VkAIPipeline::FaceProcessorSetFaceCaptureUseTongueExpression(int32_t on) {
  KELO_FACE(kLocked, VKAI_FaceProcessorSetFaceCaptureUseTongueExpression(f, on));
}
void VkAIPipeline::FaceProcessorSetFaceDetectorRetinaMinFaceRatio(float r) {
  KELO_FACE(kLocked, VKAI_FaceProcessorSetFaceDetectorRetinaMinFaceRatio(f, r));
}
// Can block for the rest of a frame. FaceProcessorLastFov gives the value left by the last run
// without waiting.
float VkAIPipeline::FaceProcessorGetFov() { return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetFov(f), 0.0f); }
void VkAIPipeline::FaceProcessorSetFov(float fov) { KELO_FACE(kLocked, VKAI_FaceProcessorSetFov(f, fov)); }
int32_t VkAIPipeline::FaceProcessorGetDetectMode() {
  return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetDetectMode(f), 0);
}
void VkAIPipeline::FaceProcessorSetDetectMode(VKAI_FaceDetectMode m) {
  KELO_FACE(kLocked, VKAI_FaceProcessorSetDetectMode(f, m));
}
int32_t VkAIPipeline::FaceProcessorGetDdeNumVertices() {
  return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetDdeNumVertices(f), 0);
}
const int32_t* VkAIPipeline::FaceProcessorGetDdeTriangles(int32_t* count) {
  // The cast is needed because a bare nullptr would make the helper return std::nullptr_t. With no
  // processor loaded, *count is not written, so callers should test the pointer before reading it.
  return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetDdeTriangles(f, count), static_cast<const int32_t*>(nullptr));
}
const float* VkAIPipeline::FaceProcessorGetDdeTexCoords(int32_t* count) {
  return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetDdeTexCoords(f, count), static_cast<const float*>(nullptr));
}
void VkAIPipeline::FaceProcessorSetFaceDdeShortEdgeFov(float fov) {
  KELO_FACE(kLocked, VKAI_FaceProcessorSetFaceDdeShortEdgeFov(f, fov));
}
float VkAIPipeline::FaceProcessorGetFaceDdeShortEdgeFov() {
  return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetFaceDdeShortEdgeFov(f), 0.0f);
}
int32_t VkAIPipeline::FaceProcessorGetFaceDdeNumVertices() {
  return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetFaceDdeNumVertices(f), 0);
}
const int32_t* VkAIPipeline::FaceProcessorGetFaceDdeTriangles(int32_t* count) {
  return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetFaceDdeTriangles(f, count),
                       static_cast<const int32_t*>(nullptr));
}
const float* VkAIPipeline::FaceProcessorGetFaceDdeTexCoords(int32_t* count) {
  return KELO_FACE_GET(kLocked, VKAI_FaceProcessorGetFaceDdeTexCoords(f, count),
                       static_cast<const float*>(nullptr));
}

bool VkAIPipeline::FaceProcessorCopyDelSpotImage(int32_t face, bool output, int* width, int* height, int* channels,
                                                 int* format, std::vector<uint8_t>& bytes) {
  // Takes both locks itself, in the same order as WithProcessor, and keeps them through the copy,
  // so neither a run nor a release can touch the image meanwhile. An unloaded processor is
  // reported only by the return value, not in the log.
  std::lock_guard<std::mutex> run(m_process_mutex);
  std::lock_guard<std::mutex> handles(m_handle_mutex);
  // Cleared before the check, so bytes left from an earlier call never survive a failure. On
  // false, the size and format outputs keep whatever the caller had in them.
  bytes.clear();
  if (!m_face_processor) return false;
  *width = *height = *channels = 0;
  const uint8_t* image = output
                             ? VKAI_FaceProcessorGetDelSpotOutputImage(m_face_processor, face, width, height, channels, format)
                             : VKAI_FaceProcessorGetDelSpotInputImage(m_face_processor, face, width, height, channels, format);
  // Expects tightly packed rows with one byte per channel: 640 x 480 with 4 channels copies
  // 1228800 bytes. The sizes were zeroed before the call, so if the library leaves them alone
  // nothing is copied.
  if (image && *width > 0 && *height > 0 && *channels > 0)
    bytes.assign(image, image + size_t(*width) * size_t(*height) * size_t(*channels));
  // True means a processor was asked, not that an image exists; callers check whether bytes is
  // empty.
  return true;
}

bool VkAIPipeline::FaceProcessorCopyDelSpotMatrix(int32_t face, std::vector<float>& out) {
  std::lock_guard<std::mutex> run(m_process_mutex);
  std::lock_guard<std::mutex> handles(m_handle_mutex);
  out.clear();
  if (!m_face_processor) return false;
  // Counts floats, not bytes. It starts at 0, so the copy is skipped if the library does not set
  // it.
  int n = 0;
  const float* m = VKAI_FaceProcessorGetDelSpotMatrix(m_face_processor, face, &n);
  if (m && n > 0) out.assign(m, m + n);
  return true;
}

// ---- Direct ---------------------------------------------------------------------------------
void VkAIPipeline::FaceProcessorSetFaceLandmarkQuality(int32_t q) {
  // Does not wait for a run, so a change made in the middle of a frame may already affect that
  // frame.
  KELO_FACE(kDirect, VKAI_FaceProcessorSetFaceLandmarkQuality(f, q));
}
void VkAIPipeline::FaceProcessorSetDetectSmallFace(int32_t on) {
  KELO_FACE(kDirect, VKAI_FaceProcessorSetDetectSmallFace(f, on));
}
bool VkAIPipeline::FaceProcessorSetUseCaptureEyeLookCam(bool on) {
  // The comma expression discards the setter's result and yields true, so the return value only
  // says whether a face processor was loaded. The outer parentheses keep the macro from reading
  // that comma as an argument separator.
  return KELO_FACE_GET(kDirect, (VKAI_FaceProcessorSetUseCaptureEyeLookCam(f, on), true), false);
}
void VkAIPipeline::FaceProcessorSetFaceDelayLeaveFrameNum(int32_t n) {
  KELO_FACE(kDirect, VKAI_FaceProcesssorSetFaceDelayLeaveFrameNum(f, n));
}
void VkAIPipeline::FaceProcesssorSetFaceDelayLeaveEnable(bool on) {
  KELO_FACE(kDirect, VKAI_FaceProcesssorSetFaceDelayLeaveEnable(f, on));
}
void VkAIPipeline::HumanProcesssorSetHumanSegScene(VKAIHUMANSEGSCENETYPE s) {
  KELO_HUMAN(kDirect, VKAI_HumanProcesssorSetHumanSegScene(h, s));
}
void VkAIPipeline::HandProcessorSetDetectEveryNFramesWhenNoHand(int32_t n) {
  // The only use of the hand handle among these settings; it waits for a hand model being stored
  // or deleted, but not for a run.
  KELO_HAND(kDirect, VKAI_HandProcessorSetDetectEveryNFramesWhenNoHand(h, n));
}

// ---- Library-wide ---------------------------------------------------------------------------
void VkAIPipeline::SetModelToCPU() { VKAI_SetModelToCPU(); }
// Uses no member and takes no lock, so it can be called before any model is loaded.
void VkAIPipeline::ProcesssorSetMachineType(VKAIMACHINETYPE type) { VKAI_SetMachineType(type); }
