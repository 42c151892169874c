// The near and far planes a scene's projections are built from, and the orthographic projection
// they bound. Hosts and scripts store either plane at any time, so the two may pass each other;
// a projection takes them only while 0 < near < far, and meanwhile the last pair that was.
#pragma once

#include <glm/mat4x4.hpp>

namespace Controller {

class SceneParams;

struct ClipPlanes {
  float near_plane = 15.0f;
  float far_plane = 6000.0f;
};

// The scene's planes when they are in order (they become its last good pair); otherwise its last
// good pair, with one warning when the fault begins. Every projection built from the planes
// takes them from here.
const ClipPlanes& UsableClipPlanes(SceneParams& scene);

// The orthographic projection `size` scene units across, for a frame of width / height `aspect`.
glm::mat4 OrthographicProjection(float size, float aspect, const ClipPlanes& planes);

}  // namespace Controller
