// Face results for scripts and the C API: counts, boxes, landmarks, AR-mesh points, pose and
// expression values, expression and emotion types, and the cartoon-style face.
#include <algorithm>
#include <cstring>
#include <limits>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "modules/vkai_wrapper/expression_mirror.h"
#include "modules/vkai_wrapper/vkai_output_space.h"
#include "modules/vkai_wrapper/vkai_script_values.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"
#include "utils/log.h"

using namespace kelo::ai;

namespace {

constexpr const char kWrapperName[] = "VkAIWrapper";
const std::string &kRotation = kelo::KeptText("rotation"), &kTranslation = kelo::KeptText("translation"),
                  &kExpression = kelo::KeptText("expression"), &kTongue = kelo::KeptText("tongue_expression");

// Keys FaceProcessorGet answers, with the element count GetFaceInfo requires (0: as reported).
constexpr std::pair<const char*, int> kFaceKeys[] = {
    {"expression", 46}, {"expression_aligned", 46}, {"expression_for_eyerot", 46}, {"rotation", 4},
    {"rotation_aligned", 4}, {"translation", 3}, {"translation_aligned", 3}, {"tongue", 10},
    {"tongue_expression", 0}, {"landmarks", 0}, {"landmarks_flipy", 0}, {"dense_landmarks", 0},
    {"dense_landmarks_flipy", 0}, {"landmarks_origin", 0}, {"landmarks_ar", 0}, {"pupil_pos", 0},
    {"eye_quat", 0}, {"armesh_vertices", 0}, {"rect", 4}};

// FaceKeyElements answers 0 both for an unknown key and for a key without a fixed count, so
// GetFaceInfo asks here first to tell the two apart.
bool KnownFaceKey(const std::string& key) {
  for (const auto& [name, n] : kFaceKeys)
    if (key == name) return true;
  return false;
}

int FaceKeyElements(const std::string& key) {
  for (const auto& [name, n] : kFaceKeys)
    if (key == name) return n;
  return 0;
}

// Expression type to the type it becomes in a mirrored picture: 3 and 4, 6 and 7, and 15 and 16
// trade places, and the rest map to themselves. Applying it twice gives the type back.
constexpr int kLeftRight[18] = {0, 1, 2, 4, 3, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 16, 15, 17};

}  // namespace

// The gate most getters here pass before handing an index to the library: a missing result, a
// negative index and an index at or past the face count all answer false.
bool VkAIWrapper::FaceExists(int face) {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  return r && face >= 0 && face < VKAI_FaceProcessorGetNumFromResult(r);
}

// The answer is the face count itself, so any value other than 0 means there is a face to track.
int VkAIWrapper::IsTrackDataValid() { return FaceProcessorGetNumResults(); }

int VkAIWrapper::FaceProcessorGetNumResults() {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  return r ? VKAI_FaceProcessorGetNumFromResult(r) : 0;
}

float VkAIWrapper::FaceProcessorGetConfidenceScore(int index) {
  if (!FaceExists(index)) return 0.0f;
  return VKAI_FaceProcessorGetConfidenceScoreFromResult(m_pipeline.GetFaceProcessResult(), index);
}

// A part score of the face; 0, with the getter's failure logged, when the frame has no face result.
float VkAIWrapper::PartScore(int face, float (*read)(const VKAI_FaceProcessorResult*, int), const char* failure) {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "{}", failure);
    return 0.0f;
  }
  // A frame with a result but without this face is an ordinary case and gives 0 with no log line;
  // a missing result is the one that is logged above.
  return FaceExists(face) ? read(r, face) : 0.0f;
}
float VkAIWrapper::FaceProcessorGetLeftEyeScore(int face) {
  return PartScore(face, VKAI_FaceProcessorGetLeftEyeScoreFromResult, "FaceProcessorGetLeftEyeScore failed");
}
float VkAIWrapper::FaceProcessorGetRightEyeScore(int face) {
  return PartScore(face, VKAI_FaceProcessorGetRightEyeScoreFromResult, "FaceProcessorGetRightEyeScore failed");
}
float VkAIWrapper::FaceProcessorGetLeftBrowScore(int face) {
  return PartScore(face, VKAI_FaceProcessorGetLeftBrowScoreFromResult, "FaceProcessorGetLeftBrowScore failed");
}
float VkAIWrapper::FaceProcessorGetRightBrowScore(int face) {
  return PartScore(face, VKAI_FaceProcessorGetRightBrowScoreFromResult, "FaceProcessorGetRightBrowScore failed");
}
float VkAIWrapper::FaceProcessorGetMouthScore(int face) {
  return PartScore(face, VKAI_FaceProcessorGetMouthScoreFromResult, "FaceProcessorGetMouthScore failed");
}

