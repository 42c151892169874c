// The one object through which the rest of the system reaches the AI library: it owns the AI
// pipeline, the segmenters, the per-frame running status, the face tracking slots, the mask
// textures and the small networks that item scripts load. Its getters answer in output space.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <vivazur.h>

#include "modules/vkai_wrapper/vkai_frame_context.h"
#include "modules/vkai_wrapper/vkai_pipeline.h"
#include "core/gl/gl_texture.h"
#include "modules/vkai_wrapper/vkai_mask_pixels.h"
#include "script/duk_value.h"

class TFMultiThread;
struct TongueModelContext;

// A background segmenter created by an item script; deleted when the last owner lets go.
class VKAI_BackgroundSegmenterWrapper {
 public:
  explicit VKAI_BackgroundSegmenterWrapper(VKAI_BackgroundSegmenter* s, int height = 0, int width = 0,
                                           int channels = 0)
      : m_segmenter(s), m_height(height), m_width(width), m_channels(channels) {}
  ~VKAI_BackgroundSegmenterWrapper();
  VKAI_BackgroundSegmenterWrapper(const VKAI_BackgroundSegmenterWrapper&) = delete;
  VKAI_BackgroundSegmenterWrapper& operator=(const VKAI_BackgroundSegmenterWrapper&) = delete;
  VKAI_BackgroundSegmenter* get() const { return m_segmenter; }
  // The frame size the segmenter was loaded for.
  int height() const { return m_height; }
  int width() const { return m_width; }
  int channels() const { return m_channels; }

 private:
  VKAI_BackgroundSegmenter* m_segmenter;
  int m_height, m_width, m_channels;
};

class VkAIWrapper {
 public:
  using GLTexture = ::GLTexture;
  static constexpr int kFaceSlots = 10;
  static constexpr int kGestureFloats = 70;

  // The gesture network an item script loaded, with its worker when it detects asynchronously.
  struct CTFGestureDetector {
    VKAI_TfliteModel* model = nullptr;
    TFMultiThread* worker = nullptr;
    int image_height = 0;
    int image_width = 0;
    int image_channels = 0;
    int num_classes = 0;
    int keep_top_k = 10;
    int async_detect = 0;
    std::string id;  // what scripts name it by
    ~CTFGestureDetector();
  };

  struct RunningStatus {
    uint64_t m_processed_ai_type = 0;
    int32_t bg_result_ready = 0;
    int32_t bg_uploaded = 0;
    int32_t green_uploaded = 0;
    int32_t green_result_ready = 0;
    int32_t hair_result_ready = 0;
    int32_t hair_uploaded = 0;
    int32_t m_face_num = 0;
    int32_t fp_hair_uploaded = 0;
    int32_t head_uploaded = 0;
    int32_t mirello_uploaded = 0;
  };

  static VkAIWrapper& Instance();
  VkAIWrapper();
  ~VkAIWrapper();
  VkAIWrapper(const VkAIWrapper&) = delete;
  VkAIWrapper& operator=(const VkAIWrapper&) = delete;

  VkAIPipeline& Pipeline() { return m_pipeline; }
  VkAIFrameContext& FrameContext() { return m_frame_context; }
  const RunningStatus& Status() const { return m_status; }
  float FaceFov() const { return m_face_fov; }
  float FocalLength() const { return m_focal_length; }
  int ProcessedRotationMode() const { return m_processed_rotation_mode; }
  const std::array<int32_t, kFaceSlots>& FaceSlots() const { return m_face_slots; }
  const std::map<uint32_t, int32_t>& FaceSlotBits() const { return m_face_slot_bits; }
  int GetARVerticesSize() const { return m_armesh_vertex_num; }
  int GetARTrianglesSize() const { return m_armesh_triangle_num; }
  const std::vector<uint16_t>& ARTriangles() const { return m_armesh_triangles; }
  const std::vector<uint16_t>& ARTexCoords() const { return m_armesh_texcoords; }

