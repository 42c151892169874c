// The cartoon bloom: the frame reduced to 256 x 256, thresholded, blurred at 256, 128, 64 and
// 32 pixels square, merged, and composited back over the avatar's pixels (stencil 16).
#pragma once

class GLRenderTarget;

namespace Controller {

class ControllerGlobalParams;
class SceneParams;

// Runs the effect over the frame drawn into output (the current render target) when the scene's
// switch is on. The scene keeps its sixteen targets between frames and remakes them when the
// output's size changes. Leaves blending and the stencil test off.
void RunCartoonBloom(SceneParams& scene, ControllerGlobalParams& globals, GLRenderTarget& output);

}  // namespace Controller
