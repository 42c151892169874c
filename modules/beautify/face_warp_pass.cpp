// The controller's face-shape warp snippet and its feature-warp driver.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beauty_warp_geometry.h"
#include "modules/beautify/face_warp_presets.h"
#include "modules/global/passes/face_region_split.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// Maps the setting's public values to preset numbers. Values 0 to 2 are not listed and pass
// unchanged; of the results, kPresets has rows for -5 and -1, so the others produce no snippet.
constexpr int kFaceShapeRemap[][2] = {{3, -5}, {4, -1}, {5, -2}, {6, -3}, {7, -4}};
constexpr char kLandmarks[] = "landmarks_flipy";

// The snippet's face box ("xmin" to "ymax" over the frame height, beyond which it moves nothing)
// as the chain's face rectangle; a snippet without one leaves the rectangle alone.
void DeclareWarpBox(const std::map<std::string, std::vector<float>>& map, int width, int height) {
  // The four values are gathered before anything is declared, so a map lacking one of them changes
  // nothing. The pointers lead into the map and hold while it is unchanged.
  const float* box[4] = {nullptr, nullptr, nullptr, nullptr};
  const char* names[4] = {"xmin", "ymin", "xmax", "ymax"};
  for (int i = 0; i < 4; ++i) {
    auto it = map.find(names[i]);
    if (it == map.end() || it->second.empty()) return;
    box[i] = &it->second[0];
  }
  // The x values are over the height, but the rectangle wants them over the width. In a 1920x1080
  // frame an x of 0.8 becomes 0.8 * 1080 / 1920 = 0.45; y needs no change.
  const float across = float(height) / float(width);
  kelo::ExtendFaceBounds(g_context.m_image_filter, *box[0] * across, *box[1], *box[2] * across, *box[3]);
}

}  // namespace

// Takes the landmarks by value so that they can be moved into face_landmarks at the end, which
// happens on every path, even when they are empty or too few for a warp.
void BeautificationController::FaceWarpPass(std::vector<float> landmarks) {
  KeloContext& c = g_context;
  // The result is written back to params. The targets are negative and the sources positive, so a
  // second call finds nothing more to map.
  for (const auto& [from, to] : kFaceShapeRemap)
    if (params.face_shape == from) {
      params.face_shape = to;
      break;
    }
  // Worked out before the landmark check, so a frame without usable landmarks still counts towards
  // this face's run.
  const float fade = kelo::facewarp::FadeFactor(face_frames, c.m_current_face, frame_counter, params.change_frames);
  kelo::facewarp::FaceShapeSnippet snippet;
  FloatUniformMap map;
  if (landmarks.size() < 2 * size_t(kelo::beautywarp::kFacePoints)) {
    if (!landmarks.empty()) KLOGW(LOG_MODULE_KELO_BEAUTY, "no landmarks");
  } else if (kelo::facewarp::FaceShapeUniforms(params, landmarks, c.g_image_w, c.g_image_h, fade, snippet, map)) {
    // A snippet that keeps its entry name can stand in the chain once only: a second copy would
    // define its function twice and the frame's filter would not build.
    std::string id = kelo::SpareText(std::string_view(snippet.id).size());
    id.assign(snippet.id);
    if (kelo::HasFilterId(id)) {
      // The map was already filled by FaceShapeUniforms; as the snippet is not inserted, its
      // storage and the id's are handed back.
      kelo::RecycleUniforms(map);
      kelo::RecycleText(std::move(id));
    } else {
      const std::string& shader = Shader(kelo::KeptKey(snippet.shader_key));
      std::string text = kelo::SpareText(shader.size());
      std::string entry = kelo::SpareText(std::string_view(snippet.entry).size());
      // The shader text is copied, since the insert below takes its strings by move and the
      // controller's own text must remain.
      text.assign(shader);
      entry.assign(snippet.entry);
      // Has to read the box before the map is moved into the filter.
      DeclareWarpBox(map, c.g_image_w, c.g_image_h);
      ::BeautifyImage::InsertNonReplaceImageFilterV2("warp", std::move(text), std::move(entry), std::move(id),
                                                     std::move(map), 0);
    }
  }
  face_landmarks = std::move(landmarks);
}

// Returns 1 once the warps have been run and 0 when a check stops it first. The landmarks are
// fetched straight into face_landmarks, so that member is replaced even when a later check fails.
int BeautificationController::FaceWarp() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FaceWarp begin");
  if (params.is_beauty_on < 0.5f) return 0;
  KeloContext& c = g_context;
  const int w = c.g_image_w, h = c.g_image_h;
  VkAIWrapper::Instance().FaceProcessorGet(c.m_current_face, kLandmarks, true, true, face_landmarks);
  if (face_landmarks.size() < 2 * size_t(kelo::beautywarp::kFacePoints)) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "no landmarks");
    return 0;
  }
  if (!FiniteLandmarks("FaceWarp")) return 0;
  // The gate is asked only when no target is bound; if it refuses, the call ends without the
  // warning below.
  if (!GLRenderTarget::CurRtt && kelo::gl_gate::RefusedForWantOfTarget()) return 0;
  if (!GLRenderTarget::CurRtt || w <= 0 || h <= 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FaceWarp: no render target bound, nothing drawn");
    return 0;
  }
  // The settings are given by position, so their order here has to match the fields being filled.
  const kelo::beautywarp::FeatureIntensities in = kelo::beautywarp::FeatureWarpIntensities(
      {params.intensity_mouth_mode3, params.eye_enlarging_mode3, params.intensity_brow_space,
       params.intensity_brow_height, params.intensity_eye_height, params.intensity_lip_thick,
       params.intensity_brow_thick, params.intensity_eye_lid});
  beauty_warp.SetWarpMaskV(params.warp_mask_v);
  beauty_warp.ClearRttCounter();
  beauty_warp.CreateWarpRtts(w, h);
  const float fw = float(w), fh = float(h);
  const std::vector<float>& lm = face_landmarks;
  // Each warp takes the same pixel landmarks and frame size with its own intensity. They run
  // between the target setup above and CopyResultBack, which must come last to bring the result
  // out.
  beauty_warp.MouthWarp(lm, fw, fh, in.mouth);
  beauty_warp.EyeWarp(lm, fw, fh, in.eye);
  beauty_warp.BrowSpace(lm, fw, fh, in.brow_space);
  beauty_warp.BrowUp(lm, fw, fh, in.brow_up);
  beauty_warp.EyePosAndMouth(lm, fw, fh, in.eye_height, in.lip_thick);
  beauty_warp.BrowAndEyeLid(lm, fw, fh, in.brow_thick, in.eye_lid);
  beauty_warp.CopyResultBack();
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FaceWarp end");
  return 1;
}
