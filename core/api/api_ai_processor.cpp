// Exported AI processor functions: thin forwarders to the AI wrapper, each with its debug line.
// They take no lock of the library's; the wrapper locks what it needs.
#include <vector>

#include "core/api/api_guard.h"
#include "core/api/kelo_ai_api.h"
#include "core/api/kelo_cxx_api.h"
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace {

// Called inside the guarded lambdas, so whatever Instance() does on its first use happens under
// the guard as well.
VkAIWrapper& AI() { return VkAIWrapper::Instance(); }

// A bare nullptr has the type std::nullptr_t; these constants carry the pointer type that the
// float and int getters return.
constexpr const float* kNoFloats = nullptr;
constexpr const int* kNoInts = nullptr;

// True means stop: the caller then returns null at once. Only the pointer is tested, so the index
// goes on to the wrapper unexamined.
bool Refused(const char* api, const void* out) {
  if (out) return false;
  KLOGE(LOG_MODULE_KELO_VKAI, "{}: null out-parameter", api);
  return true;
}

// The function's own buffer; null while it holds nothing.
const float* DataOf(const std::vector<float>& buffer) { return buffer.empty() ? nullptr : buffer.data(); }

// True when either array is null or has a count below 1, so the matcher gets at least one float
// from both sides. The counts need not be equal: 34 and 51 pass, 34 and 0 do not.
bool BadArrays(const char* api, const float* a, int a_count, const float* b, int b_count) {
  if (a && b && a_count > 0 && b_count > 0) return false;
  KLOGE(LOG_MODULE_KELO_VKAI, "{}: null array or count below 1 ({}, {})", api, a_count, b_count);
  return true;
}

}  // namespace

// Stands ahead of the extern "C" block, so unlike the functions inside it, it does not take C
// linkage from there. Moving it in would ask for another linkage and symbol name.
KELO_API void vkHumanProcessorSetResetEveryNFrames(int n) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorSetResetEveryNFrames called({})", n);
    AI().HumanProcessorSetResetEveryNFrames(n);
  });
}

extern "C" {

// ---- Human processor ------------------------------------------------------------------------
KELO_API void vkHumanProcessorReset(void) {
  // The void functions use this form of the guard; the getters also hand it, after the name, a
  // value of their return type.
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorReset called");
    AI().HumanProcessorReset();
  });
}

KELO_API void vkHumanProcessorSetMaxHumans(int n) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorSetMaxHumans called({})", n);
    AI().HumanProcessorSetMaxHumans(n);
  });
}

KELO_API int vkHumanProcessorGetNumResults(void) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetNumResults called");
    return AI().HumanProcessorGetNumResults();
  });
}

KELO_API int vkHumanProcessorGetResultTrackId(int index) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultTrackId called({})", index);
    return AI().HumanProcessorGetResultTrackId(index);
  });
}

// One buffer serves every index, so a later call may overwrite or move the floats: copy rect 0 out
// before asking for rect 1. The result is null while the buffer is empty.
KELO_API const float* vkHumanProcessorGetResultRect(int index) {
  // A reference to a vector that is never deleted, so its floats are not destroyed with the
  // statics at process exit.
  static auto& t = *new std::vector<float>();
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultRect called({})", index);
    AI().HumanProcessorGetResultRect(t, index);
    return DataOf(t);
  });
}

KELO_API const float* vkHumanProcessorGetResultJoint2ds(int index, int* size) {
  static auto& ret = *new std::vector<float>();
  // The return type is spelled out because the lambda returns both nullptr and a const float*,
  // from which no single type can be deduced. The name comes in as `api`, since __func__ inside
  // the lambda would name its call operator.
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&](const char* api) -> const float* {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultJoint2ds called");
    if (Refused(api, size)) return nullptr;
    // The closing true is fixed here; the exported function gives its caller no say in it.
    AI().HumanProcessorGetResultJoint2ds(ret, index, size, true);
    return DataOf(ret);
  });
}

// Unlike vkHumanProcessorGetResultJoint2ds, this keeps no buffer: the pointer comes straight from
// the wrapper, so how long it stays usable is decided there.
KELO_API const float* vkHumanProcessorGetResultJoint3ds(int index, int* size) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&](const char* api) -> const float* {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultJoint3ds called");
    if (Refused(api, size)) return nullptr;
    return AI().HumanProcessorGetResultJoint3ds(index, size);
  });
}

KELO_API const float* vkHumanProcessorGetResultPofJoint2ds(int index, int* size) {
  // Its own buffer, apart from the one in vkHumanProcessorGetResultJoint2ds, so a caller can hold
  // both results at once.
  static auto& ret = *new std::vector<float>();
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&](const char* api) -> const float* {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultPofJoint2ds called");
    if (Refused(api, size)) return nullptr;
    AI().HumanProcessorGetResultPofJoint2ds(ret, index, size, true);
    return DataOf(ret);
  });
}

