// The legacy clip builders of the animation C API: per-frame bone matrices and an "expressions"
// text, or per-frame camera view matrices, turned into the track arrays of the array builders and
// passed on to them. A refused input builds nothing.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include "animator/base/transform.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/api_anim_call.h"
#include "core/api/api_track_clip.h"
#include "core/api/kelo_animator_api.h"
#include "utils/json_read.h"

namespace {

using animator::AnimatorController;
using animator::ClipMixer;

constexpr int kMatrixFloats = 16;
// A view matrix whose determinant is this small has no usable inverse.
constexpr double kSingularDeterminant = 1e-12;

// The track arrays a legacy input turns into; empty for a pair that is not there.
struct LegacyTracks {
  std::vector<float> translate;
  std::vector<float> rotate;
  std::vector<float> scale;
  std::vector<float> expression;
};

const float* DataOrNull(std::vector<float> const& v) { return v.empty() ? nullptr : v.data(); }
int Count(std::vector<float> const& v) { return static_cast<int>(v.size()); }
// The last blendshape index of bsNum weights a frame; -1 (no weight track) for none.
int LastWeight(int bsNum) { return bsNum > 0 ? bsNum - 1 : -1; }

// True when the matrix array holds the floats read; otherwise logs "<length name> = <length> but
// <product> = <needed>", or that the array is null.
bool MatricesHeld(const char* api, const char* lengthName, const char* product, const float* mats, int length,
                  int64_t needed) {
  if (length < needed) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) {} = {} but {} = {}", api, lengthName, length, product, needed);
    return false;
  }
  if (needed > 0 && mats == nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) matrix array is null but {} = {}", api, product, needed);
    return false;
  }
  return true;
}

// Appends one value of an "expressions" row; false for a value that is not a number or a boolean
// (or lies outside the float range).
bool AppendWeight(nlohmann::json const& value, std::vector<float>& out) {
  if (value.is_boolean()) {
    out.push_back(value.get<bool>() ? 1.0f : 0.0f);
    return true;
  }
  if (!value.is_number()) return false;
  const double number = value.get<double>();
  if (!(std::fabs(number) <= double(FLT_MAX))) return false;
  out.push_back(static_cast<float>(number));
  return true;
}

// The weights of the text in document order; false after logging when the text is not JSON or a
// row or value is of the wrong kind. A text without an "expressions" array gives none.
bool ReadExpressions(const char* prefix, const char* text, std::vector<float>& out) {
  const nlohmann::json document =
      text ? kelo::ParseJsonText(text, "the expressions text", false)
           : nlohmann::json(nlohmann::json::value_t::discarded);
  if (document.is_discarded()) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) expressions text is not valid JSON", prefix);
    return false;
  }
  if (!document.is_object()) return true;
  const auto rows = document.find("expressions");
  if (rows == document.end() || !rows->is_array()) return true;
  for (size_t r = 0; r < rows->size(); ++r) {
    nlohmann::json const& row = (*rows)[r];
    if (row.is_null() || (row.is_object() && row.empty())) continue;
    bool valid = row.is_array();
    for (size_t i = 0; valid && i < row.size(); ++i) valid = AppendWeight(row[i], out);
    if (!valid) {
      KLOGE(LOG_MODULE_ANIMATION, "({}) expressions row {} holds a value that is not a number", prefix, r);
      return false;
    }
  }
  return true;
}

