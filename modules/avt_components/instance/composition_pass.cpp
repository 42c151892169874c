/*
 * Draws one full-target quad with a material into a composition target. The program key comes from
 * the target's cached digest, and the program from the shared tech_map, where it is created on
 * first use and built just before drawing. Around the draw, the framebuffer, viewport and vertex
 * array bindings are saved and put back. The order matters: the fixed state has to be set before
 * the clear, and the program has to be built before the material updates it.
 */
#include "modules/avt_components/instance/composition_pass.h"

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/kelo_context.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "utils/log.h"
#include "utils/sha1.h"

namespace Controller {
namespace {

constexpr auto kClearEverything = static_cast<Kelo::ClearBufferMask>(0x3FF);

// The pass overwrites every texel: no blending, no depth or stencil test, no culling.
void ApplyPassState() {
  GLBackend& backend = GLBackend::getInstance();
  BlendState blend;
  for (RenderTargetBlend& slot : blend.targets) slot.blendEnable = 0;
  DepthStencilState depth;
  depth.depthTestEnable = 0;
  // Writes stay on although the test is off, and the stencil write mask is full, because a GL
  // clear obeys the write masks and would otherwise leave old depth or stencil values.
  depth.depthWriteEnable = 1;
  depth.depthFunc = kLessEqual;
  depth.stencilTestEnable = 0;
  depth.stencilReadMask = 0xFF;
  depth.stencilWriteMask = 0xFF;
  RasterState raster;
  raster.fillMode = 1;
  raster.cullMode = 0;
  PushIfChanged(backend.blendState, blend, &GLBackend::SetBlendStateSlow);
  PushIfChanged(backend.depthStencilState, depth, &GLBackend::SetDepthStencilStateSlow);
  PushIfChanged(backend.rasterState, raster, &GLBackend::SetRasterStateSlow);
}

// The target's cached key while it is given the same pair; the digest is taken only for a new one.
const std::string& TargetProgramKey(PingPongInfo& target, const std::string& vs, const std::string& fs) {
  // Compares both shaders with the stored joined text in place, so a repeated pass neither builds
  // a string nor computes a digest.
  std::string& sources = target.program_sources;
  const bool same = !target.program_key.empty() && sources.size() == vs.size() + fs.size() &&
                    sources.compare(0, vs.size(), vs) == 0 && sources.compare(vs.size(), fs.size(), fs) == 0;
  if (!same) {
    sources.assign(vs).append(fs);
    // The digest covers vertex then fragment text, as in CompositionProgramKey; the two must stay
    // in step, or the same pair would get two cache entries.
    target.program_key = kCompositionProgramPrefix + Algorithm::SHA1Digest(sources);
  }
  return target.program_key;
}

}  // namespace

std::string CompositionProgramKey(const std::string& vertex_source, const std::string& fragment_source) {
  return kCompositionProgramPrefix + Algorithm::SHA1Digest(vertex_source + fragment_source);
}

bool RenderCompositionTexture(const std::string& vertex_source, const std::string& fragment_source,
                              const std::shared_ptr<Material>& material, int width, int height,
                              const std::shared_ptr<PingPongInfo>& target,
                              const std::shared_ptr<ControllerGlobalParams>& global_params) {
  // A null material returns without a log line, unlike the missing target or global data below.
  if (!material) return false;
  // Framebuffer 0 would be the host's own frame.
  if (!target || target->fbo == 0 || !global_params) {
    KLOGE(LOG_MODULE_AVT, "{}: no composition target or global data, nothing is drawn", "RenderCompositionTexture");
    return false;
  }
  // Held for the call: the cache or the target may be released by what the draw triggers.
  const std::shared_ptr<PingPongInfo> keep_target = target;
  const std::shared_ptr<GLTexture> keep_texture = target->texture;

  // Read only after the early returns and before anything is bound. The blend, depth and raster
  // state is not saved, so it stays as this pass sets it.
  GLint saved_fbo = 0, saved_vao = 0, saved_viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved_fbo);
  glGetIntegerv(GL_VIEWPORT, saved_viewport);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved_vao);

  // The key refers to a string inside the target, which keep_target holds alive up to the log line
  // after a failed build.
  const std::string& key = TargetProgramKey(*target, vertex_source, fragment_source);
  // Indexing inserts an empty pointer for a new key, which the next lines fill. The shaders are
  // set just once per entry, since the key already stands for their text.
  std::shared_ptr<GLProgramNew>& cached = global_params->tech_map[key];
  if (!cached) {
    cached = std::make_shared<GLProgramNew>();
    cached->SetVertexShader(vertex_source);
    cached->SetFragmentShader(fragment_source);
    KLOGD(LOG_MODULE_AVT, "create composition technique");
  }
  // A pointer of its own keeps the program alive even if the cache entry goes away during the
  // draw.
  const std::shared_ptr<GLProgramNew> program = cached;

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target->fbo));
  glViewport(0, 0, width, height);
  GLBackend::getInstance().InitState();
  // The fixed state goes first, so a colour mask left by an earlier draw cannot spare channels
  // from the clear.
  ApplyPassState();
  GLBackend::getInstance().ClearTarget(kClearEverything, 1.f, 1.f, 1.f, 1.f, 1.f, 0);

  if (program->program == 0) {
    // Preprocessor defines take effect only at compile time, so they go in ahead of CreateProgram.
    // Once the program exists this step is skipped, and later materials with the same shader pair
    // reuse that build.
    material->updateProgramDefines(*program);
    if (!program->CreateProgram())
      KLOGE(LOG_MODULE_AVT, "{}: the composition program {} did not build, the target stays white",
            "RenderCompositionTexture", key);
  }
  bool drawn = false;
  if (program->program != 0) {
    material->updateProgram(*program);
    program->SetVAO(::g_context.CheckGlobalQuadVAO());
    // Four vertices as a fan make the two triangles that form the quad.
    drawn = program->DrawElements(0, 0, GL_TRIANGLE_FAN, 4, nullptr);
  }

  // Runs after a failed build as well, so the caller's bindings come back whether or not the quad
  // was drawn.
  glBindVertexArray(static_cast<GLuint>(saved_vao));
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved_fbo));
  glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
  return drawn;
}

}  // namespace Controller