KELO_API const float* vkHumanProcessorGetResultPofJointScores(int index, int* size) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&](const char* api) -> const float* {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultPofJointScores called");
    if (Refused(api, size)) return nullptr;
    return AI().HumanProcessorGetResultPofJointScores(index, size);
  });
}

KELO_API float vkHumanProcessorGetFov(void) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0.0f, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetFov called");
    return AI().HumanProcessorGetFov();
  });
}

KELO_API void vkHumanProcessorSetFov(float fov) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorSetFov({}) called", fov);
    AI().HumanProcessorSetFov(fov);
  });
}

KELO_API int vkSetHumanProcessorDetectMode(int mode) {
  // Hands the guard 1, where the other int functions of the human processor hand it 0; keep the
  // difference when copying this pattern.
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 1, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkSetHumanProcessorDetectMode({}) called", mode);
    return AI().SetHumanProcessorDetectMode(mode);
  });
}

KELO_API void vkHumanProcessorSetEnableBVHOutput(bool enable) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorSetEnableBVHOutput({}) called", enable);
    AI().HumanProcessorSetEnableBVHOutput(enable);
  });
}

KELO_API void vkHumanProcessorSetBVHInPlaneRotation(int rotation) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorSetBVHInPlaneRotation({}) called", rotation);
    // The cast checks nothing, so the caller has to pass a number that VKAIHUMANROTTYPE defines.
    AI().HumanProcessorSetBVHInPlaneRotation(static_cast<VKAIHUMANROTTYPE>(rotation));
  });
}

KELO_API void vkHumanProcessorSetBVHInPlaneMirrorType(int mirror) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorSetBVHInPlaneMirrorType({}) called", mirror);
    // As with the rotation, the number must be one that VKAIHUMANMIRRORTYPE defines.
    AI().HumanProcessorSetBVHInPlaneMirrorType(static_cast<VKAIHUMANMIRRORTYPE>(mirror));
  });
}

KELO_API const float* vkHumanProcessorGetResultBVHMotionFrameOutput(int index, int* size) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&](const char* api) -> const float* {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultBVHMotionFrameOutput called");
    if (Refused(api, size)) return nullptr;
    return AI().HumanProcessorGetBVHMotionFrameOutput(index, size);
  });
}

KELO_API const float* vkHumanProcessorGetResultHumanMask(int index, int* width, int* height) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&](const char* api) -> const float* {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultHumanMask called");
    // The || stops at the first null: with both pointers missing, one line is logged and not two.
    // In either case the wrapper is not called.
    if (Refused(api, width) || Refused(api, height)) return nullptr;
    return AI().HumanProcessorGetResultHumanMask(index, width, height);
  });
}

KELO_API int vkHumanProcessorGetResultActionType(int index) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultActionType called");
    return AI().HumanProcessorGetResultActionType(index);
  });
}

KELO_API float vkHumanProcessorGetResultActionScore(int index) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0.0f, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanProcessorGetResultActionScore called");
    return AI().HumanProcessorGetResultActionScore(index);
  });
}

KELO_API void vkHumanProcessorSetAvatarAnimFilterParams(int window, float a, float b) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call begin", api);
    AI().HumanProcessorSetAvatarAnimFilterParams_Impl(window, a, b);
    // Not reached when the wrapper throws, so a begin line with no end line marks a call that did
    // not return normally.
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call end", api);
  });
}

KELO_API int vkHumanProcessorGetHumanState(int index) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call begin", api);
    return AI().HumanProcessorGetHumanState(index);
  });
}

KELO_API const int* vkHumanProcessorGetGestureTypes(int index, int* size) {
  // kNoInts does for the int array what kNoFloats does for the float ones, and the lambda again
  // names its return type because one path returns nullptr.
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoInts, [&](const char* api) -> const int* {
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call begin", api);
    if (Refused(api, size)) return nullptr;
    return AI().HumanProcessorGetGestureTypes(index, size);
  });
}

// ---- Face processor -------------------------------------------------------------------------
KELO_API int vkSetFaceProcessorDetectMode(int mode) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 1, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkSetFaceProcessorDetectMode({}) called", mode);
    // A new mode starts the beauty filter's skin smoothing again without a previous frame.
    if (mode != g_context.m_face_detect_mode) g_context.m_texid_skin_mask_last = 0;
    // Stored after the comparison above, which needs the old mode: going from 1 to 2 zeroes
    // m_texid_skin_mask_last, a second call with 2 leaves it alone. It is stored before the
    // wrapper is asked, so g_context keeps the mode whatever the wrapper returns.
    g_context.m_face_detect_mode = mode;
    return AI().SetFaceProcessorDetectMode(mode);
  });
}

KELO_API void vkFaceProcessorSetMinFaceRatio(float ratio) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkFaceProcessorSetMinFaceRatio called({})", ratio);
    AI().FaceProcessorSetMinFaceRatio(ratio);
  });
}

