// Face, hand and human processors: creation from bundles, image views, processing and settings.
// Processing writes the result's tag first, waits the test delay, then the frame's results, so a
// reader that looks at a result while it is written sees a tag that does not match its data.
#include <algorithm>

#include "standin.h"
#include "vivazur_test.h"

using vz::Kind;

namespace {

template <typename P>
P* NewProcessor(const void* data, int size, const char* kind, Kind k) {
  auto scenario = vz::ParseScenario(data, size, kind);
  if (!scenario) return nullptr;
  auto* p = new P;
  p->scenario = std::move(scenario);
  vz::Register(p, k);
  return p;
}

template <typename P, typename R, typename Fill>
int Process(const char* name, P* proc, Kind pk, const VKAI_ImageView* view, R* result, Kind rk, Fill fill) {
  vz::Trace(name, proc, view, result);
  if (!vz::IsLive(proc, pk) || !vz::IsLive(view, Kind::ImageView) || !vz::IsLive(result, rk)) return 0;
  vz::BusyGuard busy(proc->busy);
  auto scenario = proc->Current();
  uint64_t call = proc->calls.fetch_add(1);
  int64_t tag = vz::ReadTag(view);
  result->tag = tag;
  vz::SleepProcessDelay();
  fill(*result, scenario ? scenario->Select(tag, call) : nullptr);
  return 1;
}

// The frame of the view for calls that are not processing calls (skin mask, spot removal).
const vz::Frame* FrameOf(ProcessorBase* p, const VKAI_ImageView* view) {
  auto s = p->Current();
  uint64_t calls = p->calls.load();
  return s ? s->Select(vz::ReadTag(view), calls ? calls - 1 : 0) : nullptr;
}

void FillFaces(VKAI_FaceProcessorResult& r, const vz::Frame* f, int max_faces) {
  r.faces = f ? f->faces : std::vector<vz::Face>{};
  if (max_faces > 0 && int(r.faces.size()) > max_faces) r.faces.resize(size_t(max_faces));
}

// Keeps the scenario's shared data alive as long as the processor; pointers into it are stable.
const vz::Mesh* MeshOf(VKAI_FaceProcessor* face, bool face_dde) {
  if (!vz::IsLive(face, Kind::Face)) return nullptr;
  std::lock_guard<std::mutex> lock(face->mutex);
  return face->scenario ? (face_dde ? &face->scenario->face_dde : &face->scenario->dde) : nullptr;
}

}  // namespace

