// Steps the controller's screen queries and their parameters share.
#pragma once

#include <algorithm>
#include <vector>

#include "modules/avt_components/instance/saturating_int.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {

// The scene's frame size in whole pixels, truncated.
inline int FrameWidth(const SceneParams& scene) { return SaturatingInt(scene.frame_width); }
inline int FrameHeight(const SceneParams& scene) { return SaturatingInt(scene.frame_height); }

// The caller's buffer can take an answer.
inline bool UsableBuffer(const float* out, int size) { return out && size > 0; }

// At most size floats of the answer into out; false for an empty answer.
inline bool CopyAnswer(const std::vector<float>& answer, float* out, int size) {
  if (answer.empty()) return false;
  std::copy_n(answer.begin(), std::min(answer.size(), static_cast<size_t>(size)), out);
  return true;
}

}  // namespace Controller
