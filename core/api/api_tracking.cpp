// Tracking without rendering (vkTrackFace and its tongue variant) and the tracking settings:
// face count, detection periods, the tongue switch and the two retired switches.
#include <algorithm>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "core/api/api_guard.h"
#include "core/api/frame_formats.h"
#include "core/frame/frame_record.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/api/kelo_settings_api.h"
#include "core/api/kelo_cxx_api.h"
#include "core/tracking_internal.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace {

// Number of floats each face takes in the tongue table, so face k owns elements 10k to 10k + 9.
constexpr int kTongueScores = 10;
// Bounds both the argument of vkSetMaxFaces and the count vkTrackFace_Impl returns, which keeps
// the tongue table at 100 floats or fewer.
constexpr int kMaxFaces = 10;

// A CPU image as the tracking call hands it to the AI library.
struct TrackImage {
  uint8_t* plane0 = nullptr;
  int stride0 = 0;
  uint8_t* plane1 = nullptr;
  int stride1 = 0;
  int ai_format = 0;
};

// The accepted formats: packed BGRA and RGBA, a contiguous NV21 image, NV12 planes.
bool DescribeTrackImage(int in_format, void* in_ptr, int width, int height, TrackImage& out) {
  auto* bytes = static_cast<uint8_t*>(in_ptr);
  switch (in_format) {
    case FRAME_FORMAT_BGRA_BUFFER:
    case FRAME_FORMAT_RGBA_BUFFER:
      out = {bytes, 4 * width, nullptr, 0, in_format == FRAME_FORMAT_BGRA_BUFFER ? AI_IMAGE_BGRA : AI_IMAGE_RGBA};
      return true;
    case FRAME_FORMAT_NV21_BUFFER:
      // The chroma plane starts right after width * height luma bytes, at 307200 for 640x480.
      // Sizes are not checked until this returns, so negative ones are raised to 0 before the cast
      // to size_t would make them huge. The chroma stride is the width rounded up to even: 641
      // gives 642.
      out = {bytes, width, bytes ? bytes + size_t(std::max(width, 0)) * size_t(std::max(height, 0)) : nullptr,
             (width + 1) / 2 * 2, AI_IMAGE_NV21};
      return true;
    case FRAME_FORMAT_NV12_PLANES: {
      // A null pointer still counts as an accepted format here. The planes stay null, and the
      // caller then reports a missing image instead of an invalid format.
      out.ai_format = AI_IMAGE_NV12;
      if (!in_ptr) return true;
      const auto& planes = *static_cast<const NV12PlanesFrame*>(in_ptr);
      out = {planes.y, planes.y_stride, planes.uv, planes.uv_stride, AI_IMAGE_NV12};
      return true;
    }
    default:
      return false;
  }
}

// Writes the image into the context's description and the shared detector record. Plane 1,
// stride 1 and the AI format go to the detector record and the frame record only.
void PublishTrackImage(KeloContext& c, const TrackImage& image, int width, int height) {
  c.m_ai_planes[0] = image.plane0;
  c.m_ai_strides[0] = image.stride0;
  c.m_ai_width = width;
  c.m_ai_height = height;
  TDetectorInputImage& detector = *c.GetTDetecInputImage();
  // Cleared as a whole because only one of semi and packed is filled below; the other must not
  // keep the planes of an earlier image.
  detector = TDetectorInputImage{};
  detector.format = image.ai_format;
  detector.width = width;
  detector.height = height;
  if (image.plane1)
    detector.semi = {image.plane0, image.plane1, image.stride0, image.stride1};
  else
    detector.packed = {image.plane0, image.stride0};
}

// Takes the size and plane 0 back from the context, so PublishTrackImage has to run first for the
// same image. Plane 1 comes from the image itself, and its stride is 0 when there is no such
// plane.
PipelineContext TrackRecord(const KeloContext& c, uint64_t ai_type, const TrackImage& image) {
  PipelineContext r{};
  r.ai_type = ai_type;
  r.rotation_mode = c.m_rotation_mode;
  r.pixel_format = image.ai_format;
  r.width = c.m_ai_width;
  r.height = c.m_ai_height;
  r.plane0 = c.m_ai_planes[0];
  r.stride0 = c.m_ai_strides[0];
  r.plane1 = image.plane1;
  r.stride1 = image.plane1 ? image.stride1 : 0;
  return r;
}