  // ---- Models and frames ----
  bool AIOnDemandCreateModel(int aiType, std::vector<unsigned char>& bytes);
  // 1 for every type; only the human processor's bundle is pre-processed.
  int AIOnDemandPreprocessModel(int aiType, std::vector<unsigned char>& bytes);
  // True for the types the wrapper knows, whether or not a model was loaded.
  bool AIOnDemandReleaseModel(int aiType);
  bool AIOnDemandIsModelLoaded(int aiType);
  void ProcessorChangeModel(int aiType) { m_pipeline.ProcessorChangeModel(aiType); }
  const PipelineContext* AIOnDemandInference(const PipelineContext* frame);
  void FacePostProcessInference();
  void ResetRunningStatus();
  // The stored maximum; a change resets the face processor at the next run.
  int SetMaxFace(int n);
  int GetMaxFace() const { return m_max_faces; }
  // Applied to the face processor at the start of the next run; dropped without one.
  void SetDetectEveryNFramesWhenNoFace(int n) { m_pipeline.FaceProcessorSetDetectEveryNFramesWhenNoFace(n); }
  void SetDetectEveryNFramesWhenFace(int n) { m_pipeline.FaceProcessorSetDetectEveryNFramesWhenFace(n); }
  // Without a face processor: logged, and the getter answers 0.
  bool SetFaceProcessorFov(float fov) {
    m_pipeline.FaceProcessorSetFov(fov);
    return true;
  }
  float GetFaceProcessorFov() { return m_pipeline.FaceProcessorGetFov(); }
  void SetUseAsyncInference(bool on);
  void OnDeviceLost();
  int SetLogLevel(VKLOGLEVEL level);
  void SetResultTransformMatrix(bool flip_x, bool flip_y, int rotation);

  // ---- Face results ----
  int GetFaceNumResult() const { return m_status.m_face_num; }
  int IsTrackDataValid();
  int FaceProcessorGetNumResults();
  float FaceProcessorGetConfidenceScore(int index);
  // How clearly an eye or a brow of the face is seen (0 to 1); 0 when there is no such face.
  float FaceProcessorGetLeftEyeScore(int face);
  float FaceProcessorGetRightEyeScore(int face);
  float FaceProcessorGetLeftBrowScore(int face);
  float FaceProcessorGetRightBrowScore(int face);
  // How clearly the mouth is seen (0 to 1); 0 with a log line when the frame has no face result.
  float FaceProcessorGetMouthScore(int face);
  int FaceProcessorGetResultFaceOcclusion(int index);
  std::vector<float> FaceProcessorGet(int face, const std::string& key, bool converted, bool flip);
  // The same value into out, whose storage is reused; empty when there is none.
  void FaceProcessorGet(int face, const std::string& key, bool converted, bool flip, std::vector<float>& out);
  // Copies up to count values of a named face result; returns how many it wrote.
  int GetFaceInfo(int faceIndex, const std::string& key, void* out, int count, bool converted);
  DukValue GetFaceLandmarksResult(DukValue::jscontext ctx);
  DukValue GetARMeshPointPosition(DukValue::jscontext ctx);
  DukValue FaceRectGetResult(DukValue::jscontext ctx);
  DukValue FaceProcessorGetResultData(DukValue::jscontext ctx);
  DukValue FaceProcessorGetConvertRes(DukValue::jscontext ctx);
  DukValue FaceProcessorGetResultLandmarksExtra(DukValue::jscontext ctx);
  // The extra landmarks of a face in output space (flag: 1 - flip y); empty without a face
  // processor, and empty with a log line when the frame has no face result.
  std::vector<float> FaceProcessorGetResultLandmarksExtra_Native(int face, bool flag);
  // The same into out, whose storage is kept (a warm frame allocates nothing); empty without them.
  void FaceProcessorGetResultLandmarksExtra_Native(int face, bool flag, std::vector<float>& out);
  unsigned GetFaceProcessorExpressionTypes(int face, bool mirrored);
  unsigned GetFaceProcessorEmotionType(int face);
  unsigned GetFaceprocessorMirelloTexId(int face);
  DukValue GetFaceProcessorMirelloInfo(DukValue::jscontext ctx);
  int IsSamePersonByHumanMaskAndFaceRect(int face);

