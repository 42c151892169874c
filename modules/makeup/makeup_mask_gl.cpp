/*
 * Helpers that frame one face-mask draw: a scope object saves GL state on entry and restores it on
 * exit, and the free functions in between find the technique, upload the geometry, clear the
 * target and draw. The buffer names returned by the upload go into the draw call. ProgramBuilt
 * belongs after the draw, since it reads the result that building left in the technique.
 */
#include "modules/makeup/makeup_mask_gl.h"

#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/kelo_context.h"
#include "modules/webgl/ngl_namespaces.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace kelo::makeup {

namespace {
constexpr const char kVertexBufferKey[] = "face_mask_vbo_key";
constexpr const char kIndexBufferKey[] = "face_mask_ebo_key";
}  // namespace

// The queries must run before the two glDisable calls, or the scope would record its own changes
// as the caller's state.
MaskDrawScope::MaskDrawScope()
    : blend_(glIsEnabled(GL_BLEND) == GL_TRUE), cull_(glIsEnabled(GL_CULL_FACE) == GL_TRUE),
      current_(GLRenderTarget::CurRtt) {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

MaskDrawScope::~MaskDrawScope() {
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer_));
  GLRenderTarget::CurRtt = current_;
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  if (blend_) glEnable(GL_BLEND);
  if (cull_) glEnable(GL_CULL_FACE);
}

// A non-null second, even to an empty string, makes a two-text lookup; only null gives the
// one-text form.
GLTechnique& MaskTechnique(const char* kind, std::string_view first, const std::string* second) {
  return second ? webgl::CallerTechniqueOfTexts(kind, {first, *second}) : webgl::CallerTechniqueOfTexts(kind, {first});
}

MaskBuffers UploadMaskBuffers(const std::vector<float>& vertices, const std::vector<unsigned short>& indices) {
  MaskBuffers b;
  // Sizes are in bytes: 6 indices upload as 12.
  b.vbo = GLBuffer::UpdateManagedArrayBuffer(kVertexBufferKey, 0, uint32_t(vertices.size() * sizeof(float)),
                                             vertices.data());
  b.ebo = GLBuffer::UpdateManagedIndexBuffer(kIndexBufferKey, 0, uint32_t(indices.size() * sizeof(unsigned short)),
                                             indices.data());
  return b;
}

void ClearMaskTarget(int width, int height, const float rgba[4]) {
  // glClear ignores the viewport; this one serves the draws that follow.
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// indexCount counts indices, not triangles: two triangles pass 6.
void DrawMaskTriangles(GLTechnique& technique, const MaskBuffers& buffers, size_t indexCount) {
  technique.SetIndexBuffer(buffers.ebo, nullptr, GL_UNSIGNED_SHORT);
  technique.Draw(buffers.vbo, GL_TRIANGLES, int32_t(indexCount));
}

bool ProgramBuilt(const GLTechniqueBase& technique, const char* who) {
  if (!technique.createFailed && technique.program != 0) return true;
  // Not built because the item's part stopped: the stop's line says it, and the next call builds it.
  if (!kelo::ScriptBudgetSpent()) KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the mask program did not build; no mask", who);
  return false;
}

}  // namespace kelo::makeup