extern "C" {

// ---- Creation -------------------------------------------------------------------------------
VKAI_FaceProcessor* VKAI_NewFaceProcessorFromBundleWithConfig(const void* data, int size,
                                                              VKAIFACEMODELCONFIG model,
                                                              VKAIFACEALGORITHMCONFIG algorithm) {
  auto* p = NewProcessor<VKAI_FaceProcessor>(data, size, "face", Kind::Face);
  vz::Trace("VKAI_NewFaceProcessorFromBundleWithConfig", data, size, model, algorithm);
  return p;
}

VKAI_HandProcessor* VKAI_NewHandProcessorFromBundle(const void* data, int size) {
  auto* p = NewProcessor<VKAI_HandProcessor>(data, size, "hand", Kind::Hand);
  vz::Trace("VKAI_NewHandProcessorFromBundle", data, size);
  return p;
}

VKAI_HumanProcessor* VKAI_NewHumanProcessorFromBundleWithConfig(const void* data, int size,
                                                                VKAIHUMANMODELCONFIG model,
                                                                VKAIHUMANALGORITHMCONFIG algorithm) {
  auto* p = NewProcessor<VKAI_HumanProcessor>(data, size, "human", Kind::Human);
  vz::Trace("VKAI_NewHumanProcessorFromBundleWithConfig", data, size, model, algorithm);
  return p;
}

int VKAI_PreprocessHumanProcessorBundleWithConfig(const void* data, int size, VKAIHUMANMODELCONFIG model,
                                                  VKAIHUMANALGORITHMCONFIG algorithm) {
  vz::Trace("VKAI_PreprocessHumanProcessorBundleWithConfig", data, size, model, algorithm);
  return vz::ParseScenario(data, size, "human") ? 1 : 0;
}

void VKAI_DeleteFaceProcessor(VKAI_FaceProcessor* p) { vz::DeleteHandle("VKAI_DeleteFaceProcessor", p, Kind::Face); }
void VKAI_DeleteHandProcessor(VKAI_HandProcessor* p) { vz::DeleteHandle("VKAI_DeleteHandProcessor", p, Kind::Hand); }
void VKAI_DeleteHumanProcessor(VKAI_HumanProcessor* p) { vz::DeleteHandle("VKAI_DeleteHumanProcessor", p, Kind::Human); }

VKAI_FaceProcessorResult* VKAI_NewFaceProcessorResult(void) {
  auto* r = new VKAI_FaceProcessorResult;
  vz::Register(r, Kind::FaceResult);
  vz::Trace("VKAI_NewFaceProcessorResult");
  return r;
}
VKAI_HandProcessorResult* VKAI_NewHandProcessorResult(void) {
  auto* r = new VKAI_HandProcessorResult;
  vz::Register(r, Kind::HandResult);
  vz::Trace("VKAI_NewHandProcessorResult");
  return r;
}
VKAI_HumanProcessorResult* VKAI_NewHumanProcessorResult(void) {
  auto* r = new VKAI_HumanProcessorResult;
  vz::Register(r, Kind::HumanResult);
  vz::Trace("VKAI_NewHumanProcessorResult");
  return r;
}
void VKAI_DeleteFaceProcessorResult(VKAI_FaceProcessorResult* r) {
  vz::DeleteHandle("VKAI_DeleteFaceProcessorResult", r, Kind::FaceResult);
}
void VKAI_DeleteHandProcessorResult(VKAI_HandProcessorResult* r) {
  vz::DeleteHandle("VKAI_DeleteHandProcessorResult", r, Kind::HandResult);
}
void VKAI_DeleteHumanProcessorResult(VKAI_HumanProcessorResult* r) {
  vz::DeleteHandle("VKAI_DeleteHumanProcessorResult", r, Kind::HumanResult);
}

// ---- Image views ----------------------------------------------------------------------------
VKAI_ImageView* VKAI_NewImageView(void) {
  auto* v = new VKAI_ImageView;
  vz::Register(v, Kind::ImageView);
  vz::Trace("VKAI_NewImageView");
  return v;
}

int VKAI_ImageViewInit(VKAI_ImageView* view, int format, int width, int height, int rotation,
                       const uint8_t* plane0, int stride0, const uint8_t* plane1, int stride1,
                       const uint8_t* plane2, int stride2) {
  vz::Trace("VKAI_ImageViewInit", view, format, width, height, rotation, plane0, stride0, plane1, stride1,
            plane2, stride2);
  if (!vz::IsLive(view, Kind::ImageView)) return 0;
  *view = VKAI_ImageView{format, width, height, rotation, {plane0, plane1, plane2}, {stride0, stride1, stride2}};
  return 1;
}

void VKAI_DeleteImageView(VKAI_ImageView* view) { vz::DeleteHandle("VKAI_DeleteImageView", view, Kind::ImageView); }

// ---- Processing -----------------------------------------------------------------------------
static int FaceProcess(const char* name, VKAI_FaceProcessor* face, const VKAI_ImageView* view,
                       VKAI_FaceProcessorResult* result) {
  int max_faces = vz::IsLive(face, Kind::Face) ? int(face->Get("max_faces", 0)) : 0;
  return Process(name, face, Kind::Face, view, result, Kind::FaceResult,
                 [&](VKAI_FaceProcessorResult& r, const vz::Frame* f) { FillFaces(r, f, max_faces); });
}

int VKAI_FaceProcessorProcess2Result(VKAI_FaceProcessor* face, const VKAI_ImageView* view,
                                     VKAI_FaceProcessorResult* result) {
  return FaceProcess("VKAI_FaceProcessorProcess2Result", face, view, result);
}
int VKAI_FaceProcessorProcess2ResultThreadSafe(VKAI_FaceProcessor* face, const VKAI_ImageView* view,
                                               VKAI_FaceProcessorResult* result) {
  return FaceProcess("VKAI_FaceProcessorProcess2ResultThreadSafe", face, view, result);
}

static int HandProcess(const char* name, VKAI_HandProcessor* hand, const VKAI_ImageView* view,
                       VKAI_HandProcessorResult* result) {
  return Process(name, hand, Kind::Hand, view, result, Kind::HandResult,
                 [](VKAI_HandProcessorResult& r, const vz::Frame* f) {
                   r.hands = f ? f->hands : std::vector<vz::Hand>{};
                 });
}
int VKAI_HandProcessorProcess2Result(VKAI_HandProcessor* hand, const VKAI_ImageView* view,
                                     VKAI_HandProcessorResult* result) {
  return HandProcess("VKAI_HandProcessorProcess2Result", hand, view, result);
}
int VKAI_HandProcessorProcess2ResultThreadSafe(VKAI_HandProcessor* hand, const VKAI_ImageView* view,
                                               VKAI_HandProcessorResult* result) {
  return HandProcess("VKAI_HandProcessorProcess2ResultThreadSafe", hand, view, result);
}

static int HumanProcess(const char* name, VKAI_HumanProcessor* human, const VKAI_ImageView* view,
                        VKAI_HumanProcessorResult* result) {
  return Process(name, human, Kind::Human, view, result, Kind::HumanResult,
                 [](VKAI_HumanProcessorResult& r, const vz::Frame* f) {
                   r.humans = f ? f->humans : std::vector<vz::Human>{};
                 });
}
int VKAI_HumanProcessorProcess2Result(VKAI_HumanProcessor* human, const VKAI_ImageView* view,
                                      VKAI_HumanProcessorResult* result) {
  return HumanProcess("VKAI_HumanProcessorProcess2Result", human, view, result);
}
int VKAI_HumanProcessorProcess2ResultThreadSafe(VKAI_HumanProcessor* human, const VKAI_ImageView* view,
                                                VKAI_HumanProcessorResult* result) {
  return HumanProcess("VKAI_HumanProcessorProcess2ResultThreadSafe", human, view, result);
}

const float* VKAI_FaceProcessorGetSkinSegResult(VKAI_FaceProcessor* face, const VKAI_ImageView* view, int* width,
                                                int* height, float* matrix) {
  vz::Trace("VKAI_FaceProcessorGetSkinSegResult", face, view);
  if (width) *width = 0;
  if (height) *height = 0;
  if (!vz::IsLive(face, Kind::Face) || !vz::IsLive(view, Kind::ImageView)) return nullptr;
  const vz::Frame* f = FrameOf(face, view);
  if (!f || f->skin.data.empty()) return nullptr;
  face->skin = f->skin;
  if (width) *width = f->skin.width;
  if (height) *height = f->skin.height;
  if (matrix) std::copy(f->skin_matrix, f->skin_matrix + 6, matrix);
  return face->skin.data.data();
}

int VKAI_FaceProcessorDelSpotProcess(VKAI_FaceProcessor* face, const VKAI_FaceProcessorResult* result,
                                     const VKAI_ImageView* view) {
  vz::Trace("VKAI_FaceProcessorDelSpotProcess", face, result, view);
  if (!vz::IsLive(face, Kind::Face) || !vz::IsLive(result, Kind::FaceResult) ||
      !vz::IsLive(view, Kind::ImageView))
    return 0;
  const vz::Frame* f = FrameOf(face, view);
  face->delspots = f ? f->delspots : std::vector<vz::DelSpot>{};
  return 1;
}

static const uint8_t* DelSpotImage(const char* name, VKAI_FaceProcessor* face, int index, bool output, int* w,
                                   int* h, int* c, int* format) {
  vz::Trace(name, face, index);
  if (!vz::IsLive(face, Kind::Face) || index < 0 || size_t(index) >= face->delspots.size()) return nullptr;
  const vz::Image& img = output ? face->delspots[size_t(index)].output : face->delspots[size_t(index)].input;
  if (img.data.empty()) return nullptr;
  if (w) *w = img.width;
  if (h) *h = img.height;
  if (c) *c = img.channels;
  if (format) *format = img.format;
  return img.data.data();
}

const uint8_t* VKAI_FaceProcessorGetDelSpotInputImage(VKAI_FaceProcessor* face, int index, int* width,
                                                      int* height, int* channels, int* format) {
  return DelSpotImage("VKAI_FaceProcessorGetDelSpotInputImage", face, index, false, width, height, channels,
                      format);
}
const uint8_t* VKAI_FaceProcessorGetDelSpotOutputImage(VKAI_FaceProcessor* face, int index, int* width,
                                                       int* height, int* channels, int* format) {
  return DelSpotImage("VKAI_FaceProcessorGetDelSpotOutputImage", face, index, true, width, height, channels,
                      format);
}
const float* VKAI_FaceProcessorGetDelSpotMatrix(VKAI_FaceProcessor* face, int index, int* count) {
  vz::Trace("VKAI_FaceProcessorGetDelSpotMatrix", face, index);
  if (!vz::IsLive(face, Kind::Face) || index < 0 || size_t(index) >= face->delspots.size()) return nullptr;
  const auto& m = face->delspots[size_t(index)].matrix;
  if (m.empty()) return nullptr;
  if (count) *count = int(m.size());
  return m.data();
}

// ---- Settings -------------------------------------------------------------------------------
// Every setting is traced and kept under its name; getters answer what was set.
#define VZ_SET(Proc, K, Name, ArgT)              \
  void VKAI_##Name(Proc* p, ArgT v) {            \
    vz::Trace("VKAI_" #Name, p, v);              \
    if (vz::IsLive(p, K)) p->Set(#Name, double(v)); \
  }
#define VZ_CALL(Proc, K, Name)                   \
  void VKAI_##Name(Proc* p) {                    \
    vz::Trace("VKAI_" #Name, p);                 \
    if (vz::IsLive(p, K)) p->Set(#Name, p->Get(#Name, 0) + 1); \
  }

VZ_CALL(VKAI_FaceProcessor, Kind::Face, FaceProcessorResetModules)
VZ_CALL(VKAI_FaceProcessor, Kind::Face, FaceProcessorReset)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseFaceLandmark, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseDenseLandmark, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseFaceCapture, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseFaceDde, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseHairSegmenter, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseHeadSegmenter, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseFaceExpressionRecognizer, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseFaceEmotionRecognizer, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseMirelloGenerator, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseFaceId, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseLipsOccuSegmenter, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseFaceOccuSegmenter, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseSkinSeg, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseDelSpot, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetFaceCaptureUseTongueExpression, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetFaceDdeUseMirrorExpression, bool)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetDetectEveryNFramesWhenNoFace, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetDetectEveryNFramesWhenFace, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetMinFaceRatio, float)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetFaceDetectorRetinaMinFaceRatio, float)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetFov, float)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetDetectMode, VKAI_FaceDetectMode)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetFaceDdeShortEdgeFov, float)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetFaceLandmarkQuality, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetDetectSmallFace, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcessorSetUseCaptureEyeLookCam, bool)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcesssorSetFaceDelayLeaveFrameNum, int)
VZ_SET(VKAI_FaceProcessor, Kind::Face, FaceProcesssorSetFaceDelayLeaveEnable, bool)

