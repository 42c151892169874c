// Exported face and AI result queries. They read what the frame writes, so each takes the
// global mutex; the frame itself calls the unlocked forms of core/frame/face_queries.h.
#include "core/api/api_guard.h"
#include "core/frame/face_queries.h"
#include "core/api/kelo_query_api.h"
#include "core/api/kelo_cxx_api.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

using kelo::LockedApiCall;

int vkGetFaceInfo_Impl(int face_id, const char* name, void* pret, int num, bool processed) {
  return LockedApiCall("vkGetFaceInfo_Impl", 0,
                       [&] { return kelo::FaceInfoQuery(face_id, name, pret, num, processed); });
}

int vkGetAIInfo_Impl(int index, const char* name, void* pret, int num, bool rotated) {
  return LockedApiCall("vkGetAIInfo_Impl", 0, [&] { return kelo::AIInfoQuery(index, name, pret, num, rotated); });
}

int GetFaceRotationEuler(int face_id, void* out, bool processed) {
  return LockedApiCall("GetFaceRotationEuler", 0,
                       [&] { return kelo::FaceRotationEulerQuery(face_id, out, processed); });
}

int ExpressionDetectorGetResultExpressionType(int face_id, void* out, bool processed) {
  return LockedApiCall("ExpressionDetectorGetResultExpressionType", 0,
                       [&] { return kelo::ExpressionTypeQuery(face_id, out, processed); });
}

int TongueDirectionDetector(int face_id, const char*, void* out, int num, bool processed) {
  return LockedApiCall("TongueDirectionDetector", 0,
                       [&] { return kelo::TongueDirectionQuery(face_id, out, num, processed); });
}

extern "C" {

KELO_API int vkGetFaceInfo(int face_id, const char* name, void* pret, int num) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  return vkGetFaceInfo_Impl(face_id, name, pret, num, false);
}

KELO_API int vkGetFaceInfoRotated(int face_id, const char* name, void* pret, int num) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  return vkGetFaceInfo_Impl(face_id, name, pret, num, true);
}

KELO_API int vkGetAIInfo(int index, const char* name, void* pret, int num) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  return vkGetAIInfo_Impl(index, name, pret, num, false);
}

KELO_API int vkGetAIInfoRotated(int index, const char* name, void* pret, int num) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  return vkGetAIInfo_Impl(index, name, pret, num, true);
}

KELO_API int vkIsTracking(void) {
  return LockedApiCall("vkIsTracking", 0, [] {
    KLOGD(LOG_MODULE_PIPE, "vkIsTracking called");
    return g_context.GetIsTrackDataValid();
  });
}

KELO_API int vkHasFace(void) {
  return LockedApiCall("vkHasFace", 0, [] {
    KLOGD(LOG_MODULE_PIPE, "vkHasFace called");
    return g_context.GetIsTrackDataValid();
  });
}

KELO_API int vkGetFaceIdentifier(int face_id) {
  return LockedApiCall("vkGetFaceIdentifier", 0, [&] {
    KLOGD(LOG_MODULE_PIPE, "vkGetFaceIdentifier called");
    return g_context.GetFaceIdentifier(face_id);
  });
}

KELO_API void* vkGetFaceProcessorResult(void) {
  return LockedApiCall("vkGetFaceProcessorResult", static_cast<void*>(nullptr), [] {
    return static_cast<void*>(VkAIWrapper::Instance().FaceProcessorGetResult());
  });
}

}  // extern "C"
