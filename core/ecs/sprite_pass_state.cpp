/*
 * Saves GL state in the constructor and writes it back in the destructor, so an object's scope
 * spans the pass. In between, the attribute arrays it found are off, and the pass must enable
 * those it needs.
 */
#include "core/ecs/sprite_pass_state.h"

#include <algorithm>

#include "core/gl_api.h"
#include "core/gl_capabilities.h"
#include "utils/log.h"

namespace kelo {

namespace {
int32_t Integer(GLenum name) {
  GLint v = 0;
  glGetIntegerv(name, &v);
  return v;
}
void Enable(GLenum cap, bool on) {
  if (on) glEnable(cap);
  else glDisable(cap);
}
}  // namespace

SpritePassState::SpritePassState() {
  // glGetError also clears the flag, so an error left by earlier code is logged here and not
  // blamed on the queries below.
  if (const GLenum e = glGetError()) KLOGE(LOG_MODULE_ECS, "sprite pass: pending glerror:{}", e);
  blend_ = glIsEnabled(GL_BLEND);
  cullFace_ = glIsEnabled(GL_CULL_FACE);
  depthTest_ = glIsEnabled(GL_DEPTH_TEST);
  frontFace_ = Integer(GL_FRONT_FACE);
  framebuffer_ = Integer(GL_DRAW_FRAMEBUFFER_BINDING);
  arrayBuffer_ = Integer(GL_ARRAY_BUFFER_BINDING);
  elementBuffer_ = Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING);
  // Where the entry point is missing the query is skipped, the field keeps 0 and the destructor
  // leaves the binding alone.
  if (glad_glBindBufferBase) uniformBuffer_ = Integer(GL_UNIFORM_BUFFER_BINDING);
  if (glad_glBindVertexArray) vertexArray_ = Integer(GL_VERTEX_ARRAY_BINDING);
  blendSrcRgb_ = Integer(GL_BLEND_SRC_RGB);
  blendSrcAlpha_ = Integer(GL_BLEND_SRC_ALPHA);
  blendDstRgb_ = Integer(GL_BLEND_DST_RGB);
  blendDstAlpha_ = Integer(GL_BLEND_DST_ALPHA);
  depthFunc_ = Integer(GL_DEPTH_FUNC);
  // A core profile has no attribute arrays outside a vertex array object.
  if (!IS_CORE_PROFILE || vertexArray_ != 0) attribCount_ = std::min(Integer(GL_MAX_VERTEX_ATTRIBS), 32);
  for (int32_t i = 0; i < attribCount_; ++i) {
    GLint on = 0;
    glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    // Bit i stands for array i, hence the cap of 32: arrays 0 and 2 enabled give 5.
    if (on) attribEnabled_ |= 1u << i;
    // An array left on would be read by the pass's draws through a pointer the pass never set.
    glDisableVertexAttribArray(static_cast<GLuint>(i));
  }
  if (const GLenum e = glGetError()) KLOGE(LOG_MODULE_ECS, "sprite pass: glerror:{}", e);
}

SpritePassState::~SpritePassState() {
  Enable(GL_DEPTH_TEST, depthTest_);
  Enable(GL_BLEND, blend_);
  Enable(GL_CULL_FACE, cullFace_);
  glFrontFace(static_cast<GLenum>(frontFace_));
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
  // The vertex array first: the element binding belongs to it.
  if (glad_glBindVertexArray) glBindVertexArray(static_cast<GLuint>(vertexArray_));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer_));
  if (glad_glBindBufferBase) glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(uniformBuffer_));
  // The call takes both RGB factors first, then both alpha factors.
  glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb_), static_cast<GLenum>(blendDstRgb_),
                      static_cast<GLenum>(blendSrcAlpha_), static_cast<GLenum>(blendDstAlpha_));
  glDepthFunc(static_cast<GLenum>(depthFunc_));
  for (int32_t i = 0; i < attribCount_; ++i) {
    // The enables belong to the bound vertex array, so this runs after that has been bound again.
    if (attribEnabled_ & (1u << i)) glEnableVertexAttribArray(static_cast<GLuint>(i));
    else glDisableVertexAttribArray(static_cast<GLuint>(i));
  }
  if (const GLenum e = glGetError()) KLOGE(LOG_MODULE_ECS, "sprite pass: glerror:{}", e);
}

}  // namespace kelo