void VKAI_FaceProcessorSetMaxFaces(VKAI_FaceProcessor* p, int n) {
  vz::Trace("VKAI_FaceProcessorSetMaxFaces", p, n);
  if (vz::IsLive(p, Kind::Face)) p->Set("max_faces", n);
}

VZ_SET(VKAI_HandProcessor, Kind::Hand, HandProcessorSetDetectEveryNFramesWhenNoHand, int)

VZ_CALL(VKAI_HumanProcessor, Kind::Human, HumanProcessorResetModules)
VZ_CALL(VKAI_HumanProcessor, Kind::Human, HumanProcessorReset)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetResetEveryNFrames, int)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetUseHumanKeypointProcessor, int)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetUseHumanKeypoint3d, int)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetSceneState, VKAI_SceneState)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetUseHumanSegmenter, int)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetFov, float)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetMaxHumans, int)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetEnableBVHOutput, bool)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetBVHInPlaneRotation, VKAIHUMANROTTYPE)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetBVHInPlaneMirror, VKAIHUMANMIRRORTYPE)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcessorSetDetectMode, VKAI_HumanDetectMode)
VZ_SET(VKAI_HumanProcessor, Kind::Human, HumanProcesssorSetHumanSegScene, VKAIHUMANSEGSCENETYPE)