  // One face's pose and expression in the orientation the arguments give, apart from the
  // wrapper's own result transform: flip_x >= 1 mirrors the expression left to right and the
  // rotation and translation across x; otherwise flip_y > 0 mirrors those two across y;
  // rotation_mode > 0 then turns them counter-clockwise by as many quarter turns. tracked is 1
  // when the face exists (the vectors and fov are then written), else 0.
  void FaceProcessorGetResult(int face, int& tracked, std::vector<float>& rotation, std::vector<float>& translation,
                              std::vector<float>& expression, std::vector<float>& tongue,
                              std::vector<float>& eye_rotation, float& fov, int flip_x, int flip_y, int rotation_mode);

  // ---- Results for the C API queries (vkai_wrapper_queries.cpp) ----
  // The face-processor result of the current slot, null without a valid one.
  VKAI_FaceProcessorResult* FaceProcessorGetResult();
  // The identifier bit of a face: with one face at most, 1 while a face is tracked; otherwise
  // 1 << the slot its track id holds, 0 without one.
  int GetFaceIdentifier(int face);
  // One value of a human or a hand chosen by its AIParams code; the element count written, 0 when
  // there is no such human or hand, no such code, or count is too small for the value.
  int GetHumanInfo(int index, int code, void* out, int count, bool rotated);
  int GetHandInfo(int index, int code, void* out, int count, bool rotated);
  // The hand count of the current result and hand 0's gesture type; false without a hand.
  bool FirstHandGesture(int& hands, int& type);

  // ---- Face masks and textures ----
  const float* FaceProcessorGetResultHairMask(std::vector<float>& out, int face, int* width, int* height);
  const float* FaceProcessorGetResultHeadMask(std::vector<float>& out, int face, int* width, int* height);
  std::shared_ptr<GLTexture> GetFaceprocessorSkinSegMaskTexId();
  std::vector<float> GetFaceprocessorSkinSegMaskMatrix();
  // The same into out, whose storage is kept; false when the frame has no skin mask.
  bool GetFaceprocessorSkinSegMaskMatrix(std::vector<float>& out);
  std::shared_ptr<GLTexture> GetFaceprocessorDelSpotInputMaskTexId(int faceId);
  std::shared_ptr<GLTexture> GetFaceprocessorDelSpotOutputMaskTexId(int faceId);
  std::vector<float> GetFaceprocessorDelSpotMaskMatrix(int faceId);
  // The same into out, whose storage is kept (a warm frame allocates nothing); false when empty.
  bool GetFaceprocessorDelSpotMaskMatrix(int faceId, std::vector<float>& out);
  std::vector<float> GetFaceprocessorDelSpotMaskRect(int faceId);
  // What covers the face, or the lips, of one face: the mask as a texture of its own per face
  // index ("faceMask"/"mouthMask" and the index), and its 2 x 3 matrix from frame to mask pixels
  // followed by the inverse (twelve floats). Null or empty when the frame has no such mask.
  std::shared_ptr<GLTexture> GetFaceprocessorFaceMaskTexId(int face);
  std::vector<float> GetFaceprocessorFaceMaskMatrix(int face);
  std::shared_ptr<GLTexture> GetFaceprocessorMouthMaskTexId(int face);
  std::vector<float> GetFaceprocessorMouthMaskMatrix(int face);
  // Either matrix into out, whose storage is kept; false (out empty) when there is none.
  bool GetFaceprocessorOcclusionMaskMatrix(int face, bool mouth, std::vector<float>& out);
  std::vector<float> GetFaceprocessorFaceMaskV2Vertices(int face);
  std::vector<int> GetFaceprocessorFaceMaskV2Triangles();
  std::vector<float> GetFaceprocessorFaceMaskV2TexCoords();
  DukValue GetFaceprocessorFaceMaskV2Rect(DukValue::jscontext ctx);
  unsigned GetHairSegmentationTexId();
  unsigned GetBackgroundSegmentationTexId();
  unsigned GetBackgroundSegmentationGreenTexId();
  unsigned GetFaceprocessorHairSegmentationTexId();
  unsigned GetFaceprocessorHeadSegmentationTexId();

