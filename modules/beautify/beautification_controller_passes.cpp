// The controller's per-frame entries: the whole-image entry that opens a beauty frame, and the
// per-face skin pipeline with its stages in their order.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/frame/frame_flags.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/face_points.h"
#include "utils/kept_key.h"
#include "utils/log.h"
#include "utils/version.h"

namespace {

using kelo::HasAIType;

const std::string& kDummyMask = kelo::KeptText("tex_dummy_mask");
const std::string& kWhiteMask = kelo::KeptText("tex_white_mask");
const std::string& kLandmarksName = kelo::KeptText("landmarks_flipy");

// Where no GL query is made (the limit the platform is known to have), and what a failed or
// negative query counts as.
constexpr int kDefaultVaryingVectors = 8;
constexpr GLenum kMaxVaryingVectors = 0x8DFC;  // GL_MAX_VARYING_VECTORS, a GL ES 2 / GL 4.1 name

// The landmark sets: the first 75 points, and the dense 239-point set whose eye points replace
// P's with the 239 bit. Shorter vectors than the points read cannot serve as the face's.
constexpr size_t kParamsPoints = 75;
constexpr size_t kDensePoints = 239;
constexpr size_t kDenseEyePointsRead = 132;
constexpr int kDenseEyes[16][2] = {{27, 117}, {28, 121}, {29, 125}, {30, 129}, {31, 101}, {32, 105},
                                   {33, 109}, {34, 113}, {65, 119}, {66, 131}, {67, 127}, {68, 123},
                                   {69, 107}, {70, 111}, {71, 115}, {72, 103}};

// face_shape values the warp presets renumbered.
constexpr int kFaceShapeRemap[][2] = {{3, -5}, {4, -1}, {5, -2}, {6, -3}, {7, -4}};

bool Above(float value, double threshold) { return double(value) > threshold; }
bool Below(float value, double threshold) { return double(value) < threshold; }

}  // namespace

uint32_t BeautificationController::NamedTexture(const std::string& name, const char* stage) {
  auto it = textures.find(name);
  if (it == textures.end() || !it->second.texture) {
    if (stage) KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController: no texture \"{}\", {} skipped", name, stage);
    return 0;
  }
  return it->second.texture->GetTexture(0, false);
}

const std::string& BeautificationController::Shader(const std::string& key) const {
  static const std::string& kNone = kelo::KeptText("");
  auto it = shader_sources.find(key);
  return it == shader_sources.end() ? kNone : it->second;
}

void BeautificationController::QueryMaxVaryingVectors() {
  if (kelo::Platform::ARCH == "mac") {
    max_varying_vectors = kDefaultVaryingVectors;
  } else {
    // The query leaves GL_INVALID_ENUM where the name is unknown (a core profile before 4.1); that
    // error is ours and is cleared, while an error already pending stays the frame's first.
    if (const GLenum pending = glGetError(); pending != GL_NO_ERROR) g_context.RecordGLError(pending);
    GLint limit = -1;
    glGetIntegerv(kMaxVaryingVectors, &limit);
    const bool failed = glGetError() != GL_NO_ERROR;
    max_varying_vectors = failed || limit < 0 ? kDefaultVaryingVectors : int(limit);
  }
  KLOGD(LOG_MODULE_KELO_BEAUTY, "MAX_VARYING_VECTORS:{}", max_varying_vectors);
}

int BeautificationController::BeautifyImage() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::BeautifyImage begin");
  KeloContext& c = g_context;
  face_pass_count = 0;
  c.m_has_pending_mask_tex = false;
  c.m_pending_mask_tex = NamedTexture(kDummyMask, "the face mask");
  const int width = c.g_image_w, height = c.g_image_h;
  whiten_done = false;
  whiten_by_skin_seg = (Above(params.color_level, 0.0001) || Above(params.color_level_v2, 0.0001)) &&
                       HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT);
  c.m_skin_seg.mask_tex = NamedTexture(kWhiteMask, "the skin mask");
  if (max_varying_vectors < 0) QueryMaxVaryingVectors();
  deferred_to_last_face = false;
  if (params.is_beauty_on < 0.5f) return 1;

  if (params.change_frames > 0.5f) ++frame_counter;
  for (const auto& [from, to] : kFaceShapeRemap)
    if (params.face_shape == from) {
      params.face_shape = to;
      break;
    }
  // Spot removal happens per face; the smoothing and colour work must see every face's result.
  deferred_to_last_face = Above(params.delspot_level, 0.001) &&
                          HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR_DELSPOT) &&
                          c.GetIsTrackDataValid() > 0;
  PreBlurPass(false, false);
  RedWhiteCarity(false, false);
  if (Below(params.delspot_level, 0.001) &&
      ((params.blur_use_mask >= 0.5f && params.blur_type == 2) || params.blur_type == 3)) {
    c.m_mask_warp_enabled = false;
    ::BeautifyImage::ImagePreprocess(width, height);
  }
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::BeautifyImage end");
  return 1;
}

