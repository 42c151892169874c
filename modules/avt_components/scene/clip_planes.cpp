/*
 * Chooses the planes that projections may use, keeping the last good pair in the scene itself, and
 * turns a pair into an orthographic matrix.
 */
#include "modules/avt_components/scene/clip_planes.h"

#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// A NaN plane fails these comparisons and so counts as out of order.
bool InOrder(const SceneParams& scene) { return scene.znear > 0.0f && scene.znear < scene.zfar; }

}  // namespace

const ClipPlanes& UsableClipPlanes(SceneParams& scene) {
  if (InOrder(scene)) {
    scene.good_planes = {scene.znear, scene.zfar};
    // Rearms the warning for the next fault.
    scene.planes_refused = false;
  } else if (!scene.planes_refused) {
    scene.planes_refused = true;
    KLOGW(LOG_MODULE_AVT,
          "{}: planes near = {} and far = {} are not 0 < near < far; projections keep the last good pair, near = {} "
          "and far = {}",
          "ClipPlanes", scene.znear, scene.zfar, scene.good_planes.near_plane, scene.good_planes.far_plane);
  }
  return scene.good_planes;
}

glm::mat4 OrthographicProjection(float size, float aspect, const ClipPlanes& planes) {
  const float n = planes.near_plane, f = planes.far_plane;
  glm::mat4 projection(0.0f);
  projection[0][0] = 2.0f / size;
  projection[1][1] = aspect * 2.0f / size;
  // Maps view z = -n to -1 and z = -f to 1, so n and f must differ.
  projection[2][2] = -2.0f / (f - n);
  projection[3][2] = -(n + f) / (f - n);
  projection[3][3] = 1.0f;
  return projection;
}

}  // namespace Controller