  // ---- Hands and humans ----
  int GetHandGestureDetectionResult(DukValue::jscontext ctx);
  int GetHandGestureDetectionResultFromHumanProcessor(DukValue::jscontext ctx);
  int HumanProcessorGetNumResults();
  int HumanProcessorGetNumResults(DukValue::jscontext ctx) { (void)ctx; return HumanProcessorGetNumResults(); }
  int HumanProcessorGetHumanState(int index);
  const int* HumanProcessorGetGestureTypes(int index, int* count);
  int HumanProcessorGetResultTrackId(int index);
  const float* HumanProcessorGetResultRect(std::vector<float>& out, int index);
  const float* HumanProcessorGetResultJoint2ds(std::vector<float>& out, int index, int* count, bool flipY);
  const float* HumanProcessorGetResultJoint3ds(int index, int* count);
  const float* HumanProcessorGetResultPofJoint2ds(std::vector<float>& out, int index, int* count, bool flipY);
  const float* HumanProcessorGetResultPofJointScores(int index, int* count);
  const float* HumanProcessorGetBVHMotionFrameOutput(int index, int* count);
  int HumanProcessorGetResultActionType(int index);
  float HumanProcessorGetResultActionScore(int index);
  const float* HumanProcessorGetResultHumanMask(int index, int* width, int* height);
  std::vector<float> HumanProcessorGetResultJointScores(DukValue::jscontext ctx);
  const float* HumanProcessorGetResultJointScores(int index, int* count);
  unsigned HumanProcessorGetResultHumanMaskTexId(DukValue::jscontext ctx);
  void HumanProcessorGet3DResult(int index, int& humanState, VKAI_SceneState& sceneState,
                                 std::vector<float>& globalRTS, std::vector<int32_t>& gestureTypes,
                                 std::vector<int32_t>& pofContacts);
  DukValue HumanProcessorGet3DResultData(DukValue::jscontext ctx);
  DukValue HumanProcessorGetResultData(DukValue::jscontext ctx);
  void HumanProcessorGetRotationAndMirrorType(int& rotation, bool& flipX, bool& flipY);
  float HumanProcessorGetFov();
  float HumanActionMatchDistance(std::vector<float>& a, std::vector<float>& b);

  // ---- Exported processor functions (vkai_wrapper_processor_api.cpp) ----
  // Both return 1 whether or not a processor took the mode.
  int SetFaceProcessorDetectMode(int mode);
  int SetHumanProcessorDetectMode(int mode);
  int HandDetectorGetResultNumHands();
  int HandDetectorGetResultGestureType(int index);
  float HandDetectorGetResultHandScore(int index);
  // Hand index's box, both corners in output space (not reordered); out untouched without one.
  const float* HandDetectorGetResultHandRect(std::vector<float>& out, int index);
  int HumanPoseDetectorHasHuman() { return 0; }
  DukValue GetHumanPoseDetectionResult(DukValue::jscontext ctx) { return ctx.New(); }

  // ---- Points ----
  // Points of a width x height image into output space, as the script form maps them; out grows
  // to the length of points when it is shorter, and an odd last value is copied.
  void PointsTransform(const std::vector<float>& points, int width, int height, std::vector<float>& out);
  // The same mapping with rotation and flips 0, whatever the frame's settings.
  void PointsTransform_zolvin(const std::vector<float>& points, int width, int height, std::vector<float>& out);
  DukValue PointsTransformJS(DukValue::jscontext ctx);
  DukValue PointsTransformNormalized(DukValue::jscontext ctx);