bool BeautificationController::BuildParamsLandmarks(FacePass& face) {
  const std::vector<float>& L = face_landmarks;
  const size_t points = L.size() / 2;
  const bool dense = HasAIType(g_context.m_frame_ai_type, kelo::VKAITYPE_FACELANDMARKS239);
  if (points < (dense ? kDenseEyePointsRead : kParamsPoints)) return false;
  params_landmarks.assign(L.begin(), L.begin() + 2 * kParamsPoints);
  // Only the whole dense set has the eye points (and the eye stage's further points).
  if (dense && points >= kDensePoints)
    for (const auto& [to, from] : kDenseEyes) {
      params_landmarks[2 * size_t(to)] = L[2 * size_t(from)];
      params_landmarks[2 * size_t(to) + 1] = L[2 * size_t(from) + 1];
    }
  std::memcpy(face.p73, &L[2 * 73], sizeof face.p73);
  std::memcpy(face.p74, &L[2 * 74], sizeof face.p74);
  return true;
}

bool BeautificationController::FiniteLandmarks(const char* stage) const {
  const long bad = kelo::FirstNonFinite(face_landmarks);
  if (bad < 0) return true;
  KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::{}: landmark value {} is not finite; face skipped", stage,
        bad);
  return false;
}

int BeautificationController::FilterImage() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage begin");
  if (params.is_beauty_on < 0.5f) return 0;
  KeloContext& c = g_context;
  FacePass face;
  face.k = ++face_pass_count;
  face.n = c.GetIsTrackDataValid();
  face.first = face.k == 1;
  face.last = face.k == face.n;
  face.width = c.g_image_w;
  face.height = c.g_image_h;

  VkAIWrapper& ai = VkAIWrapper::Instance();
  ai.FaceProcessorGet(c.m_current_face, kLandmarksName, true, true, face_landmarks);
  const bool finite = FiniteLandmarks("FilterImage");
  if (!finite || !BuildParamsLandmarks(face)) {
    if (finite) KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage params_landmarks size equal 0");
    // The frame keeps the smoothing and colour that were left to its last face.
    if (face.last) {
      PreBlurPass(false, true);
      RedWhiteCarity(face.first, true);
      deferred_to_last_face = false;
    }
    return 0;
  }

  FaceRegionMasks(face);
  {
    kelo::StackTimer timer("get_skin_mask");
    if (face.first && (Above(params.color_level, 0.0001) || Above(params.color_level_v2, 0.0001)) &&
        HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT))
      SkinMask(face);
  }
  const bool spotRemoval =
      Above(params.delspot_level, 0.001) && HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR_DELSPOT);
  {
    kelo::StackTimer timer("get_delspot_mask");
    if (spotRemoval) {
      static auto& matrix = *new std::vector<float>();  // refilled per face, its storage kept
      if (ai.GetFaceprocessorDelSpotMaskMatrix(face.k, matrix)) {
        RemoveSpots(face, matrix);
        if (Above(params.sharpen, 0.001) && Below(params.blur_level, 0.001)) SharpenMix(face);
      }
      // Only the last face's call acts, on the frame every face's spots are gone from.
      if (face.last) PreBlurPass(false, true);
    }
  }
  if (params.blur_use_mask >= 0.5f && params.blur_type == 2) DetailBlurMix(face);
  if (params.blur_type == 3) SurfaceBlurMix(face);
  if (Above(params.eye_bright, 0.001) || Above(params.eye_bright_v2, 0.001)) EyeBrighten(face);
  if (Above(params.tooth_whiten, 0.001)) ToothWhiten(face);
  if (spotRemoval && face.last) {
    RedWhiteCarity(face.first, true);
    deferred_to_last_face = false;
  }
  FaceWarpPass(std::move(face_landmarks));
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage done");
  return 1;
}

