// The wrapper object: construction, model creation and release, per-frame inference and the
// face tracking slots.
#include "modules/vkai_wrapper/vkai_wrapper.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/ar_mesh.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "tflib/tf_multi_thread.h"
#include "tflib/tongue_classification.h"
#include "utils/log.h"

VKAI_BackgroundSegmenterWrapper::~VKAI_BackgroundSegmenterWrapper() {
  if (m_segmenter) VKAI_DeleteBackgroundSegmenter(m_segmenter);
}

VkAIWrapper::CTFGestureDetector::~CTFGestureDetector() {
  if (worker) tfDestoryThread(worker);
  worker = nullptr;
  if (model) VKAI_DeleteTfliteModel(model);
  model = nullptr;
}

VkAIWrapper& VkAIWrapper::Instance() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static VkAIWrapper& instance = *new VkAIWrapper;
  return instance;
}

namespace {
// The AR face mesh reads the wrapper's mesh topology and face results through this.
class WrapperARMeshSource : public kelo::ARMeshSource {
 public:
  explicit WrapperARMeshSource(VkAIWrapper& w) : m_w(w) {}
  int GetARMeshVertices(int face, std::vector<float>& out, bool convert) override {
    out = m_w.FaceProcessorGet(face, "armesh_vertices", convert, false);
    return int(out.size() / 3);
  }
  std::vector<float> FaceProcessorGet(int face, const std::string& name, bool convert, bool flag) override {
    return m_w.FaceProcessorGet(face, name, convert, flag);
  }
  const std::vector<uint16_t>& ARMeshTriangles() const override { return m_w.ARTriangles(); }
  int ARMeshVertexCount() const override { return m_w.GetARVerticesSize(); }

 private:
  VkAIWrapper& m_w;
};
}  // namespace

VkAIWrapper::VkAIWrapper() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static WrapperARMeshSource& source = *new WrapperARMeshSource(*this);
  kelo::ARMeshSource::Install(&source);
}

VkAIWrapper::~VkAIWrapper() {
  kelo::ARMeshSource::Install(nullptr);
  m_gesture_detector.reset();
  m_mirello_tex.reset();
}

void VkAIWrapper::ResetRunningStatus() { m_status = RunningStatus{}; }

void VkAIWrapper::ClearFrameCaches() {
  m_status.bg_uploaded = m_status.green_uploaded = m_status.hair_uploaded = 0;
  m_status.fp_hair_uploaded = m_status.head_uploaded = m_status.mirello_uploaded = 0;
}

int VkAIWrapper::SetLogLevel(VKLOGLEVEL level) {
  VKAI_SetLogLevel(level);
  return 1;
}

void VkAIWrapper::SetResultTransformMatrix(bool flip_x, bool flip_y, int rotation) {
  m_pipeline.SetResultTransformMatrix(flip_x, flip_y, rotation);
}

// ---- Models ---------------------------------------------------------------------------------
namespace {
constexpr int kPipelineTypes[] = {8, 256, 512};
// Types that load no model here: creation gives 0, release does nothing and succeeds.
constexpr int kInertTypes[] = {64, 2048, 4096, 65536, 131072};
constexpr int kFaceRecognizer = 1024;

template <size_t N>
bool OneOf(const int (&types)[N], int t) {
  return std::find(std::begin(types), std::end(types), t) != std::end(types);
}

// Bits 9, 17 and the human sub-modes 28 to 35.
constexpr uint64_t kHumanBits = (uint64_t(1) << 9) | (uint64_t(1) << 17) | (uint64_t(0xFF) << 28);
}  // namespace