  // ---- Small networks of item scripts ----
  DukValue NNLoadConfig(DukValue::jscontext ctx);
  int NNSetDebugLevel(DukValue::jscontext ctx);
  int VKAI_VLogSetLevelWrapper(DukValue::jscontext ctx);
  int NNLoadBackgroundSegmenter(DukValue::jscontext ctx);
  DukValue NNBackgroundSegmenterInference(DukValue::jscontext ctx);
  DukValue NNUploadBackgroundSegmenterResult(DukValue::jscontext ctx);
  DukValue NNExtractInput(DukValue::jscontext ctx);
  DukValue NNExtractSSDInput(DukValue::jscontext ctx);
  DukValue NNLoadGestureDetector(DukValue::jscontext ctx);
  DukValue NNGestureDetectorInference(DukValue::jscontext ctx);
  DukValue NNLoadDetectorModel(DukValue::jscontext ctx) { return ctx.New(); }
  DukValue NNGestureDetectorDetect(DukValue::jscontext ctx) { return ctx.New(); }
  DukValue NNDeleteGestureDetector(DukValue::jscontext ctx) { return ctx.NewInt(0); }
  DukValue NNGetHeadMatrix(DukValue::jscontext ctx) { return ctx.NewInt(0); }
  const std::shared_ptr<CTFGestureDetector>& GestureDetector() const { return m_gesture_detector; }

  // ---- Tongue model ----
  bool TongueModelInit(const void* data, int size);
  int TongueModelRun(const std::vector<float>& expression, const std::vector<float>& landmarks, int faceIndex,
                     float* scores);
  int TongueModelPostProcess(std::vector<float>& expressionWithTongue);