// Scores every face position into the table, sized to exactly ten floats per face. A face whose
// expression or landmarks are missing, or whose run wrote nothing, keeps its slot.
void ScoreTongues(KeloContext& c, int faces) {
  // Resized before the early return, so the table matches the face count even when tongue tracking
  // is off. Only added elements become 0; slots that were already there keep their earlier scores.
  c.m_tongue_results.resize(size_t(kTongueScores) * size_t(faces), 0.f);
  if (!c.m_ai_planes[0] || c.m_tongue_tracking == 0) return;
  VkAIWrapper& ai = VkAIWrapper::Instance();
  for (int k = 0; k < faces; ++k) {
    const std::vector<float> expression = ai.FaceProcessorGet(k, "expression", true, true);
    const std::vector<float> landmarks = ai.FaceProcessorGet(k, "landmarks_origin", true, true);
    if (expression.empty() || landmarks.empty()) continue;
    // The model run gets eleven zeroed floats, of which the first ten are copied to the table.
    std::array<float, kTongueScores + 1> scores{};
    const int ran = ai.TongueModelRun(expression, landmarks, k, scores.data());
    // With the buffer matrix on and no x flip, the scores at 1 and 3, 4 and 6, and 7 and 9 trade
    // places, while 0, 2, 5 and 8 stay. This has to happen before the copy into the table.
    if (c.m_buf_mat.enabled && c.m_buf_mat.flip_x == 0) {
      std::swap(scores[1], scores[3]);
      std::swap(scores[4], scores[6]);
      std::swap(scores[7], scores[9]);
    }
    // Face 2, for example, is written to elements 20 to 29.
    if (ran) std::copy_n(scores.begin(), kTongueScores, c.m_tongue_results.begin() + kTongueScores * k);
  }
}

// The multi-buffer switches without the global mutex, for callers that hold it.
void SetUseMultiBuffer(int enable, int copy) {
  KLOGD(LOG_MODULE_PIPE, "vkSetUseMultiBuffer:({},{})", enable, copy);
  g_context.m_use_multibuffer = enable != 0;
  g_context.m_multi_buffer.SetUseMultiBuffer(enable != 0, copy != 0);
}

// Shared body of the two exported tracking calls. It holds the lock around vkTrackFace_Impl, which
// takes none itself.
int TrackFaceLocked(const char* api, int in_format, void* in_ptr, int width, int height, bool with_tongue) {
  return kelo::LockedApiCall(api, 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "{} called", api);
    return vkTrackFace_Impl(in_format, in_ptr, width, height, with_tongue);
  });
}

}  // namespace

void kelo::SetUseMultiBufferLocked(int enable, int copy) { SetUseMultiBuffer(enable, copy); }

// Must be called with the global mutex held. The image is described, checked, published and only
// then run through inference. A result of 0 stands for a refused image or frame record as well as
// for no face found.
int vkTrackFace_Impl(int in_format, void* in_ptr, int width, int height, bool with_tongue) {
  const kelo::HostCallName host_call(__func__);
  KLOGD(LOG_MODULE_PIPE, "vkTrackFace_Impl called");
  KeloContext& c = g_context;
  // These resets come before the checks, so they take effect for a refused image too.
  c.ClearAIPTR();
  c.m_mirror_flags = 0;
  TrackImage image;
  if (!DescribeTrackImage(in_format, in_ptr, width, height, image)) {
    KLOGE(LOG_MODULE_PIPE, "invalid input format:{}", in_format);
    return 0;
  }
  // The image is used as described; a missing plane or an empty size is refused before the AI
  // library reads anything.
  const bool two_planes = image.ai_format == AI_IMAGE_NV21 || image.ai_format == AI_IMAGE_NV12;
  // For NV21, plane 1 is derived from plane 0 and is null only with it, so the two-plane test
  // matters for NV12, where the host supplies the uv pointer. Refusing here also keeps a bad image
  // out of the context and the detector record.
  if (!in_ptr || !image.plane0 || (two_planes && !image.plane1) || width <= 0 || height <= 0) {
    KLOGE(LOG_MODULE_PIPE, "{}: no image to track ({}x{}, format {})", kelo::HostCallName::Current(), width, height,
          in_format);
    return 0;
  }
  PublishTrackImage(c, image, width, height);
  // A type of 0 selects the face processor.
  const uint64_t ai_type = c.m_track_face_ai_type ? c.m_track_face_ai_type : uint64_t(kelo::VKAITYPE_FACEPROCESSOR);

  VkAIWrapper& ai = VkAIWrapper::Instance();
  // The face count is read straight after the inference call, so the run must not be left to
  // finish later. This function does not put the async and multi-buffer settings back afterwards.
  ai.SetUseAsyncInference(false);
  SetUseMultiBuffer(0, 0);
  const PipelineContext record = TrackRecord(c, ai_type, image);
  if (!c.m_multi_buffer.SetFrameData(&record)) return 0;
  kelo::FillAIFrameContext(c, ai_type, ai.FrameContext());
  ai.AIOnDemandInference(c.m_multi_buffer.GetFrameData());

  // The clamp bounds the scoring loop and the table: a negative value becomes 0 and 12 becomes 10.
  const int faces = std::clamp(c.GetIsTrackDataValid(), 0, kMaxFaces);
  if (with_tongue) ScoreTongues(c, faces);
  return faces;
}