// The index is not looked at and no result is read: the answer is -1 for every face.
int VkAIWrapper::FaceProcessorGetResultFaceOcclusion(int) { return -1; }

// Named face values. "landmarks_flipy" is in the frame's pixels, y along its targets' rows; the dense
// sets answer when more points are asked for than the 75 landmarks hold. "landmarks_origin"
// is the library's landmarks untouched; the "_aligned" keys and "expression_for_eyerot" read
// the same values as their base keys.
std::vector<float> VkAIWrapper::FaceProcessorGet(int face, const std::string& name, bool converted, bool flip) {
  std::vector<float> out;
  FaceProcessorGet(face, name, converted, flip, out);
  return out;
}

void VkAIWrapper::FaceProcessorGet(int face, const std::string& name, bool /*converted*/, bool,
                                   std::vector<float>& out) {
  // out keeps its storage: a caller asking every frame allocates nothing once warm.
  auto copy = [&out](const float* p, int n) {
    if (p && n > 0)
      out.assign(p, p + n);
    else
      out.clear();
  };
  // Emptied before any check, so each early return, and a key that matches nothing below, leaves
  // the caller with an empty list and not the last frame's values.
  out.clear();
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGW(LOG_MODULE_KELO_VKAI, "{}:FaceProcessorGet failed!!!, result = nullptr", kWrapperName);
    return;
  }
  const int faces = VKAI_FaceProcessorGetNumFromResult(r);
  if (face >= faces) {
    KLOGW(LOG_MODULE_KELO_VKAI, "{}:FaceProcessorGet failed!!!, index = {} >= face_num = {}", kWrapperName, face,
          faces);
    return;
  }
  if (face < 0) return;
  // Aliases are folded into their base keys here, so the code below tests base names alone. Every
  // branch is a const std::string lvalue, so the reference binds to an existing string and nothing
  // is copied.
  const std::string& key = name == "rotation_aligned"      ? kRotation
                           : name == "translation_aligned" ? kTranslation
                           : name == "expression_aligned" || name == "expression_for_eyerot" ? kExpression
                           : name == "tongue"                                                ? kTongue
                                                                                             : name;
  int n = 0;
  // A list that ends in half a point is bad data: the half point reads as not finite, so every
  // stage that checks its points skips the face, as for any other point that is not finite.
  const auto half_point = [&] {
    if (n <= 0 || n % 2 == 0) return;
    KLOGW(LOG_MODULE_KELO_VKAI, "{}:FaceProcessorGet: {} of face {} holds {} values, not whole points", kWrapperName,
          key, face, n);
    out.push_back(std::numeric_limits<float>::quiet_NaN());
  };
  if (key == "landmarks_origin") {
    const float* p = VKAI_FaceProcessorGetLandmarksFromResult(r, face, &n);
    // Clearing the lowest bit rounds down to whole x, y pairs: with 151 values, 150 are copied and
    // half_point then appends one NaN, so the list has 151 entries again but its last one is not
    // finite.
    copy(p, n & ~1);
    return half_point();
  }
  if (key == "landmarks" || key == "landmarks_flipy" || key == "dense_landmarks" ||
      key == "dense_landmarks_flipy") {
    const bool dense = key.rfind("dense", 0) == 0;
    const float* p = dense ? VKAI_FaceProcessorGetDenseLandmarksFromResult(r, face, &n)
                           : VKAI_FaceProcessorGetLandmarksFromResult(r, face, &n);
    // This copy is also what sizes out for the flipped keys: the mapping below reads the library's
    // points from p, overwrites out in place and takes its float count, always even here, from
    // out's size.
    copy(p, n & ~1);
    // Without a buffer orientation the AI saw the frame's own rows, so the points stand as they
    // are; with one, the orientation's y flip is inverted as for every other mapped point.
    if (key.size() > 6 && key.compare(key.size() - 6, 6, "_flipy") == 0 && !out.empty())
      MapPoints(m_frame_context.buf_mat, p, int(out.size()), m_frame_context.input_width,
                m_frame_context.input_height, true, out.data());
    return half_point();
  }
  // The library reports no count for rotation, translation and rect, so their lengths are fixed
  // here; a null pointer still ends in an empty list.
  if (key == kRotation) return copy(VKAI_FaceProcessorGetRotationFromResult(r, face), 4);
  if (key == kTranslation) return copy(VKAI_FaceProcessorGetTranslationFromResult(r, face), 3);
  using ListGetter = const float* (*)(const VKAI_FaceProcessorResult*, int, int*);
  // These getters share one signature and report their own length through n, so a further key of
  // that kind needs just a row here, plus one in kFaceKeys if GetFaceInfo is to accept it.
  static const std::pair<const char*, ListGetter> kLists[] = {
      {"expression", VKAI_FaceProcessorGetExpressionFromResult},
      {"tongue_expression", VKAI_FaceProcessorGetTongueExpressionFromResult},
      {"eye_quat", VKAI_FaceProcessorGetEyeRotationFromResult},
      {"armesh_vertices", VKAI_FaceProcessorGetArMeshVerticesFromResult},
      {"landmarks_ar", VKAI_FaceProcessorGetLandmarks3DFromResult},
      {"pupil_pos", VKAI_FaceProcessorGetPupilPosFromResult},
  };
  for (const auto& [list, get] : kLists) {
    if (key == list) {
      const float* p = get(r, face, &n);
      return copy(p, n);
    }
  }
  // The box comes back in the library's own coordinates; FaceRectGetResult is the one that maps it
  // to output space. Any other key falls through with out still empty.
  if (key == "rect") return copy(VKAI_FaceProcessorGetRectFromResult(r, face), 4);
}