  // ---- Settings ----
  void HumanProcessorSetResetEveryNFrames(int n) { m_pipeline.HumanProcessorSetResetEveryNFrames(n); }
  void HumanProcessorSetMaxHumans(int n) { m_pipeline.HumanProcessorSetMaxHumans(n); }
  void HumanProcessorSetFov(float fov) { m_pipeline.HumanProcessorSetFov(fov); }
  void HumanProcessorSetFov_Impl(float fov) { m_pipeline.HumanProcessorSetFov(fov); }
  void HumanProcessorSetAvatarAnimFilterParams_Impl(int w, float a, float b) {
    m_pipeline.HumanProcessorSetAvatarAnimFilterParams(w, a, b);
  }
  void HumanProcessorSetEnableBVHOutput(bool on) { m_pipeline.HumanProcessorSetEnableBVHOutput(on); }
  void HumanProcessorSetBVHInPlaneRotation(VKAIHUMANROTTYPE r) { m_pipeline.HumanProcessorSetBVHInPlaneRotation(r); }
  void HumanProcessorSetBVHInPlaneMirrorType(VKAIHUMANMIRRORTYPE m) {
    m_pipeline.HumanProcessorSetBVHInPlaneMirrorType(m);
  }
  void HumanProcesssorSetHumanSegScene(VKAIHUMANSEGSCENETYPE s) { m_pipeline.HumanProcesssorSetHumanSegScene(s); }
  void HumanProcesssorSetMode(VKAIHUMANSEGMODE m) { m_pipeline.HumanProcesssorSetMode(m); }
  void HumanProcesssorSetModelConfig(VKAIHUMANMODELCONFIG c) { m_pipeline.HumanProcesssorSetModelConfig(c); }
  void HumanProcesssorSetAlgorithmConfig(VKAIHUMANALGORITHMCONFIG c) {
    m_pipeline.HumanProcesssorSetAlgorithmConfig(c);
  }
  void FaceProcessorSetMinFaceRatio(float r) { m_pipeline.FaceProcessorSetMinFaceRatio(r); }
  void FaceProcessorSetFaceLandmarkQuality(int q) { m_pipeline.FaceProcessorSetFaceLandmarkQuality(q); }
  void FaceProcessorSetDetectSmallFace(int on) { m_pipeline.FaceProcessorSetDetectSmallFace(on); }
  // True when a face processor took the setting.
  bool FaceProcessorSetUseCaptureEyeLookCam(bool on) { return m_pipeline.FaceProcessorSetUseCaptureEyeLookCam(on); }
  void FaceProcessorSetFaceDelayLeaveFrameNum(int n) { m_pipeline.FaceProcessorSetFaceDelayLeaveFrameNum(n); }
  void FaceProcesssorSetFaceDelayLeaveEnable(bool on) { m_pipeline.FaceProcesssorSetFaceDelayLeaveEnable(on); }
  void FaceProcesssorSetModelConfig(VKAIFACEMODELCONFIG c) { m_pipeline.FaceProcesssorSetModelConfig(c); }
  void FaceProcesssorSetAlgorithmConfig(VKAIFACEALGORITHMCONFIG c) { m_pipeline.FaceProcesssorSetAlgorithmConfig(c); }
  void HandProcessorSetDetectEveryNFramesWhenNoHand(int n) {
    m_pipeline.HandProcessorSetDetectEveryNFramesWhenNoHand(n);
  }
  void SetModelToCPU() { m_pipeline.SetModelToCPU(); }
  void ProcesssorSetMachineType(VKAIMACHINETYPE t) { m_pipeline.ProcesssorSetMachineType(t); }
  void TimerPoolReleaseMemory() { m_pipeline.TimerPoolReleaseMemory(); }
  // The AI library's profiler, arguments and results passed through.
  int FrameTimeProfileSetEnbale(bool on) { return VKAI_FrameTimeProfileSetEnbale(on); }
  int FrameTimeProfileSetReportInterval(int n) { return VKAI_FrameTimeProfileSetReportInterval(n); }
  int FrameTimeProfileSetReportDetail(bool on) { return VKAI_FrameTimeProfileSetReportDetail(on); }
  int FrameTimeProfileSetAutoReportToConsole(bool on) { return VKAI_FrameTimeProfileSetAutoReportToConsole(on); }
  int FrameTimeProfileSetAutoReportToFile(bool on, const char* path) {
    return VKAI_FrameTimeProfileSetAutoReportToFile(on, path);
  }
  int FrameTimeProfileSetAutoReportToServer(bool on, const char* address, int port) {
    return VKAI_FrameTimeProfileSetAutoReportToServer(on, address, port);
  }
  void RootTimeProfileStart(const char* name) { VKAI_RootTimeProfileStart(name); }
  void RootTimeProfileStop(const char* name) { VKAI_RootTimeProfileStop(name); }
  void StackTimeProfileStart(const char* name) { VKAI_StackTimeProfileStart(name); }
  void StackTimeProfileStop(const char* name) { VKAI_StackTimeProfileStop(name); }
  int FrameTimeProfileRelaseMemory() { return VKAI_FrameTimeProfileRelaseMemory(); }
  int VKAITimerPoolGetNumTimers() { return VKAI_TimerPoolGetNumTimers(); }
  const char* VKAITimerPoolGetTimerName(int i) { return VKAI_TimerPoolGetTimerName(i); }
  float VKAITimerPoolGetTimerAverage(int i) { return VKAI_TimerPoolGetTimerAverage(i); }
  int VKAITimerPoolGetTimerCount(int i) { return VKAI_TimerPoolGetTimerCount(i); }
  float VKAITimerPoolGetTimerMin(int i) { return VKAI_TimerPoolGetTimerMin(i); }
  float VKAITimerPoolGetTimerMax(int i) { return VKAI_TimerPoolGetTimerMax(i); }
  int VKAITimerPoolResetAllTimers() {
    VKAI_TimerPoolResetAllTimers();
    return 1;
  }
  void HumanProcessorReset();
  int HumanProcessorReset(DukValue::jscontext ctx);
  int HumanProcessorSetSceneState(DukValue::jscontext ctx);
  int HumanProcessorSetFov(DukValue::jscontext ctx);
  void OnCameraChange();
  void SetFliteSwitchThreadValue(int v) { m_flite_switch_thread_value = v; }
  int GetFliteSwitchThreadValue() const { return m_flite_switch_thread_value; }
  void FaceRecognizerGenerateData(const char*, const char*) {}
  std::string FaceRecognizerProcess(std::string, void*, int, int) { return std::string(); }