#undef VZ_SET
#undef VZ_CALL

void VKAI_HumanProcessorSetAvatarAnimFilterParams(VKAI_HumanProcessor* p, int window, float a, float b) {
  vz::Trace("VKAI_HumanProcessorSetAvatarAnimFilterParams", p, window, a, b);
  if (!vz::IsLive(p, Kind::Human)) return;
  p->Set("AvatarAnimFilterWindow", window);
  p->Set("AvatarAnimFilterA", a);
  p->Set("AvatarAnimFilterB", b);
}

// ---- Queries --------------------------------------------------------------------------------
float VKAI_FaceProcessorGetFov(VKAI_FaceProcessor* p) {
  vz::Trace("VKAI_FaceProcessorGetFov", p);
  if (!vz::IsLive(p, Kind::Face)) return 0.0f;
  auto s = p->Current();
  return float(p->Get("FaceProcessorSetFov", s ? s->fov : 60.0f));
}
float VKAI_HumanProcessorGetFov(VKAI_HumanProcessor* p) {
  vz::Trace("VKAI_HumanProcessorGetFov", p);
  if (!vz::IsLive(p, Kind::Human)) return 0.0f;
  auto s = p->Current();
  return float(p->Get("HumanProcessorSetFov", s ? s->fov : 60.0f));
}
float VKAI_FaceProcessorGetFaceDdeShortEdgeFov(VKAI_FaceProcessor* p) {
  vz::Trace("VKAI_FaceProcessorGetFaceDdeShortEdgeFov", p);
  if (!vz::IsLive(p, Kind::Face)) return 0.0f;
  auto s = p->Current();
  return float(p->Get("FaceProcessorSetFaceDdeShortEdgeFov", s ? s->fov : 60.0f));
}
int VKAI_FaceProcessorGetDetectMode(VKAI_FaceProcessor* p) {
  vz::Trace("VKAI_FaceProcessorGetDetectMode", p);
  return vz::IsLive(p, Kind::Face) ? int(p->Get("FaceProcessorSetDetectMode", 0)) : 0;
}
int VKAI_HumanProcessorGetDetectMode(VKAI_HumanProcessor* p) {
  vz::Trace("VKAI_HumanProcessorGetDetectMode", p);
  return vz::IsLive(p, Kind::Human) ? int(p->Get("HumanProcessorSetDetectMode", 0)) : 0;
}