// 1 when the value was written. Keys of a fixed element count refuse a smaller count; the
// landmark keys copy as many floats as there is room for.
int VkAIWrapper::GetFaceInfo(int faceIndex, const std::string& key, void* out, int count, bool converted) {
  if (!out || count <= 0 || !FaceExists(faceIndex)) return 0;
  // Answered ahead of the key table because it is a count and not a list of floats: out receives
  // one int32. The library counts floats, three to a vertex, so 300 floats make 100 vertices.
  if (key == "armesh_vertex_num") {
    int n = 0;
    VKAI_FaceProcessorGetArMeshVerticesFromResult(m_pipeline.GetFaceProcessResult(), faceIndex, &n);
    *static_cast<int32_t*>(out) = n / 3;
    return 1;
  }
  if (!KnownFaceKey(key)) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Not supported face info: {}", key);
    return 0;
  }
  // A count of 40 for "expression" is refused because 46 are needed, while "landmarks" requires 0
  // and passes with any positive count.
  const int required = FaceKeyElements(key);
  if (count < required) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Not enough container size:{} require:{}", count, required);
    return 0;
  }
  static const std::string& kDense = kelo::KeptText("dense_landmarks_flipy");
  // 75 landmarks fill 150 floats, so a caller with more room is taken to want the dense set: 478
  // floats ask for it, 150 do not.
  const std::string& source = key == "landmarks_flipy" && count > 150 ? kDense : key;
  // The buffer is separate from m_scratch on purpose: GetFaceLandmarksResult and
  // GetARMeshPointPosition pass m_scratch's own storage as out, and filling it here as well would
  // make source and destination the same memory. Its contents last until the next call.
  static auto& values = *new std::vector<float>();  // kept: a warm frame reuses its storage
  FaceProcessorGet(faceIndex, source, converted, true, values);
  // Differing addresses mean the dense key was put in place of the one asked for. When the frame
  // has no dense points, the plain landmarks are tried before giving up.
  if (values.empty() && &source != &key) FaceProcessorGet(faceIndex, key, converted, true, values);
  if (values.empty()) return 0;
  // A fixed key never writes past its own length: "rotation" with a count of 100 still writes at
  // most 4 floats. When the list is shorter than the room, the rest of out is left as the caller
  // had it.
  const int room = required > 0 ? required : count;
  const int n = std::min(room, int(values.size()));
  std::memcpy(out, values.data(), size_t(n) * sizeof(float));
  return 1;
}