VKAI_BackgroundSegmenter** VkAIWrapper::SegmenterSlot(int aiType, const char** corrupted) {
  struct Slot {
    int type;
    VKAI_BackgroundSegmenter* VkAIWrapper::*member;
    const char* corrupted;
  };
  static constexpr Slot kSlots[] = {
      {int(kelo::VKAITYPE_BACKGROUNDSEGMENTATION), &VkAIWrapper::m_bg_segmenter,
       "Background segmentation bundle is corrupted."},
      {int(kelo::VKAITYPE_HAIRSEGMENTATION), &VkAIWrapper::m_hair_segmenter, "Hair segmentation bundle is corrupted."},
      {int(kelo::VKAITYPE_BACKGROUNDSEGMENTATION_GREEN), &VkAIWrapper::m_green_segmenter,
       "Background segmentation green bundle is corrupted."},
  };
  for (const Slot& s : kSlots) {
    if (s.type != aiType) continue;
    if (corrupted) *corrupted = s.corrupted;
    return &(this->*s.member);
  }
  return nullptr;
}

bool VkAIWrapper::AIOnDemandCreateModel(int aiType, std::vector<unsigned char>& bytes) {
  const char* corrupted = nullptr;
  if (VKAI_BackgroundSegmenter** segmenter = SegmenterSlot(aiType, &corrupted)) {
    VKAI_BackgroundSegmenter* s = VKAI_NewBackgroundSegmenterFromBundle(bytes.data(), int(bytes.size()));
    if (*segmenter) VKAI_DeleteBackgroundSegmenter(*segmenter);
    *segmenter = s;  // a refused bundle leaves the type unloaded
    if (!s) {
      KLOGE(LOG_MODULE_KELO_VKAI, "{}", corrupted);
      return false;
    }
    return true;
  }
  if (aiType == kFaceRecognizer) {
    // The AI library offers no face recognizer yet.
    KLOGE(LOG_MODULE_KELO_VKAI, "face recognizer bundle is corrupted.");
    return false;
  }
  if (OneOf(kInertTypes, aiType)) return false;
  if (!OneOf(kPipelineTypes, aiType)) {
    KLOGE(LOG_MODULE_KELO_VKAI, "CreateModel undefined aitype {}", aiType);
    return false;
  }
  if (!m_pipeline.CreateModel(aiType, bytes)) return false;
  m_pipeline.ProcessorChangeModel(aiType);
  if (aiType == int(kelo::VKAITYPE_FACEPROCESSOR)) {
    int vertices = m_pipeline.FaceProcessorGetDdeNumVertices();
    int32_t triangle_count = 0, coord_count = 0;
    const int32_t* triangles = m_pipeline.FaceProcessorGetDdeTriangles(&triangle_count);
    const float* coords = m_pipeline.FaceProcessorGetDdeTexCoords(&coord_count);
    // The library counts triangles; each holds three indices.
    const int64_t index_count = triangle_count > 0 ? int64_t(triangle_count) * 3 : 0;
    m_armesh_triangles.clear();
    m_armesh_texcoords.clear();
    m_armesh_vertex_num = m_armesh_triangle_num = 0;
    // 16-bit indices: a mesh beyond their range, or one with a stray index, is not kept.
    const bool fits = vertices > 0 && vertices <= 65536 && triangles && coords && index_count > 0 &&
                      coord_count >= 2 * vertices &&
                      std::all_of(triangles, triangles + index_count,
                                  [vertices](int32_t i) { return i >= 0 && i < vertices; });
    if (!fits) {
      KLOGE(LOG_MODULE_KELO_VKAI, "AR mesh of the face processor refused: {} vertices", vertices);
      return true;
    }
    m_armesh_vertex_num = vertices;
    m_armesh_triangle_num = triangle_count;
    m_armesh_triangles.assign(triangles, triangles + index_count);
    m_armesh_texcoords.reserve(size_t(coord_count));
    for (int i = 0; i < 2 * vertices; ++i)
      m_armesh_texcoords.push_back(uint16_t(std::clamp(coords[i], 0.0f, 1.0f) * 65535.0f));
  }
  return true;
}