static int MeshVertices(const char* name, VKAI_FaceProcessor* face, bool face_dde) {
  vz::Trace(name, face);
  const vz::Mesh* m = MeshOf(face, face_dde);
  return m ? m->vertices : 0;
}
static const int32_t* MeshTriangles(const char* name, VKAI_FaceProcessor* face, bool face_dde, int* count) {
  vz::Trace(name, face);
  if (count) *count = 0;
  const vz::Mesh* m = MeshOf(face, face_dde);
  if (!m || m->triangles.empty()) return nullptr;
  if (count) *count = int(m->triangles.size() / 3);
  return m->triangles.data();
}
static const float* MeshTexCoords(const char* name, VKAI_FaceProcessor* face, bool face_dde, int* count) {
  vz::Trace(name, face);
  if (count) *count = 0;
  const vz::Mesh* m = MeshOf(face, face_dde);
  if (!m || m->texcoords.empty()) return nullptr;
  if (count) *count = int(m->texcoords.size());
  return m->texcoords.data();
}

int VKAI_FaceProcessorGetDdeNumVertices(VKAI_FaceProcessor* f) {
  return MeshVertices("VKAI_FaceProcessorGetDdeNumVertices", f, false);
}
const int32_t* VKAI_FaceProcessorGetDdeTriangles(VKAI_FaceProcessor* f, int* count) {
  return MeshTriangles("VKAI_FaceProcessorGetDdeTriangles", f, false, count);
}
const float* VKAI_FaceProcessorGetDdeTexCoords(VKAI_FaceProcessor* f, int* count) {
  return MeshTexCoords("VKAI_FaceProcessorGetDdeTexCoords", f, false, count);
}
int VKAI_FaceProcessorGetFaceDdeNumVertices(VKAI_FaceProcessor* f) {
  return MeshVertices("VKAI_FaceProcessorGetFaceDdeNumVertices", f, true);
}
const int32_t* VKAI_FaceProcessorGetFaceDdeTriangles(VKAI_FaceProcessor* f, int* count) {
  return MeshTriangles("VKAI_FaceProcessorGetFaceDdeTriangles", f, true, count);
}
const float* VKAI_FaceProcessorGetFaceDdeTexCoords(VKAI_FaceProcessor* f, int* count) {
  return MeshTexCoords("VKAI_FaceProcessorGetFaceDdeTexCoords", f, true, count);
}