// With no face the script gets an empty plain object; with one it gets an array whose element 0
// holds the "landmarks" list.
DukValue VkAIWrapper::GetFaceLandmarksResult(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  if (m_status.m_face_num == 0) return object;
  const int type = ArgInt(ctx.Param(0));
  const int face = ArgInt(ctx.Param(1));
  if (!FaceExists(face)) {
    KLOGE(LOG_MODULE_KELO_VKAI, "GetFaceLandmarksResult: no face {}", face);
    return object;
  }
  // Two floats per point: 239 points make 478, 209 make 418, and any other type gets the 75
  // landmarks as 150.
  const size_t n = type == int(kelo::VKAITYPE_FACELANDMARKS239)   ? 478
                   : type == int(kelo::VKAITYPE_FACELANDMARKS209) ? 418
                                                                   : 150;
  // GetFaceInfo may write fewer floats than asked, or none, so the zeros both set the list's fixed
  // length and stand in for the points that are missing. If only the 150 plain floats exist for a
  // request of 478, the last 328 stay 0.
  m_scratch.assign(n, 0.0f);
  GetFaceInfo(face, "landmarks_flipy", m_scratch.data(), int(n), true);
  Put(object, "landmarks", NumberArray(ctx, m_scratch.data(), n));
  DukValue array = ctx.NewArray();
  Put(array, "0", object);
  return array;
}

DukValue VkAIWrapper::GetARMeshPointPosition(DukValue::jscontext ctx) {
  const int v = ArgInt(ctx.Param(0));
  const int face = ArgInt(ctx.Param(1));
  DukValue object = ctx.New();
  // GetFaceInfo leaves m alone when it fails, so the 0 set here means "no mesh", and the script
  // then gets 0, 0, 0 without a log line from this method.
  int32_t m = 0;
  GetFaceInfo(face, "armesh_vertex_num", &m, 1, true);
  float xyz[3] = {0, 0, 0};
  if (m > 0 && v >= 0 && v < m) {
    m_scratch.assign(size_t(m) * 3, 0.0f);
    GetFaceInfo(face, "armesh_vertices", m_scratch.data(), m * 3, true);
    // Vertices lie one after another as x, y, z, so vertex 10 is read from floats 30 to 32. The
    // range check on v above keeps this copy inside the list.
    std::copy_n(m_scratch.begin() + std::ptrdiff_t(3 * v), 3, xyz);
  } else if (m > 0) {
    KLOGE(LOG_MODULE_KELO_VKAI, "GetARMeshPointPosition: vertex {} of {}", v, m);
  }
  Put(object, "x", xyz[0]);
  Put(object, "y", xyz[1]);
  Put(object, "z", xyz[2]);
  return object;
}

DukValue VkAIWrapper::FaceRectGetResult(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "FaceRectGetResult failed");
    return object;
  }
  const float* rect = VKAI_FaceProcessorGetRectFromResult(r, ArgInt(ctx.Param(0)));
  if (!rect) return object;
  float out[4];
  // The 4 counts floats, not points: the box is mapped as its two corners. Nothing here sorts them
  // afterwards, so a caller should not rely on the first corner holding the smaller values.
  MapPoints(m_frame_context.buf_mat, rect, 4, m_frame_context.input_width, m_frame_context.input_height, true, out);
  PutIndexed(object, out, 4);
  return object;
}

// Scripts test is_face first: it is set on every path, and the other properties exist only when it
// is 1.
DukValue VkAIWrapper::FaceProcessorGetResultData(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  if (!m_pipeline.GetFaceProcessResult()) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Faceprocessor inferenced should be called first");
    Put(object, "is_face", 0);
    return object;
  }
  const int face = ArgInt(ctx.Param(0));
  if (!FaceExists(face)) {
    Put(object, "is_face", 0);
    return object;
  }
  Put(object, "is_face", 1);
  for (const char* key : {"rotation", "translation", "expression", "tongue_expression", "eye_quat"}) {
    // A value the frame lacks becomes an empty array, so all five properties are present for any
    // face that exists.
    std::vector<float> v = FaceProcessorGet(face, key, true, true);
    Put(object, key, NumberArray(ctx, v.data(), v.size()));
  }
  // The field of view belongs to the wrapper and not to one face, so every face reports the same
  // number.
  Put(object, "fov", m_face_fov);
  return object;
}

