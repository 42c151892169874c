/*
 * Answers by-name queries for face, hand and human values, writing into the caller's buffer and
 * returning 0 when a query is refused or a read fails. FaceInfoQuery works out the derived face
 * keys here (gaze, tongue, Euler angles, expression type, emotion) and hands other names to
 * VkAIWrapper. AIInfoQuery has PreCheckInfoAccess turn the name into a code and a type, and the
 * type picks the hand or human getter. Tongue keys join freshly read coefficients with scores from
 * the context's table, so the face's slot must have been filled before the query.
 */
#include "core/frame/face_queries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/kelo_context.h"
#include "core/api/kelo_query_api.h"
#include "core/api/kelo_cxx_api.h"
#include "modules/vkai_wrapper/vkai_ai_params.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/hmath.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace kelo {
namespace {

constexpr int kCoefficients = 46;
constexpr int kTongueValues = 10;
constexpr int kWithTongue = kCoefficients + kTongueValues;

// Both arguments count values, not bytes: the 56 tongue-extended coefficients need num >= 56.
bool HasRoom(int num, int room) {
  if (num >= room) return true;
  KLOGE(LOG_MODULE_PIPE, "Not enough container size: {}, require: {} ", num, room);
  return false;
}

// The face's slot of the tongue score table, or null (logged) when the table does not hold it.
const float* TongueSlot(int face) {
  const std::vector<float>& table = g_context.m_tongue_results;
  // Slots lie end to end, ten floats per face: face 2 uses entries 20 to 29 and needs a table of
  // at least 30. The table is padded with zeros as it grows, so a slot that exists may hold no
  // scores yet. The returned pointer lasts only until the table is next resized.
  if (face < 0 || table.size() < size_t(kTongueValues) * (size_t(face) + 1)) {
    KLOGE(LOG_MODULE_PIPE, "No tongue expression data, track face with tongue first.");
    return nullptr;
  }
  return table.data() + size_t(kTongueValues) * size_t(face);
}

// The 46 coefficients of key followed by the tongue values, post-processed; false when the
// coefficients cannot be read.
bool ExpressionWithTongue(int face_id, const char* key, const float* tongue, bool processed,
                          std::vector<float>& out) {
  out.assign(kWithTongue, 0.f);
  if (!VkAIWrapper::Instance().GetFaceInfo(face_id, key, out.data(), kCoefficients, processed)) return false;
  std::copy(tongue, tongue + kTongueValues, out.begin() + kCoefficients);
  VkAIWrapper::Instance().TongueModelPostProcess(out);
  return true;
}

int ExpressionWithTongueKey(int face_id, const char* key, void* pret, int num, bool processed) {
  if (!HasRoom(num, kWithTongue)) return 0;
  const float* tongue = TongueSlot(face_id);
  if (!tongue) return 0;
  // The result is assembled in a local vector, so the caller's buffer stays untouched when the
  // coefficients cannot be read.
  std::vector<float> values;
  if (!ExpressionWithTongue(face_id, key, tongue, processed, values)) return 0;
  std::memcpy(pret, values.data(), sizeof(float) * kWithTongue);
  return 1;
}

// "eye_rotation_xy" (vertical, horizontal) and "eye_rotation" (the gaze quaternion).
int GazeKey(int face_id, bool quaternion, void* pret, int num, bool processed) {
  float e[kCoefficients] = {};
  static const std::string& kKey = kelo::KeptText("expression_for_eyerot");  // made once, not per query
  if (!VkAIWrapper::Instance().GetFaceInfo(face_id, kKey, e, kCoefficients, processed)) return 0;
  const Gaze gaze = GazeFromExpression(e);
  if (!HasRoom(num, quaternion ? 4 : 2)) return 0;
  float* out = static_cast<float*>(pret);
  if (quaternion) {
    GazeQuaternion(gaze, out);
  } else {
    out[0] = gaze.vertical;
    out[1] = gaze.horizontal;
  }
  return 1;
}

int ExpressionTypeKey(int face_id, void* pret, int num, bool processed) {
  if (!HasRoom(num, 1)) return 0;
  return ExpressionTypeQuery(face_id, pret, processed);
}

// The mask is both stored and returned, so success is not reported as a plain 1 here, and 0 comes
// back for an empty mask as well as for too little room.
int EmotionKey(int face_id, void* pret, int num) {
  if (!HasRoom(num, 1)) return 0;
  const int mask = int(VkAIWrapper::Instance().GetFaceProcessorEmotionType(face_id));
  *static_cast<int32_t*>(pret) = mask;
  return mask;
}

int EulerKey(int face_id, void* pret, int num, bool processed) {
  if (!HasRoom(num, 3)) return 0;
  return FaceRotationEulerQuery(face_id, pret, processed);
}

struct AIKey {
  const char* name;
  int code;
  int64_t type;
};

// Names are matched whole and case-sensitively. AIInfoQuery has a getter only for the two types
// used here; a row with another type would make it return 0.
constexpr AIKey kAIKeys[] = {
    {"human_rect", ai::AI_HUMAN_RECT, VKAITYPE_HUMAN_PROCESSOR},
    {"human_joint2ds", ai::AI_HUMAN_JOINT2DS, VKAITYPE_HUMAN_PROCESSOR},
    {"human_joint3ds", ai::AI_HUMAN_JOINT3DS, VKAITYPE_HUMAN_PROCESSOR},
    {"human_mask_w", ai::AI_HUMAN_MASK_W, VKAITYPE_HUMAN_PROCESSOR},
    {"human_mask_h", ai::AI_HUMAN_MASK_H, VKAITYPE_HUMAN_PROCESSOR},
    {"human_mask", ai::AI_HUMAN_MASK, VKAITYPE_HUMAN_PROCESSOR},
    {"hand_rect", ai::AI_HAND_RECT, VKAITYPE_HANDGESTURE},
    {"hand_id", ai::AI_HAND_ID, VKAITYPE_HANDGESTURE},
    {"hand_score", ai::AI_HAND_SCORE, VKAITYPE_HANDGESTURE},
    {"hand_type", ai::AI_HAND_TYPE, VKAITYPE_HANDGESTURE},
};

// Direction codes of the tongue values t[1..9] in the order they are tested; t[5] is never tested.
constexpr std::pair<int, int> kTongueDirections[] = {{1, 256}, {2, 4},   {3, 64}, {4, 16},
                                                     {6, 8},   {7, 128}, {8, 2},  {9, 32}};

// Entries 1 to 9 act as a grid of three rows: the outer columns trade places while 0, 2, 5 and 8
// stay. A score in t[4], direction 16, moves to t[6] and so reads as 8.
void SwapTongueColumns(float* t) {
  std::swap(t[1], t[3]);
  std::swap(t[4], t[6]);
  std::swap(t[7], t[9]);
}

}  // namespace