// ---- Test interface -------------------------------------------------------------------------
int VKAITEST_SetScenario(void* handle, const char* json) {
  if (!json) return 0;
  static const struct {
    Kind kind;
    const char* name;
  } kinds[] = {{Kind::Face, "face"}, {Kind::Hand, "hand"}, {Kind::Human, "human"}, {Kind::Segmenter, "segmenter"}};
  for (const auto& k : kinds) {
    if (!vz::IsLive(handle, k.kind)) continue;
    auto s = vz::ParseScenarioText(json, k.name);
    if (!s) return 0;
    auto* p = static_cast<ProcessorBase*>(
        k.kind == Kind::Face    ? static_cast<ProcessorBase*>(static_cast<VKAI_FaceProcessor*>(handle))
        : k.kind == Kind::Hand  ? static_cast<ProcessorBase*>(static_cast<VKAI_HandProcessor*>(handle))
        : k.kind == Kind::Human ? static_cast<ProcessorBase*>(static_cast<VKAI_HumanProcessor*>(handle))
                                : static_cast<ProcessorBase*>(static_cast<VKAI_BackgroundSegmenter*>(handle)));
    std::lock_guard<std::mutex> lock(p->mutex);
    p->scenario = std::move(s);
    return 1;
  }
  return 0;
}

int64_t VKAITEST_FaceResultTag(const VKAI_FaceProcessorResult* r) {
  return vz::IsLive(r, Kind::FaceResult) ? r->tag : -1;
}
int64_t VKAITEST_HandResultTag(const VKAI_HandProcessorResult* r) {
  return vz::IsLive(r, Kind::HandResult) ? r->tag : -1;
}
int64_t VKAITEST_HumanResultTag(const VKAI_HumanProcessorResult* r) {
  return vz::IsLive(r, Kind::HumanResult) ? r->tag : -1;
}

}  // extern "C"