void VkAIWrapper::FaceProcessorGetResult(int face, int& tracked, std::vector<float>& rotation,
                                         std::vector<float>& translation, std::vector<float>& expression,
                                         std::vector<float>& tongue, std::vector<float>& eye_rotation, float& fov,
                                         int flip_x, int flip_y, int rotation_mode) {
  // Set before any exit, so a caller can go by tracked alone. When it stays 0 the vectors and fov
  // are not touched and may still hold an earlier frame's values.
  tracked = 0;
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Faceprocessor inferenced should be called first");
    return;
  }
  if (!FaceExists(face)) return;
  tracked = 1;
  // Named by the kept strings, so a warm frame allocates no key.
  static const std::string& kEyeRotation = kelo::KeptText("eye_quat");
  FaceProcessorGet(face, kExpression, true, false, expression);
  FaceProcessorGet(face, kTongue, true, false, tongue);
  FaceProcessorGet(face, kRotation, true, false, rotation);
  FaceProcessorGet(face, kTranslation, true, false, translation);
  FaceProcessorGet(face, kEyeRotation, true, false, eye_rotation);
  fov = m_face_fov;
  if (rotation.size() != 4 || translation.size() != 3) return;  // the caller refuses them as they are
  // The list holds x, y, z, w, but this constructor takes w first; the order is turned back when
  // the list is rewritten at the end.
  glm::quat q(rotation[3], rotation[0], rotation[1], rotation[2]);
  glm::vec3 t(translation[0], translation[1], translation[2]);
  // A mirror S turns a pose R into S R S: across x the quaternion keeps x and w, across y y and w.
  if (flip_x >= 1) {
    // MirrorExpression runs only on a list at least as long as its table; a shorter or empty one
    // is passed on unmirrored while the pose is still mirrored.
    if (expression.size() >= kelo::ai::kExpressionMirror.size()) kelo::ai::MirrorExpression(expression);
    // A head turned 20 degrees about y now turns 20 degrees the other way, and a roll about z is
    // reversed too, while a nod about x stays as it was.
    q = glm::quat(q.w, q.x, -q.y, -q.z);
    t.x = -t.x;
  } else if (flip_y > 0) {
    // Here a turn about y survives and those about x and z reverse. The expression is left alone,
    // since an upside-down picture does not swap left and right.
    q = glm::quat(q.w, -q.x, q.y, -q.z);
    t.y = -t.y;
  }
  if (rotation_mode > 0) {
    // The constant is a quarter turn in radians. The remainder folds whole turns away: mode 3
    // gives 270 degrees, mode 4 none, and mode 5 the same as mode 1.
    const glm::quat turn = glm::angleAxis(float(rotation_mode % 4) * 1.5707964f, glm::vec3(0.0f, 0.0f, 1.0f));
    // Multiplying from the left applies the turn after the pose and after any mirror above; the
    // other order would turn about the head's own axis. For mode 1 a translation of (1, 0, 0)
    // becomes (0, 1, 0).
    q = turn * q;
    t = turn * t;
  }
  rotation = {q.x, q.y, q.z, q.w};
  translation = {t.x, t.y, t.z};
}

DukValue VkAIWrapper::FaceProcessorGetConvertRes(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  if (!m_pipeline.GetFaceProcessResult()) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Faceprocessor inferenced should be called first");
    return object;
  }
  const int face = ArgInt(ctx.Param(0));
  DukValue key = ctx.Param(1);
  // The type is checked before as_string is called below, so a missing or non-string key gives an
  // empty object.
  if (!FaceExists(face) || key.type() != DukValue::STRING) return object;
  // Only a real boolean true counts; a script passing the number 1 gets false.
  auto is_true = [](const DukValue& v) { return v.type() == DukValue::BOOLEAN && v.as_bool(); };
  std::vector<float> v = FaceProcessorGet(face, key.as_string(), is_true(ctx.Param(2)), is_true(ctx.Param(3)));
  // The property carries the name the script used, even an alias: asking for "rotation_aligned"
  // gives an object with "rotation_aligned" in it. An unknown key adds no property.
  if (!v.empty()) Put(object, key.as_string().c_str(), NumberArray(ctx, v.data(), v.size()));
  return object;
}

