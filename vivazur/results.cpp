// Result getters of the face, hand and human processors, and the pose comparisons.
#include <algorithm>
#include <cmath>

#include "standin.h"

using vz::Kind;

namespace {

// Central lookup behind the getters that take an index: the member pointer picks the list, and a
// null return stands for both a bad handle and a bad index. The pointer returned refers to an
// element inside the result, so it holds only while that list is neither changed nor freed.
template <typename E, typename R>
const E* At(const R* r, Kind k, const std::vector<E> R::*list, int index) {
  // IsLive has to come first, because r is dereferenced for the list size only after the handle
  // has been accepted for this kind. An index equal to the size is refused too: with two faces, 0
  // and 1 pass and 2 gives null.
  if (!vz::IsLive(r, k) || index < 0 || size_t(index) >= (r->*list).size()) return nullptr;
  return &(r->*list)[size_t(index)];
}

const vz::Face* FaceAt(const VKAI_FaceProcessorResult* r, int i) {
  return At(r, Kind::FaceResult, &VKAI_FaceProcessorResult::faces, i);
}
const vz::Hand* HandAt(const VKAI_HandProcessorResult* r, int i) {
  return At(r, Kind::HandResult, &VKAI_HandProcessorResult::hands, i);
}
const vz::Human* HumanAt(const VKAI_HumanProcessorResult* r, int i) {
  return At(r, Kind::HumanResult, &VKAI_HumanProcessorResult::humans, i);
}

// Hands out the vector's own storage without copying. A missing list and an empty one look the
// same to the caller, a null pointer with count 0, and count itself may be null.
template <typename T>
const T* Values(const std::vector<T>* v, int* count) {
  if (count) *count = v ? int(v->size()) : 0;
  return v && !v->empty() ? v->data() : nullptr;
}

// Width and height are reported only together with pixels. A mask that has dimensions but no data
// comes back as null with 0 by 0, so a caller can't loop over a size that has nothing behind it.
const float* MaskOf(const vz::Mask* m, int* width, int* height) {
  bool ok = m && !m->data.empty();
  if (width) *width = ok ? m->width : 0;
  if (height) *height = ok ? m->height : 0;
  return ok ? m->data.data() : nullptr;
}

}  // namespace