// Every matrix decomposed, frame by frame and bone by bone within a frame; the matrix of bone b at
// frame f starts at float (b x frameNum + f) x 16.
bool ReadBoneMatrices(const char* prefix, int frameNum, int boneNum, const float* mat, int matLength,
                      LegacyTracks& out) {
  if (!MatricesHeld(prefix, "mat_length", "framenum * boneNum * 16", mat, matLength,
                    int64_t{frameNum} * boneNum * kMatrixFloats))
    return false;
  if (frameNum < 1 || boneNum < 1) return true;
  const size_t count = static_cast<size_t>(frameNum) * static_cast<size_t>(boneNum);
  out.translate.reserve(count * 3);
  out.rotate.reserve(count * 4);
  out.scale.reserve(count * 3);
  for (int f = 0; f < frameNum; ++f) {
    for (int b = 0; b < boneNum; ++b) {
      const size_t at = (static_cast<size_t>(b) * static_cast<size_t>(frameNum) + static_cast<size_t>(f)) * kMatrixFloats;
      const animator::TRS trs = animator::decompose(glm::make_mat4(mat + at));
      out.translate.insert(out.translate.end(), {trs.translation.x, trs.translation.y, trs.translation.z});
      out.rotate.insert(out.rotate.end(), {trs.rotation.x, trs.rotation.y, trs.rotation.z, trs.rotation.w});
      out.scale.insert(out.scale.end(), {trs.scale.x, trs.scale.y, trs.scale.z});
    }
  }
  return true;
}

// Reads what the owner's pairs need, in the order of the checks: expressions, then bones.
bool ReadLegacy(const char* prefix, bool weightPair, bool bonePair, int frameNum, int bsNum, const char* expressionJson,
                int boneNum, const float* mat, int matLength, LegacyTracks& out) {
  if (weightPair) {
    if (!ReadExpressions(prefix, expressionJson, out.expression)) return false;
    const int64_t needed = int64_t{frameNum} * bsNum;
    if (static_cast<int64_t>(out.expression.size()) != needed) {
      KLOGE(LOG_MODULE_ANIMATION, "({}) expression.size() = {} but framenum * bsNum = {}", prefix,
            out.expression.size(), needed);
      return false;
    }
  }
  return !bonePair || ReadBoneMatrices(prefix, frameNum, boneNum, mat, matLength, out);
}

// The camera position, look-at point and up vector of every view matrix (frame f at float 16 f).
struct CameraTracks {
  std::vector<float> position;
  std::vector<float> lookat;
  std::vector<float> up;
};