DukValue VkAIWrapper::FaceProcessorGetResultLandmarksExtra(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "FaceProcessorGetResultLandmarksExtra failed");
    return object;
  }
  int n = 0;
  // m_scratch is lent to the call as storage, so the values go into the object before anything
  // else can refill it.
  const float* p = VKAI_FaceProcessorGetResultLandmarksExtraWarp(m_scratch, r, ArgInt(ctx.Param(0)), &n);
  if (p) PutIndexed(object, p, size_t(n));
  return object;
}

std::vector<float> VkAIWrapper::FaceProcessorGetResultLandmarksExtra_Native(int face, bool flag) {
  std::vector<float> out;
  FaceProcessorGetResultLandmarksExtra_Native(face, flag, out);
  return out;
}

void VkAIWrapper::FaceProcessorGetResultLandmarksExtra_Native(int face, bool flag, std::vector<float>& out) {
  out.clear();
  // Without a face processor, having no landmarks is expected and is not logged; a processor
  // without a result is logged below.
  if (!m_pipeline.IsFaceProcessCreate()) return;
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "FaceProcessorGetResultLandmarksExtra_Native failed");
    return;
  }
  // Clearing on failure drops anything the call may have left in out, so callers need only test
  // whether it is empty.
  if (!VKAI_FaceProcessorGetResultLandmarksExtraWarp(out, r, face, nullptr, flag)) out.clear();
}

// Packs the face's expression types into one word, a bit per type: types 2 and 5 give 4 + 32 = 36.
unsigned VkAIWrapper::GetFaceProcessorExpressionTypes(int face, bool mirrored) {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "GetFaceProcessorExpressionTypes failed");
    return 0;
  }
  int n = 0;
  const int* types = VKAI_FaceProcessorGetFaceExpressionTypesFromResult(r, face, &n);
  // Left and right are exchanged only if the caller wants the mirrored view and the frame's own
  // orientation is in force with an x flip; otherwise the types stand as the library gave them.
  const bool swap = mirrored && m_frame_context.buf_mat.enabled && m_frame_context.buf_mat.flip_x;
  unsigned mask = 0;
  for (int i = 0; types && i < n; ++i) {
    int t = types[i];
    // Bit 0 is never set, and a type of 32 or more has no bit in the mask; shifting by that much
    // would be undefined.
    if (t <= 0 || t >= 32) continue;
    // The table has 18 entries, so higher types skip it and keep their number. With the swap on,
    // type 3 sets bit 4, which is 16 and not 8.
    if (swap && t < 18) t = kLeftRight[t];
    mask |= 1u << t;
  }
  return mask;
}

unsigned VkAIWrapper::GetFaceProcessorEmotionType(int face) {
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "GetFaceProcessorEmotionType failed");
    return 0;
  }
  int n = 0;
  const int* types = VKAI_FaceProcessorGetFaceEmotionTypeFromResult(r, face, &n);
  unsigned mask = 0;
  // Same packing and same limits as the expression types, but without a left and right exchange.
  for (int i = 0; types && i < n; ++i)
    if (types[i] > 0 && types[i] < 32) mask |= 1u << types[i];
  return mask;
}