// The 0.5 offset means that zero coefficients give a vertical value of 0.5, not 0. Horizontal is
// limited to 1 first and vertical gets what is left, so the two magnitudes never add up to more
// than 1. With e[7] = e[10] = 0.4 and the other inputs 0, h is 0.8 and v is 0.5, which is cut to
// 0.2.
Gaze GazeFromExpression(const float* e) {
  const float v = (e[12] + e[13]) - (e[4] + e[5]) + 0.5f;
  const float h = (e[7] + e[10]) - (e[6] + e[11]);
  const float hm = std::min(std::fabs(h), 1.f);
  const float vm = std::min(std::min(std::fabs(v), 1.f), 1.f - hm);
  return Gaze{v > 0 ? vm : -vm, h > 0 ? hm : -hm};
}

void GazeQuaternion(const Gaze& gaze, float* q) {
  const float a = 0.5f * gaze.horizontal;
  const float b = 0.374f * gaze.vertical;
  // Because the magnitudes of a Gaze from GazeFromExpression sum to at most 1, a * a + b * b stays
  // at or below 0.25 and the root is real. Other callers must keep the same bound. A full
  // horizontal gaze gives a = 0.5, a turn of 30 degrees from the -z axis; a full vertical one
  // gives about 22 degrees.
  const float z = std::sqrt(1.f - a * a - b * b);
  const glm::vec3 d = glm::normalize(glm::vec3(-a, -b, -z));
  const glm::quat r = HMath::RotateAtoBQuat_internal(glm::vec3(0.f, 0.f, -1.f), d);
  q[0] = r.x;
  q[1] = r.y;
  q[2] = r.z;
  q[3] = r.w;
}

int FaceInfoQuery(int face_id, const char* name, void* pret, int num, bool processed) {
  KLOGD(LOG_MODULE_PIPE, "{}：face_id = {}, name = {}, pret = {}, num = {}, processed = {})", "vkGetFaceInfo_Impl",
        face_id, name ? name : "", pret, num, processed);
  const mat_s& m = g_context.m_buf_mat;
  KLOGD(LOG_MODULE_PIPE, "buf_mat_enable:{} flipx:{} flipy:{}", int(m.enabled), m.flip_x, m.flip_y);
  if (!name || !pret) {
    KLOGE(LOG_MODULE_PIPE, "vkGetFaceInfo_Impl: {} is null", name ? "pret" : "name");
    return 0;
  }
  if (face_id < 0) {
    KLOGE(LOG_MODULE_PIPE, "vkGetFaceInfo_Impl: negative face_id {}", face_id);
    return 0;
  }
  // Recorded before the key is looked at, so any query with a valid id moves it, even one that
  // then fails. TongueDirectionQuery and SetFaceParamsFromAvatarInfo choose their tongue slot by
  // it.
  g_context.m_tongue_face = face_id;
  const std::string_view key(name);
  if (key == "eye_rotation_xy") return GazeKey(face_id, false, pret, num, processed);
  if (key == "eye_rotation") return GazeKey(face_id, true, pret, num, processed);
  if (key == "expression_with_tongue") return ExpressionWithTongueKey(face_id, "expression", pret, num, processed);
  if (key == "expression_with_tongue_aligned")
    return ExpressionWithTongueKey(face_id, "expression_aligned", pret, num, processed);
  if (key == "tongue_direction") return TongueDirectionQuery(face_id, pret, num, processed);
  if (key == "expression_type") return ExpressionTypeKey(face_id, pret, num, processed);
  if (key == "rotation_euler") return EulerKey(face_id, pret, num, processed);
  if (key == "emotion") return EmotionKey(face_id, pret, num);
  return VkAIWrapper::Instance().GetFaceInfo(face_id, name, pret, num, processed);
}