int VkAIWrapper::AIOnDemandPreprocessModel(int aiType, std::vector<unsigned char>& bytes) {
  if (aiType == int(kelo::VKAITYPE_HUMAN_PROCESSOR))
    VKAI_PreprocessHumanProcessorBundleWithConfig(bytes.data(), int(bytes.size()), m_pipeline.HumanModelConfig(),
                                                  m_pipeline.HumanAlgorithmConfig());
  return 1;
}

bool VkAIWrapper::AIOnDemandReleaseModel(int aiType) {
  if (VKAI_BackgroundSegmenter** segmenter = SegmenterSlot(aiType, nullptr)) {
    if (*segmenter) VKAI_DeleteBackgroundSegmenter(*segmenter);
    *segmenter = nullptr;
    return true;
  }
  // 65536 and 131072 release what 256 and 512 release.
  const int type = aiType == 65536 ? 256 : aiType == 131072 ? 512 : aiType;
  if (type == kFaceRecognizer || type == 64 || type == 2048 || type == 4096) return true;
  if (!m_pipeline.ReleaseModel(type)) return false;
  if (type == int(kelo::VKAITYPE_FACEPROCESSOR)) {
    m_face_slots.fill(0);
    m_face_slot_bits.clear();
    m_status.m_face_num = 0;
  }
  if (type == int(kelo::VKAITYPE_HUMAN_PROCESSOR)) m_status.m_processed_ai_type &= ~kHumanBits;
  return true;
}

bool VkAIWrapper::AIOnDemandIsModelLoaded(int aiType) {
  switch (aiType) {
    case 256: return m_pipeline.IsFaceProcessCreate();
    case 8: return m_pipeline.IsHandProcessCreate();
    case 512: return m_pipeline.IsHumanProcessCreate();
    case 2: return m_bg_segmenter != nullptr;
    case 4: return m_hair_segmenter != nullptr;
    case 128: return m_green_segmenter != nullptr;
    default: return false;
  }
}

// ---- Frames ---------------------------------------------------------------------------------
const PipelineContext* VkAIWrapper::AIOnDemandInference(const PipelineContext* frame) {
  ResetRunningStatus();
  if (!frame) {
    KLOGE(LOG_MODULE_KELO_VKAI, "AIOnDemandInference without a frame");
    return nullptr;
  }
  KLOGD(LOG_MODULE_KELO_VKAI, "demand_aitype:{}", frame->ai_type);
  VkAIProcessParam in{frame}, out;
  const bool processed = m_pipeline.Process(in, out);
  // The presence check and the field of view read what the last finished run left, so an
  // asynchronous frame never waits for the worker here.
  if (m_pipeline.IsFaceProcessCreate()) {
    const float fov = m_pipeline.FaceProcessorLastFov();
    if (fov > 0.0f) {
      m_face_fov = fov;
      const float pi = 3.1415925f;
      m_focal_length = float(std::min(frame->width, frame->height)) / (2.0f * std::tan(fov / 180.0f * pi / 2.0f));
    }
  }
  if (!processed || !out.frame) return nullptr;
  m_status.m_processed_ai_type = out.frame->ai_type;
  m_processed_rotation_mode = out.frame->rotation_mode;
  KLOGD(LOG_MODULE_KELO_VKAI, "rmode:{}", m_processed_rotation_mode);
  if (m_pipeline.GetFaceProcessResult()) FacePostProcessInference();
  return out.frame;
}

