// One pass of an instance's head-texture composition: a full-target quad drawn with a material
// into one composition target. Its program lives in the controller's program cache under
// "m_tech_rgba_" + SHA-1 of the shader pair, so every target and every pass with the same pair
// shares one program. GL thread only, under the context's mutex.
#pragma once

#include <memory>
#include <string>

class Material;

namespace Controller {

class ControllerGlobalParams;
class PingPongInfo;

inline constexpr char kCompositionProgramPrefix[] = "m_tech_rgba_";
// The head-texture composition's log lines start with this.
#define COMPOSITE_LOG "KELO --- CONTROLLER --- CompositeTextures: "

// The cache key of a composition shader pair.
std::string CompositionProgramKey(const std::string& vertex_source, const std::string& fragment_source);

// Clears the target to opaque white and draws the quad over it with blending, depth, stencil and
// culling off; the caller's framebuffer binding, viewport and vertex array are put back. The
// target's own texture is never bound, so a pass cannot read what it writes. True when the quad
// was drawn; false, with nothing touched, for no material, target, framebuffer or global data,
// and false after the clear when the program did not build (logged at error; the build is tried
// again on the next call).
bool RenderCompositionTexture(const std::string& vertex_source, const std::string& fragment_source,
                              const std::shared_ptr<Material>& material, int width, int height,
                              const std::shared_ptr<PingPongInfo>& target,
                              const std::shared_ptr<ControllerGlobalParams>& global_params);

}  // namespace Controller
