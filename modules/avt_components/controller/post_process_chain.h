// The end of the avatar frame: the screen post-processing chain that turns the HDR image into
// the displayed one (tone map over the avatar, linear copies over reflection and background,
// then depth of field), or the cartoon bloom on a frame drawn straight into its target.
#pragma once

#include <cstdint>

class GLRenderTarget;

namespace Controller {

class SceneParams;

// The depth-stencil texture the scene is drawn over while its depth of field is on, so that pass
// can read the depth; made at the HDR target's size and kept by the scene. 0 when depth of field
// is off or the HDR target is multisampled (a sampler cannot read that depth): the frame then
// keeps its own depth-stencil buffer, which the chain resolves into that texture.
uint32_t FrameDepthStencilTexture(SceneParams& scene, const GLRenderTarget& hdr);

}  // namespace Controller