 private:
  unsigned UploadCachedMask(std::shared_ptr<GLTexture>& tex, int32_t& uploaded, const char* name,
                            const float* mask, int width, int height);
  bool FaceExists(int face);
  float PartScore(int face, float (*read)(const VKAI_FaceProcessorResult*, int), const char* failure);
  // The segmenter member of types 2, 4 and 128 with the message of a refused bundle; null otherwise.
  VKAI_BackgroundSegmenter** SegmenterSlot(int aiType, const char** corrupted);
  void ClearFrameCaches();
  std::shared_ptr<GLTexture> DelSpotTexture(int faceId, bool output);
  std::shared_ptr<GLTexture> OcclusionMaskTexture(int face, bool mouth);

  VKAI_BackgroundSegmenter* m_bg_segmenter = nullptr;
  VKAI_BackgroundSegmenter* m_green_segmenter = nullptr;
  VKAI_BackgroundSegmenter* m_hair_segmenter = nullptr;
  void* m_face_recognizer = nullptr;
  RunningStatus m_status;
  int32_t m_armesh_vertex_num = 0;
  int32_t m_armesh_triangle_num = 0;
  std::vector<uint16_t> m_armesh_triangles;
  std::vector<uint16_t> m_armesh_texcoords;
  float m_face_fov = 25.0f;
  float m_focal_length = 300.0f;
  std::array<int32_t, kFaceSlots> m_face_slots{};
  int32_t m_processed_rotation_mode = 0;
  int32_t m_max_faces = 1;
  std::map<uint32_t, int32_t> m_face_slot_bits;
  std::vector<float> m_gesture_input;
  std::vector<float> m_gesture_result;
  int32_t m_flite_switch_thread_value = 0;
  std::shared_ptr<GLTexture> m_green_seg_tex;
  std::shared_ptr<GLTexture> m_bg_seg_tex;
  std::shared_ptr<GLTexture> m_hair_seg_tex;
  std::shared_ptr<GLTexture> m_human_mask_tex;
  // Spot removal's images by face and kind (input, output), refilled each frame; their bytes' storage.
  struct DelSpotSlot {
    std::shared_ptr<GLTexture> tex;
    std::shared_ptr<unsigned char> pixels;
    size_t size = 0;
  };
  std::vector<DelSpotSlot> m_delspot_texs;
  std::vector<uint8_t> m_delspot_bytes;
  std::shared_ptr<GLTexture> m_skin_mask_tex;  // the skin mask's texture, refilled each frame
  std::shared_ptr<GLTexture> m_fp_hair_seg_tex;
  std::shared_ptr<GLTexture> m_head_seg_tex;
  std::map<int32_t, std::shared_ptr<GLTexture>> m_mouth_mask_texs;
  std::map<int32_t, std::shared_ptr<GLTexture>> m_face_mask_texs;
  // The occlusion masks' pixel storage by face index, refilled while their texture has uploaded it.
  struct KeptPixels {
    std::shared_ptr<unsigned char> pixels;
    size_t count = 0;
  };
  std::map<int32_t, KeptPixels> m_mouth_mask_pixels, m_face_mask_pixels;
  VkAIPipeline m_pipeline;
  std::shared_ptr<GLTexture> m_mirello_tex;
  std::shared_ptr<CTFGestureDetector> m_gesture_detector;
  TongueModelContext* m_tongue_model = nullptr;
  VkAIFrameContext m_frame_context;
  std::vector<float> m_scratch;  // per-frame conversions reuse it
  std::vector<uint8_t> m_segment_bytes;
  int m_gesture_detectors_made = 0;
};