// Returns 1 even for a null out, in which case nothing is written.
int ExpressionTypeQuery(int face_id, void* out, bool processed) {
  if (out) *static_cast<int32_t*>(out) = int32_t(VkAIWrapper::Instance().GetFaceProcessorExpressionTypes(face_id, processed));
  return 1;
}

// Turns the x, y, z, w quaternion into angles in radians about x, y and z, in that order. For q =
// (0, 0, 0.7071, 0.7071) the last is atan2(1, 0), a quarter turn, and the other two are 0. The
// caller must provide three floats, since no size is passed in; EulerKey checks that first.
int FaceRotationEulerQuery(int face_id, void* out, bool processed) {
  if (!out || face_id < 0) return 0;
  float q[4] = {};
  const int read = VkAIWrapper::Instance().GetFaceInfo(face_id, "rotation", q, 4, processed);
  if (!read) return 0;
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  float* e = static_cast<float*>(out);
  e[0] = std::atan2(2.f * (w * x + y * z), 1.f - 2.f * (x * x + y * y));
  const float s = 2.f * (w * y - x * z);
  // Rounding can push s slightly past 1 in magnitude, where asin would give NaN, so the angle is
  // pinned to a quarter turn with the sign of s.
  e[1] = std::fabs(s) < 1.f ? std::asin(s) : std::copysign(float(M_PI) / 2.f, s);
  e[2] = std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (y * y + z * z));
  return read;
}

int TongueDirectionQuery(int face_id, void* out, int num, bool processed) {
  if (!out || face_id < 0) return 0;
  if (!HasRoom(num, 1)) return 0;
  const float* slot = TongueSlot(g_context.m_tongue_face);
  if (!slot) return 0;
  std::vector<float> values;
  if (!ExpressionWithTongue(face_id, "expression", slot, processed, values)) return 0;
  float t[kTongueValues] = {};
  const mat_s& m = g_context.m_buf_mat;
  if (g_context.m_tongue_tracking) {
    std::copy(values.begin() + kCoefficients, values.end(), t);
    // ScoreTongue stored the scores with these columns exchanged if the buffer matrix was enabled
    // with flip_x 0, so in that case this exchange reverses the stored one. With flip_x set, only
    // a processed request is exchanged.
    if (m.enabled && (processed || m.flip_x == 0)) SwapTongueColumns(t);
  } else {
    VkAIWrapper::Instance().GetFaceInfo(face_id, "tongue", t, kTongueValues, processed);
  }
  int code = 0;
  // The first entry above 0.4 in table order wins, not the highest: t[1] = 0.5 with t[4] = 0.9
  // gives 256, not 16. When none passes, code 0 is written and the query still succeeds.
  for (const auto& [index, direction] : kTongueDirections) {
    if (t[index] > 0.4f) {
      code = direction;
      break;
    }
  }
  *static_cast<int32_t*>(out) = code;
  return 1;
}

int AIInfoQuery(int index, const char* name, void* pret, int num, bool rotated) {
  if (!pret) {
    KLOGE(LOG_MODULE_PIPE, "pret is null!");
    return 0;
  }
  int code = 0;
  // The face type is the "no match" value: an unknown or null name leaves it in place, neither
  // getter is chosen and the query returns 0.
  uint64_t type = uint64_t(VKAITYPE_FACEPROCESSOR);
  bool checked = false, reserved = false;
  PreCheckInfoAccess(name, 0, code, type, checked, reserved);
  if (type == uint64_t(VKAITYPE_HANDGESTURE)) return VkAIWrapper::Instance().GetHandInfo(index, code, pret, num, rotated);
  if (type == uint64_t(VKAITYPE_HUMAN_PROCESSOR))
    return VkAIWrapper::Instance().GetHumanInfo(index, code, pret, num, rotated);
  return 0;
}

}  // namespace kelo

// The result is true whether or not the key is known, so it cannot be used as a match test. An
// unknown key leaves info_code and type as they were; callers must set them beforehand and compare
// afterwards.
bool PreCheckInfoAccess(const char* key, int, int& info_code, uint64_t& type, bool& checked, bool&) {
  checked = true;
  if (!key) return true;
  for (const kelo::AIKey& k : kelo::kAIKeys) {
    if (std::strcmp(key, k.name) == 0) {
      info_code = k.code;
      type = uint64_t(k.type);
      break;
    }
  }
  return true;
}