bool ReadViewMatrices(const char* api, int frameNum, const float* mats, int length, CameraTracks& out) {
  if (!MatricesHeld(api, "_camera_mat_length", "framenum * 16", mats, length, int64_t{frameNum} * kMatrixFloats))
    return false;
  for (int f = 0; f < frameNum; ++f) {
    const glm::mat4 view = glm::make_mat4(mats + static_cast<size_t>(f) * kMatrixFloats);
    if (!(std::fabs(static_cast<double>(glm::determinant(view))) >= kSingularDeterminant)) {
      KLOGE(LOG_MODULE_ANIMATION, "({}) camera matrix of frame {} has no inverse", api, f);
      return false;
    }
    glm::vec3 position, lookat, up;
    animator::decomposelookat(view, position, lookat, up);
    out.position.insert(out.position.end(), {position.x, position.y, position.z});
    out.lookat.insert(out.lookat.end(), {lookat.x, lookat.y, lookat.z});
    out.up.insert(out.up.end(), {up.x, up.y, up.z});
  }
  return true;
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateState_Compatible(unsigned int animatorControllerUID, const char* layerName,
                                             const char* stateName, int frameNum, float fps, int isLoop,
                                             int internalLerp, unsigned int bonesPairUID, const char* boneMap,
                                             int boneNum, const float* mat, int mat_length, unsigned int bsPairUID,
                                             int bsNum, const char* expressionJson) {
  return kelo::anim_api::OnHandle(
      __func__, animator::animatorControllers(), animatorControllerUID, animator::kNoController, 0u,
      [&](AnimatorController& c) -> unsigned int {
        if (!kelo::anim_api::LayerNamed(c, "CreateState_Compatible", layerName)) return 0;
        LegacyTracks t;
        if (!ReadLegacy("CreateState_Compatibility", !c.GetPairByUID(bsPairUID).expired(),
                        !c.GetPairByUID(bonesPairUID).expired(), frameNum, bsNum, expressionJson, boneNum, mat,
                        mat_length, t))
          return 0;
        return CreateState(animatorControllerUID, layerName, stateName, frameNum, fps, isLoop, internalLerp,
                           bonesPairUID, boneMap, boneNum, DataOrNull(t.translate), Count(t.translate),
                           DataOrNull(t.rotate), Count(t.rotate), DataOrNull(t.scale), Count(t.scale), bsPairUID, 0,
                           LastWeight(bsNum), DataOrNull(t.expression), Count(t.expression));
      });
}

KELO_API unsigned int CreateClipMixUnit_Compatible(unsigned int clipMixerUID, const char* unitName, int frameNum,
                                                   float fps, int isLoop, int internalLerp, int blendingType,
                                                   unsigned int bonesPairUID, const char* boneMap, int boneNum,
                                                   const float* mat, int mat_length, unsigned int bsPairUID, int bsNum,
                                                   const char* expressionJson) {
  return kelo::anim_api::OnHandle(
      __func__, animator::clipMixers(), clipMixerUID, animator::kNoClipMixer, 0u, [&](ClipMixer& m) -> unsigned int {
        LegacyTracks t;
        if (!ReadLegacy("CreateClipMixUnit_Compatible", !m.GetPairByUID(bsPairUID).expired(),
                        !m.GetPairByUID(bonesPairUID).expired(), frameNum, bsNum, expressionJson, boneNum, mat,
                        mat_length, t))
          return 0;
        return CreateClipMixUnit(clipMixerUID, unitName, frameNum, fps, isLoop, internalLerp, blendingType,
                                 bonesPairUID, boneMap, boneNum, DataOrNull(t.translate), Count(t.translate),
                                 DataOrNull(t.rotate), Count(t.rotate), DataOrNull(t.scale), Count(t.scale), bsPairUID,
                                 0, LastWeight(bsNum), DataOrNull(t.expression), Count(t.expression));
      });
}

KELO_API unsigned int CreateState_Camera_Compatible(unsigned int animatorControllerUID, const char* layerName,
                                                    const char* stateName, int frameNum, float fps, int isLoop,
                                                    int internalLerp, unsigned int cameraPairUID,
                                                    const float* cameraMat, int _camera_mat_length,
                                                    const float* cameraFovOrthsize, int _camera_fov_orthsize_length) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [&]() -> unsigned int {
    CameraTracks t;
    if (!ReadViewMatrices("CreateState_Camera_Compatible", frameNum, cameraMat, _camera_mat_length, t)) return 0;
    return CreateState_Camera(animatorControllerUID, layerName, stateName, frameNum, fps, isLoop, internalLerp,
                              cameraPairUID, DataOrNull(t.position), Count(t.position), DataOrNull(t.lookat),
                              Count(t.lookat), DataOrNull(t.up), Count(t.up), cameraFovOrthsize,
                              _camera_fov_orthsize_length);
  });
}

KELO_API unsigned int CreateClipMixUnit_Camera_Compatible(unsigned int clipMixerUID, const char* unitName,
                                                          int frameNum, float fps, int isLoop, int internalLerp,
                                                          int blendingType, unsigned int cameraPairUID,
                                                          const float* cameraMat, int _camera_mat_length,
                                                          const float* cameraFovOrthsize,
                                                          int _camera_fov_orthsize_length) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [&]() -> unsigned int {
    CameraTracks t;
    if (!ReadViewMatrices("CreateClipMixUnit_Camera_Compatible", frameNum, cameraMat, _camera_mat_length, t)) return 0;
    return CreateClipMixUnit_Camera(clipMixerUID, unitName, frameNum, fps, isLoop, internalLerp, blendingType,
                                    cameraPairUID, DataOrNull(t.position), Count(t.position), DataOrNull(t.lookat),
                                    Count(t.lookat), DataOrNull(t.up), Count(t.up), cameraFovOrthsize,
                                    _camera_fov_orthsize_length);
  });
}

}  // extern "C"