void VkAIWrapper::FacePostProcessInference() {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "FacePostProcessInference failed");
    return;
  }
  const int faces = std::clamp(VKAI_FaceProcessorGetNumFromResult(r), 0, kFaceSlots);
  m_status.m_face_num = faces;
  if (m_max_faces <= 1) return;
  std::array<uint32_t, kFaceSlots> keys{};
  for (int i = 0; i < faces; ++i) keys[size_t(i)] = uint32_t(VKAI_FaceProcessorGetTrackIdFromResult(r, i) + 1);
  const int slots = std::min(m_max_faces, kFaceSlots);
  // A face keeps its slot while its track id is present; new faces take the first free slot.
  for (int s = 0; s < slots; ++s) {
    const uint32_t key = uint32_t(m_face_slots[size_t(s)]);
    if (key && std::find(keys.begin(), keys.begin() + faces, key) == keys.begin() + faces) m_face_slots[size_t(s)] = 0;
  }
  for (int i = 0; i < faces; ++i) {
    const uint32_t key = keys[size_t(i)];
    if (!key || std::find(m_face_slots.begin(), m_face_slots.begin() + slots, int32_t(key)) != m_face_slots.begin() + slots)
      continue;
    auto free_slot = std::find(m_face_slots.begin(), m_face_slots.begin() + slots, 0);
    if (free_slot != m_face_slots.begin() + slots) *free_slot = int32_t(key);
  }
  m_face_slot_bits.clear();
  for (int s = 0; s < slots; ++s)
    if (m_face_slots[size_t(s)]) m_face_slot_bits[uint32_t(m_face_slots[size_t(s)])] = 1 << s;
}

int VkAIWrapper::SetMaxFace(int n) {
  // The tracking slots hold ten faces.
  const int clamped = std::clamp(n, 1, kFaceSlots);
  if (clamped != n) KLOGW(LOG_MODULE_KELO_VKAI, "SetMaxFace {} clamped to {}", n, clamped);
  if (clamped == m_max_faces) return m_max_faces;
  m_max_faces = clamped;
  m_pipeline.FaceProcessorSetMaxFaces(clamped);
  return m_max_faces;
}

void VkAIWrapper::SetUseAsyncInference(bool on) {
  if (on == m_pipeline.GetUsePipeline()) return;
  m_pipeline.SetUsePipeline(on);
  ClearFrameCaches();
  ResetRunningStatus();
}

void VkAIWrapper::OnDeviceLost() {
  m_bg_seg_tex.reset();
  m_green_seg_tex.reset();
  m_hair_seg_tex.reset();
  m_skin_mask_tex.reset();
  m_fp_hair_seg_tex.reset();
  m_head_seg_tex.reset();
  m_mirello_tex.reset();
  m_human_mask_tex.reset();
  m_delspot_texs.clear();
  m_mouth_mask_texs.clear();
  m_face_mask_texs.clear();
}

// ---- Tongue model ---------------------------------------------------------------------------
bool VkAIWrapper::TongueModelInit(const void* data, int size) {
  m_tongue_model = tongue_model_tflite_init(data, size, m_max_faces);
  KLOGD(LOG_MODULE_KELO_VKAI, "TongueModelInit----- {}", m_tongue_model != nullptr);
  return m_tongue_model != nullptr;
}

int VkAIWrapper::TongueModelRun(const std::vector<float>& expression, const std::vector<float>& landmarks,
                                int faceIndex, float* scores) {
  if (!m_tongue_model || m_tongue_model != tongue_model_tflite_ctx) return 0;
  if (expression.size() < size_t(kelo::tongue::kExpressionFloats) ||
      landmarks.size() < size_t(kelo::tongue::kLandmarkFloats) || faceIndex < 0 || !scores) {
    KLOGE(LOG_MODULE_KELO_VKAI, "TongueModelRun: {} expression and {} landmark floats for face {}",
          expression.size(), landmarks.size(), faceIndex);
    return 0;
  }
  return tongue_model_tflite_run(expression.data(), landmarks.data(), &m_frame_context.detector_input, scores,
                                 faceIndex);
}

int VkAIWrapper::TongueModelPostProcess(std::vector<float>& e) {
  if (!m_tongue_model || e.size() < size_t(kelo::tongue::kPostprocessFloats)) return 0;
  tongue_model_tflite_postprocess(e.data());
  return 1;
}