extern "C" {

KELO_API int vkTrackFace(int in_format, void* in_ptr, int width, int height) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  return TrackFaceLocked("vkTrackFace", in_format, in_ptr, width, height, false);
}

// Same tracking as vkTrackFace, and it also refreshes the tongue table for the faces found,
// provided vkSetTongueTracking has switched scoring on.
KELO_API int vkTrackFaceWithTongue(int in_format, void* in_ptr, int width, int height) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  return TrackFaceLocked("vkTrackFaceWithTongue", in_format, in_ptr, width, height, true);
}

// Used from the next tracking call on; passing 0 goes back to the face processor default.
KELO_API void vkSetTrackFaceAIType(uint64_t ai_type) {
  kelo::LockedApiCall("vkSetTrackFaceAIType", [&] {
    g_context.m_track_face_ai_type = ai_type;
    KLOGD(LOG_MODULE_PIPE, "vkSetTrackFaceAIType called");
  });
}

// A later vkTrackFace call that gets past its image checks switches multi-buffering off again.
KELO_API int vkSetUseMultiBuffer(int enable, int copy) {
  kelo::LockedApiCall("vkSetUseMultiBuffer", [&] { SetUseMultiBuffer(enable, copy); });
  return 1;
}

// The range is checked before the lock is taken: 0 and 11 are refused with 0, while 1 to 10 are
// passed on.
KELO_API int vkSetMaxFaces(int n) {
  if (n < 1 || n > kMaxFaces) {
    KLOGE(LOG_MODULE_PIPE, "bad parameter for vkSetMaxFaces: {}", n);
    return 0;
  }
  return kelo::LockedApiCall("vkSetMaxFaces", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetMaxFaces call");
    return VkAIWrapper::Instance().SetMaxFace(n);
  });
}

KELO_API void vkSetFaceProcessorDetectEveryNFramesWhenNoFace(int n) {
  kelo::LockedApiCall("vkSetFaceProcessorDetectEveryNFramesWhenNoFace",
                      [&] { VkAIWrapper::Instance().SetDetectEveryNFramesWhenNoFace(n); });
}

KELO_API void vkSetFaceProcessorDetectEveryNFramesWhenFace(int n) {
  kelo::LockedApiCall("vkSetFaceProcessorDetectEveryNFramesWhenFace",
                      [&] { VkAIWrapper::Instance().SetDetectEveryNFramesWhenFace(n); });
}

KELO_API void vkSetStrictTracking(void) { KLOGD(LOG_MODULE_PIPE, "discarded interface vkSetStrictTracking"); }

KELO_API int vkSetASYNCTrackFace(int /*enable*/) {
  KLOGD(LOG_MODULE_PIPE, "deprecated interface vkSetASYNCTrackFace, use vkSetUseAsyncAIInference instead");
  return 0;
}

// Zero and negative values switch scoring off. The stored state is returned, so 0 is also the
// normal answer to switching off.
KELO_API int vkSetTongueTracking(int enable) {
  return kelo::LockedApiCall("vkSetTongueTracking", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkSetTongueTracking({})", enable);
    g_context.m_tongue_tracking = enable > 0 ? 1 : 0;
    return g_context.m_tongue_tracking;
  });
}

}  // extern "C"