extern "C" {

// ---- Face -----------------------------------------------------------------------------------
int VKAI_FaceProcessorGetNumFromResult(const VKAI_FaceProcessorResult* r) {
  // The trace is written before the handle is checked, so calls with a dead handle show up in it
  // as well.
  vz::Trace("VKAI_FaceProcessorGetNumFromResult", r);
  // Reads the list directly because there is no index to check. A dead handle counts as 0, so a
  // caller looping up to this number does nothing.
  return vz::IsLive(r, Kind::FaceResult) ? int(r->faces.size()) : 0;
}
float VKAI_FaceProcessorGetConfidenceScoreFromResult(const VKAI_FaceProcessorResult* r, int i) {
  vz::Trace("VKAI_FaceProcessorGetConfidenceScoreFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  // 0 is also a possible score, so a caller that must tell a bad index from a weak detection has
  // to compare i with the count first.
  return f ? f->score : 0.0f;
}
// Generates one getter per face part; Name is pasted into both the function name and the trace
// text, and slot indexes part_scores. LeftEye with slot 0 becomes
// VKAI_FaceProcessorGetLeftEyeScoreFromResult.
#define VZ_FACE_PART_SCORE(Name, slot)                                                       \
  float VKAI_FaceProcessorGet##Name##ScoreFromResult(const VKAI_FaceProcessorResult* r, int i) { \
    vz::Trace("VKAI_FaceProcessorGet" #Name "ScoreFromResult", r, i);                        \
    const vz::Face* f = FaceAt(r, i);                                                        \
    return f ? f->part_scores[slot] : 0.0f;                                                  \
  }
// The slot numbers must match the order in which ParseFace fills part_scores: left eye, right eye,
// left brow, right brow. Changing one side alone would swap the scores without any error.
VZ_FACE_PART_SCORE(LeftEye, 0)
VZ_FACE_PART_SCORE(RightEye, 1)
VZ_FACE_PART_SCORE(LeftBrow, 2)
VZ_FACE_PART_SCORE(RightBrow, 3)
#undef VZ_FACE_PART_SCORE
float VKAI_FaceProcessorGetMouthScoreFromResult(const VKAI_FaceProcessorResult* r, int i) {
  vz::Trace("VKAI_FaceProcessorGetMouthScoreFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  return f ? f->mouth_score : 0.0f;
}
const float* VKAI_FaceProcessorGetRectFromResult(const VKAI_FaceProcessorResult* r, int i) {
  vz::Trace("VKAI_FaceProcessorGetRectFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  // Points at the fixed array inside the face and reports no length. For a valid index it is
  // non-null even when the scenario gave no rect, in which case it shows the defaults.
  return f ? f->rect : nullptr;
}
int VKAI_FaceProcessorGetTrackIdFromResult(const VKAI_FaceProcessorResult* r, int i) {
  vz::Trace("VKAI_FaceProcessorGetTrackIdFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  // Fails with -1 where the scores fail with 0, since 0 can be a real track id.
  return f ? f->track_id : -1;
}

// Generates getters for the lists of variable length. A missing face is passed on as a null list
// instead of returning early, so that Values still sets count to 0.
#define VZ_FACE_LIST(Name, T, member)                                                           \
  const T* VKAI_FaceProcessor##Name(const VKAI_FaceProcessorResult* r, int i, int* count) {     \
    vz::Trace("VKAI_FaceProcessor" #Name, r, i);                                                \
    const vz::Face* f = FaceAt(r, i);                                                           \
    return Values(f ? &f->member : nullptr, count);                                             \
  }
// The type argument must equal the element type of the member, as Values deduces its return type
// from the vector. The last two lists hold int, the others float.
VZ_FACE_LIST(GetLandmarksFromResult, float, landmarks)
VZ_FACE_LIST(GetDenseLandmarksFromResult, float, dense_landmarks)
VZ_FACE_LIST(GetLandmarksExtraFromResult, float, landmarks_extra)
VZ_FACE_LIST(GetExpressionFromResult, float, expression)
VZ_FACE_LIST(GetTongueExpressionFromResult, float, tongue)
VZ_FACE_LIST(GetEyeRotationFromResult, float, eye_rotation)
VZ_FACE_LIST(GetArMeshVerticesFromResult, float, armesh)
VZ_FACE_LIST(GetLandmarks3DFromResult, float, landmarks_3d)
VZ_FACE_LIST(GetPupilPosFromResult, float, pupil_pos)
VZ_FACE_LIST(GetFaceExpressionTypesFromResult, int, expression_types)
VZ_FACE_LIST(GetFaceEmotionTypeFromResult, int, emotion_types)
#undef VZ_FACE_LIST

const float* VKAI_FaceProcessorGetRotationFromResult(const VKAI_FaceProcessorResult* r, int i) {
  vz::Trace("VKAI_FaceProcessorGetRotationFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  // The flag is false only when the scenario spells the rotation as null. A scenario that leaves
  // the key out gets the default rotation here, not a null pointer.
  return f && f->has_rotation ? f->rotation : nullptr;
}
const float* VKAI_FaceProcessorGetTranslationFromResult(const VKAI_FaceProcessorResult* r, int i) {
  vz::Trace("VKAI_FaceProcessorGetTranslationFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  // Follows the same flag rule as the rotation, with a flag of its own, so a face can have one
  // without the other.
  return f && f->has_translation ? f->translation : nullptr;
}
const float* VKAI_FaceProcessorGetMirelloFaceAffineMatrixFromResult(const VKAI_FaceProcessorResult* r, int i) {
  vz::Trace("VKAI_FaceProcessorGetMirelloFaceAffineMatrixFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  // There is no flag for this matrix, so a valid index yields a pointer whether or not the
  // scenario set it.
  return f ? f->mirello_matrix : nullptr;
}
const uint8_t* VKAI_FaceProcessorGetMirelloFaceFromResult(const VKAI_FaceProcessorResult* r, int i, int* width,
                                                          int* height, int* channels) {
  vz::Trace("VKAI_FaceProcessorGetMirelloFaceFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  // One test decides the pointer and all three sizes, which keeps them consistent: either an image
  // with its dimensions, or null with zeros.
  bool ok = f && !f->mirello.data.empty();
  if (width) *width = ok ? f->mirello.width : 0;
  if (height) *height = ok ? f->mirello.height : 0;
  if (channels) *channels = ok ? f->mirello.channels : 0;
  return ok ? f->mirello.data.data() : nullptr;
}
const float* VKAI_FaceProcessorGetHairMaskFromResult(const VKAI_FaceProcessorResult* r, int i, int* width,
                                                     int* height) {
  vz::Trace("VKAI_FaceProcessorGetHairMaskFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  // The null mask for a missing face goes through MaskOf so that width and height are still
  // written as 0.
  return MaskOf(f ? &f->hair : nullptr, width, height);
}
// A non-zero mouth selects the mouth mask and its matrix, and 0 selects the pair for the whole
// face. Mask and matrix must be chosen by the same flag, or the matrix would belong to another
// mask.
const float* VKAI_FaceProcessorGetOcclusionMaskFromResult(const VKAI_FaceProcessorResult* r, int i, int mouth,
                                                         int* width, int* height, const float** matrix) {
  vz::Trace("VKAI_FaceProcessorGetOcclusionMaskFromResult", r, i, mouth);
  const vz::Face* f = FaceAt(r, i);
  const vz::Mask* m = f ? (mouth ? &f->mouth_occlusion : &f->face_occlusion) : nullptr;
  const std::vector<float>* mat = f ? (mouth ? &f->mouth_occlusion_matrix : &f->face_occlusion_matrix) : nullptr;
  const float* mask = MaskOf(m, width, height);
  // The matrix is handed out only along with a mask and only with exactly six values. ParseFace
  // accepts a mask without a matrix, so callers must expect a valid mask and a null matrix
  // together.
  if (matrix) *matrix = mask && mat && mat->size() == 6 ? mat->data() : nullptr;
  return mask;
}
const float* VKAI_FaceProcessorGetHeadMaskFromResult(const VKAI_FaceProcessorResult* r, int i, int* width,
                                                     int* height) {
  vz::Trace("VKAI_FaceProcessorGetHeadMaskFromResult", r, i);
  const vz::Face* f = FaceAt(r, i);
  return MaskOf(f ? &f->head : nullptr, width, height);
}

// ---- Hand -----------------------------------------------------------------------------------
int VKAI_HandProcessorGetNumFromResult(const VKAI_HandProcessorResult* r) {
  vz::Trace("VKAI_HandProcessorGetNumFromResult", r);
  return vz::IsLive(r, Kind::HandResult) ? int(r->hands.size()) : 0;
}
int VKAI_HandProcessorGetGestureTypeFromResult(const VKAI_HandProcessorResult* r, int i) {
  vz::Trace("VKAI_HandProcessorGetGestureTypeFromResult", r, i);
  const vz::Hand* h = HandAt(r, i);
  // 0 stands for a missing hand here, and the scenario may also give 0 as a gesture, so the value
  // alone doesn't prove the index was bad.
  return h ? h->gesture : 0;
}
float VKAI_HandProcessorGetHandScoreFromResult(const VKAI_HandProcessorResult* r, int i) {
  vz::Trace("VKAI_HandProcessorGetHandScoreFromResult", r, i);
  const vz::Hand* h = HandAt(r, i);
  return h ? h->score : 0.0f;
}
const float* VKAI_HandProcessorGetHandRectFromResult(const VKAI_HandProcessorResult* r, int i) {
  vz::Trace("VKAI_HandProcessorGetHandRectFromResult", r, i);
  const vz::Hand* h = HandAt(r, i);
  return h ? h->rect : nullptr;
}
int VKAI_HandProcessorGetTrackIdFromResult(const VKAI_HandProcessorResult* r, int i) {
  vz::Trace("VKAI_HandProcessorGetTrackIdFromResult", r, i);
  const vz::Hand* h = HandAt(r, i);
  return h ? h->track_id : -1;
}

// ---- Human ----------------------------------------------------------------------------------
int VKAI_HumanProcessorGetNumFromResult(const VKAI_HumanProcessorResult* r) {
  vz::Trace("VKAI_HumanProcessorGetNumFromResult", r);
  return vz::IsLive(r, Kind::HumanResult) ? int(r->humans.size()) : 0;
}

// Generates getters for single values. The fail argument is chosen per field, because track ids
// need -1 while states, types and scores use 0.
#define VZ_HUMAN_SCALAR(Name, T, member, fail)                                         \
  T VKAI_HumanProcessor##Name(const VKAI_HumanProcessorResult* r, int i) {             \
    vz::Trace("VKAI_HumanProcessor" #Name, r, i);                                      \
    const vz::Human* h = HumanAt(r, i);                                                \
    return h ? h->member : fail;                                                       \
  }
VZ_HUMAN_SCALAR(GetHumanStateFromResult, int, human_state, 0)
VZ_HUMAN_SCALAR(GetSceneStateFromResult, VKAI_SceneState, scene_state, 0)
VZ_HUMAN_SCALAR(GetTrackIdFromResult, int, track_id, -1)
VZ_HUMAN_SCALAR(GetActionTypeFromResult, int, action_type, 0)
VZ_HUMAN_SCALAR(GetActionScoreFromResult, float, action_score, 0.0f)
#undef VZ_HUMAN_SCALAR

const float* VKAI_HumanProcessorGetRectFromResult(const VKAI_HumanProcessorResult* r, int i) {
  vz::Trace("VKAI_HumanProcessorGetRectFromResult", r, i);
  const vz::Human* h = HumanAt(r, i);
  return h ? h->rect : nullptr;
}

// Counterpart of VZ_FACE_LIST for bodies, with the same contract: count is in elements, not
// joints, and is 0 with a null pointer when there is nothing to return.
#define VZ_HUMAN_LIST(Name, T, member)                                                          \
  const T* VKAI_HumanProcessor##Name(const VKAI_HumanProcessorResult* r, int i, int* count) {   \
    vz::Trace("VKAI_HumanProcessor" #Name, r, i);                                               \
    const vz::Human* h = HumanAt(r, i);                                                         \
    return Values(h ? &h->member : nullptr, count);                                             \
  }
VZ_HUMAN_LIST(GetJoint2dsFromResult, float, joint2ds)
VZ_HUMAN_LIST(GetJoint3dsFromResult, float, joint3ds)
VZ_HUMAN_LIST(GetJointScoresFromResult, float, joint_scores)
VZ_HUMAN_LIST(GetPofJoint2dsFromResult, float, pof_joint2ds)
VZ_HUMAN_LIST(GetPofJointScoresFromResult, float, pof_joint_scores)
VZ_HUMAN_LIST(GetPofContactsFromResult, int, pof_contacts)
VZ_HUMAN_LIST(GetDetectionGlobalRTSFromResult, float, global_rts)
VZ_HUMAN_LIST(GetBVHMotionFrameOutputFromResult, float, bvh)
VZ_HUMAN_LIST(GetGestureTypesFromResult, int, gesture_types)
VZ_HUMAN_LIST(GetHandRectsFromResult, float, hand_rects)
VZ_HUMAN_LIST(GetGestureScoresFromResult, float, gesture_scores)
#undef VZ_HUMAN_LIST

const float* VKAI_HumanProcessorGetHumanMaskFromResult(const VKAI_HumanProcessorResult* r, int i, int* width,
                                                       int* height) {
  vz::Trace("VKAI_HumanProcessorGetHumanMaskFromResult", r, i);
  const vz::Human* h = HumanAt(r, i);
  return MaskOf(h ? &h->mask : nullptr, width, height);
}

// ---- Comparisons ----------------------------------------------------------------------------
// Euclidean distance over the common length; -1 when either pose is missing.
float VKAI_HumanActionMatchDistance(const float* a, int a_count, const float* b, int b_count) {
  vz::Trace("VKAI_HumanActionMatchDistance", a, a_count, b, b_count);
  // A distance can't be negative, so -1 can be told apart from a perfect match, which gives 0.
  if (!a || !b || a_count <= 0 || b_count <= 0) return -1.0f;
  double sum = 0;
  // Extra values in the longer pose are ignored. For a = {0, 3} and b = {4, 0, 9} two terms count,
  // 16 + 9 = 25, and the result is 5.
  for (int i = 0; i < std::min(a_count, b_count); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  return float(std::sqrt(sum));
}

// As above; mirrored compares a with b's halves swapped (left hand against right).
float VKAI_HumanActionMatchLeftRightHandDistance(const float* a, int a_count, const float* b, int b_count,
                                                 bool mirrored) {
  vz::Trace("VKAI_HumanActionMatchLeftRightHandDistance", a, a_count, b, b_count, mirrored);
  if (!a || !b || a_count <= 0 || b_count <= 0) return -1.0f;
  int n = std::min(a_count, b_count);
  // The half is taken from the common length, not from b_count, so the swapped index j stays below
  // n and inside both arrays.
  int half = n / 2;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    // With n = 5 and half = 2, i = 0, 1, 2, 3 reads b at 2, 3, 0, 1, and the odd last element 4 is
    // compared with itself. With n = 1 there is no half to swap and j stays i.
    int j = mirrored && half > 0 ? (i < half ? i + half : (i < 2 * half ? i - half : i)) : i;
    sum += double(a[i] - b[j]) * double(a[i] - b[j]);
  }
  return float(std::sqrt(sum));
}

// Returns the mean mask value under the face rectangle, so for a mask between 0 and 1 it is the
// share of the face covered by the body. The rectangle is two corners in mask pixels.
float VKAI_IsSamePersonByHumanMaskAndFaceRect(const float* mask, int width, int height, const float* rect) {
  vz::Trace("VKAI_IsSamePersonByHumanMaskAndFaceRect", mask, width, height, rect);
  if (!mask || !rect || width <= 0 || height <= 0) return 0.0f;
  // The upper limit is width or height itself, not one less, because x1 and y1 are used as
  // exclusive ends.
  auto clampi = [](float v, int hi) { return std::clamp(int(std::floor(v)), 0, hi); };
  // Taking min and max lets the corners come in either order. With width 5, x values 6.7 and 2.2
  // become x0 = 2 and x1 = 5.
  int x0 = clampi(std::min(rect[0], rect[2]), width), x1 = clampi(std::max(rect[0], rect[2]), width);
  int y0 = clampi(std::min(rect[1], rect[3]), height), y1 = clampi(std::max(rect[1], rect[3]), height);
  // Catches a rectangle wholly outside the mask, and one so thin that both edges floor to the same
  // pixel, such as 2.1 to 2.9. It also keeps the division below from dividing by zero.
  if (x1 <= x0 || y1 <= y0) return 0.0f;
  double sum = 0;
  // The mask is read row by row, width values to a row. The index is computed in size_t so that y
  // * width can't overflow an int on a large mask.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += mask[size_t(y) * size_t(width) + size_t(x)];
  return float(sum / (double(x1 - x0) * double(y1 - y0)));
}

}  // extern "C"
