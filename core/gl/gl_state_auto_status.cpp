#include <algorithm>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_state_calls.h"
#include "utils/log.h"
#include "utils/version.h"

namespace {

// The platform whose generic uniform-buffer binding is left alone.
bool SkipsGenericUniformBuffer() { return kelo::Platform::ARCH == "mac"; }

// Uniform buffers exist on this context (GL 3.1 or ES 3.0 entry points loaded).
bool HasUniformBuffers() { return glad_glBindBufferBase != nullptr; }

}  // namespace

GLAutoStatus::GLAutoStatus() {
  KLOGD(LOG_MODULE_PIPE, "{} bengin", "GLAutoStatus");
  if (GLenum err = glGetError(); err != GL_NO_ERROR) KLOGE(LOG_MODULE_PIPE, "GLAutoStatus(),glerror:{}", err);

  blend_ = glIsEnabled(GL_BLEND);
  cullFace_ = glIsEnabled(GL_CULL_FACE);
  depthTest_ = glIsEnabled(GL_DEPTH_TEST);
  frontFace_ = kelo::GLInteger(GL_FRONT_FACE);
  framebuffer_ = kelo::GLInteger(GL_FRAMEBUFFER_BINDING);
  arrayBuffer_ = kelo::GLInteger(GL_ARRAY_BUFFER_BINDING);
  elementArrayBuffer_ = kelo::GLInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING);
  if (!SkipsGenericUniformBuffer() && HasUniformBuffers()) uniformBuffer_ = kelo::GLInteger(GL_UNIFORM_BUFFER_BINDING);
  if (glad_glBindVertexArray) vertexArray_ = kelo::GLInteger(GL_VERTEX_ARRAY_BINDING);
  if (glad_glGetIntegeri_v && HasUniformBuffers()) {
    for (int i = 0; i < kUniformBindings; ++i) glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, i, &uniformBuffers_[i]);
  }
  blendSrcRgb_ = kelo::GLInteger(GL_BLEND_SRC_RGB);
  blendSrcAlpha_ = kelo::GLInteger(GL_BLEND_SRC_ALPHA);
  blendDstRgb_ = kelo::GLInteger(GL_BLEND_DST_RGB);
  blendDstAlpha_ = kelo::GLInteger(GL_BLEND_DST_ALPHA);
  depthFunc_ = kelo::GLInteger(GL_DEPTH_FUNC);

  // A core profile has no default vertex array: with none bound there are no arrays to read.
  attributesReachable_ = !(kelo::IS_CORE_PROFILE && vertexArray_ == 0);
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributeCount_);
  attributeCount_ = std::clamp(attributeCount_, 0, kMaxAttributes);
  if (attributesReachable_) {
    for (int i = 0; i < attributeCount_; ++i) {
      glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attributeEnabled_[i]);
    }
    for (int i = 0; i < attributeCount_; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
  }

  if (GLenum err = glGetError(); err != GL_NO_ERROR) KLOGE(LOG_MODULE_PIPE, "GLAutoStatus(),glerror:{}", err);
  KLOGD(LOG_MODULE_PIPE, "{} end", "GLAutoStatus");
}

GLAutoStatus::~GLAutoStatus() {
  KLOGD(LOG_MODULE_PIPE, "{} bengin", "~GLAutoStatus");
  GLBackend::getInstance().Invalidate();
  kelo::GLSetEnabled(GL_DEPTH_TEST, depthTest_);
  kelo::GLSetEnabled(GL_BLEND, blend_);
  kelo::GLSetEnabled(GL_CULL_FACE, cullFace_);
  glFrontFace(static_cast<GLenum>(frontFace_));
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
  // The host's vertex array goes back first, so its element buffer and its attribute arrays
  // are restored into it rather than into whichever vertex array the library left bound.
  if (glad_glBindVertexArray) glBindVertexArray(static_cast<GLuint>(vertexArray_));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementArrayBuffer_));
  // Binding an indexed point also sets the generic binding, so the generic one goes last.
  if (HasUniformBuffers()) {
    for (int i = 0; i < kUniformBindings; ++i) {
      glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), static_cast<GLuint>(uniformBuffers_[i]));
    }
  }
  if (!SkipsGenericUniformBuffer() && HasUniformBuffers()) {
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(uniformBuffer_));
  }
  glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb_), static_cast<GLenum>(blendDstRgb_),
                      static_cast<GLenum>(blendSrcAlpha_), static_cast<GLenum>(blendDstAlpha_));
  glDepthFunc(static_cast<GLenum>(depthFunc_));
  if (attributesReachable_) {
    for (int i = 0; i < attributeCount_; ++i) {
      if (attributeEnabled_[i]) {
        glEnableVertexAttribArray(static_cast<GLuint>(i));
      } else {
        glDisableVertexAttribArray(static_cast<GLuint>(i));
      }
    }
  }
  if (GLenum err = glGetError(); err != GL_NO_ERROR) KLOGE(LOG_MODULE_PIPE, "~GLAutoStatus(),glerror:{}", err);
  KLOGD(LOG_MODULE_PIPE, "{} end", "~GLAutoStatus");
}