unsigned VkAIWrapper::GetFaceprocessorMirelloTexId(int face) {
  // While the uploaded flag is set, the kept texture answers at once and the pixels are neither
  // converted nor sent again.
  if (m_status.mirello_uploaded && m_mirello_tex) return m_mirello_tex->GetTexture(0, false);
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGW(LOG_MODULE_KELO_VKAI, "GetFaceprocessorMirelloTexId failed");
    return 0;
  }
  int w = 0, h = 0, c = 0;
  const uint8_t* image = VKAI_FaceProcessorGetMirelloFaceFromResult(r, face, &w, &h, &c);
  if (!image || w <= 0 || h <= 0 || (c != 3 && c != 4)) {
    KLOGE(LOG_MODULE_KELO_VKAI, "mask_data null");
    return 0;
  }
  // The memory comes from new[], so the pointer needs the array deleter; the default one would
  // call plain delete.
  std::shared_ptr<unsigned char> pixels(new unsigned char[size_t(w) * size_t(h) * 4],
                                        std::default_delete<unsigned char[]>());
  // The texture always takes four bytes per pixel. A three-channel image is widened: pixel 2 is
  // read from byte 6 and written at byte 8, and its alpha is set to 255.
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    std::memcpy(pixels.get() + 4 * i, image + size_t(c) * i, size_t(c) == 4 ? 4 : 3);
    if (c == 3) pixels.get()[4 * i + 3] = 255;
  }
  // A texture of the same size is refilled in place. A change of size makes a new one, so the id
  // should be asked for again each frame and not stored.
  if (m_mirello_tex && m_mirello_tex->getWidth() == w && m_mirello_tex->getHeight() == h) {
    m_mirello_tex->updateTex(pixels);
  } else {
    m_mirello_tex = std::make_shared<GLTexture>("VkAIFaceprocessorMirelloTex", pixels, w, h, 0, 0, 0, 4);
  }
  // Set only after a successful upload, so a call that failed above is tried again the next time.
  m_status.mirello_uploaded = 1;
  return m_mirello_tex->GetTexture(0, false);
}

DukValue VkAIWrapper::GetFaceProcessorMirelloInfo(DukValue::jscontext ctx) {
  DukValue object = ctx.New();
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "GetFaceProcessorMirelloInfo failed");
    return object;
  }
  const int face = ArgInt(ctx.Param(0));
  const float* mat = FaceExists(face) ? VKAI_FaceProcessorGetMirelloFaceAffineMatrixFromResult(r, face) : nullptr;
  if (!mat) return object;
  // Inverse of x' = a x + c y + e, y' = b x + d y + f.
  const float a = mat[0], b = mat[1], c = mat[2], d = mat[3], e = mat[4], f = mat[5];
  const float det = a * d - b * c;
  // Starts as the identity, which is what the script gets when the matrix cannot be inverted.
  float inv[6] = {1, 0, 0, 1, 0, 0};
  // For the matrix 2, 0, 0, 2, 10, 0 the determinant is 4 and the inverse 0.5, 0, 0, 0.5, -5, 0: x
  // = 20 maps to 50, and 0.5 * 50 - 5 gives 20 back.
  if (det != 0.0f) {
    inv[0] = d / det;
    inv[1] = -b / det;
    inv[2] = -c / det;
    inv[3] = a / det;
    inv[4] = (c * f - d * e) / det;
    inv[5] = (b * e - a * f) / det;
  }
  Put(object, "mat", NumberArray(ctx, mat, 6));
  // This call may upload the image, so the method needs the GL context current. The id is 0 when
  // the frame has no usable image, even though both matrices are filled in.
  Put(object, "texid", double(GetFaceprocessorMirelloTexId(face)));
  Put(object, "mat_inv", NumberArray(ctx, inv, 6));
  return object;
}

// Each missing input has its own log line and answers 0, so 0 can mean "another person" as well as
// "could not tell".
int VkAIWrapper::IsSamePersonByHumanMaskAndFaceRect(int face) {
  VKAI_HumanProcessorResult* human = m_pipeline.GetHumanProcessResult();
  if (!human) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Get human processor result null");
    return 0;
  }
  if (VKAI_HumanProcessorGetNumFromResult(human) <= 0) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Get human processor num result 0");
    return 0;
  }
  VKAI_FaceProcessorResult* r = m_pipeline.GetFaceProcessResult();
  if (!r) {
    KLOGE(LOG_MODULE_KELO_VKAI, "Get face processor result null");
    return 0;
  }
  if (face < 0 || face >= VKAI_FaceProcessorGetNumFromResult(r)) {
    KLOGE(LOG_MODULE_KELO_VKAI, "face_index >= face processor num");
    return 0;
  }
  int w = 0, h = 0;
  // Only the first human's mask is compared, whichever face is asked about.
  const float* mask = VKAI_HumanProcessorGetHumanMaskFromResult(human, 0, &w, &h);
  const float* rect = VKAI_FaceProcessorGetRectFromResult(r, face);
  // A missing mask or box stops the test before the library is called. The score must be above
  // 0.5; exactly 0.5 counts as a different person.
  return mask && rect && VKAI_IsSamePersonByHumanMaskAndFaceRect(mask, w, h, rect) > 0.5f ? 1 : 0;
}