KELO_API const float* vkFaceProcessorGetResultHairMask(int index, int* width, int* height) {
  // Kept separate from the head mask's buffer, so fetching one mask leaves the other's floats in
  // place.
  static auto& ret = *new std::vector<float>();
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&](const char* api) -> const float* {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkFaceProcessorGetResultHairMask called");
    if (Refused(api, width) || Refused(api, height)) return nullptr;
    AI().FaceProcessorGetResultHairMask(ret, index, width, height);
    // The pointer is taken only after the wrapper has run, since filling ret may have moved its
    // storage.
    return DataOf(ret);
  });
}

KELO_API const float* vkFaceProcessorGetResultHeadMask(int index, int* width, int* height) {
  static auto& ret = *new std::vector<float>();
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&](const char* api) -> const float* {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkFaceProcessorGetResultHeadMask called");
    if (Refused(api, width) || Refused(api, height)) return nullptr;
    AI().FaceProcessorGetResultHeadMask(ret, index, width, height);
    return DataOf(ret);
  });
}

KELO_API int vkFaceProcessorGetResultFaceOcclusion(int index) {
  // The guard gets -1 here and not the 0 used for the face count, which keeps it apart from a 0
  // that the wrapper may return.
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, -1, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "{} called", api);
    return AI().FaceProcessorGetResultFaceOcclusion(index);
  });
}

KELO_API float vkFaceProcessorGetConfidenceScore(int index) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0.0f, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call begin", api);
    // Held in a local so that the end line can be logged between the wrapper's answer and the
    // return.
    const float score = AI().FaceProcessorGetConfidenceScore(index);
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call end", api);
    return score;
  });
}

KELO_API int vkFaceProcessorGetNumResults(void) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call begin", api);
    const int n = AI().FaceProcessorGetNumResults();
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call end", api);
    return n;
  });
}

KELO_API void vkFaceProcessorSetFaceLandmarkQuality(int quality) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call begin", api);
    KLOGD(LOG_MODULE_KELO_VKAI, "quality:{}", quality);
    AI().FaceProcessorSetFaceLandmarkQuality(quality);
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call end", api);
  });
}

KELO_API void vkFaceProcessorSetDetectSmallFace(int use) {
  kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call begin", api);
    KLOGD(LOG_MODULE_KELO_VKAI, "use:{}", use);
    AI().FaceProcessorSetDetectSmallFace(use);
    KLOGD(LOG_MODULE_KELO_VKAI, "{} call end", api);
  });
}

// Any positive enable reaches the wrapper as true; 0 and negative values such as -1 reach it as
// false. The wrapper's answer comes back as 1 or 0.
KELO_API int vkFaceProcessorSetUseCaptureEyeLookCam(int enable) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0,
                              [&] { return AI().FaceProcessorSetUseCaptureEyeLookCam(enable > 0) ? 1 : 0; });
}

// ---- Hand detector and action match ----------------------------------------------------------
KELO_API int vkHandDetectorGetResultNumHands(void) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHandDetectorGetResultNumHands called");
    return AI().HandDetectorGetResultNumHands();
  });
}

KELO_API const float* vkHandDetectorGetResultHandRect(int index) {
  // A static of this function only, although vkHumanProcessorGetResultRect uses the same name: a
  // human rect and a hand rect can be held at the same time.
  static auto& t = *new std::vector<float>();
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, kNoFloats, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHandDetectorGetResultHandRect called({})", index);
    AI().HandDetectorGetResultHandRect(t, index);
    // data() of an empty vector may be non-null; DataOf turns that case into a null the host can
    // test.
    return DataOf(t);
  });
}

KELO_API int vkHandDetectorGetResultGestureType(int index) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHandDetectorGetResultGestureType({})", index);
    return AI().HandDetectorGetResultGestureType(index);
  });
}

KELO_API float vkHandDetectorGetResultHandScore(int index) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, 0.0f, [&] {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHandDetectorGetResultHandScore({})", index);
    return AI().HandDetectorGetResultHandScore(index);
  });
}

// -1.0f is the answer for arrays that BadArrays turns away, so a host checks for it before using
// the result as a distance.
KELO_API float vkHumanActionMatchDistance(const float* a, int a_count, const float* b, int b_count) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, -1.0f, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanActionMatchDistance called");
    // The lambda names no return type, so both returns must be float: -1 without the suffix would
    // be an int and not compile.
    if (BadArrays(api, a, a_count, b, b_count)) return -1.0f;
    return VKAI_HumanActionMatchDistance(a, a_count, b, b_count);
  });
}

KELO_API float vkHumanActionMatchLeftRightHandDistance(const float* a, int a_count, const float* b, int b_count,
                                                       bool mirrored) {
  return kelo::GuardedApiCall(LOG_MODULE_KELO_VKAI, __func__, -1.0f, [&](const char* api) {
    KLOGD(LOG_MODULE_KELO_VKAI, "vkHumanActionMatchLeftRightHandDistance called");
    if (BadArrays(api, a, a_count, b, b_count)) return -1.0f;
    // mirrored goes to the matcher as given; only the arrays and their counts are tested
    // beforehand.
    return VKAI_HumanActionMatchLeftRightHandDistance(a, a_count, b, b_count, mirrored);
  });
}

}  // extern "C"
