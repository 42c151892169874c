#include "core/kelo_context.h"

#include "core/gl_api.h"
#include "core/gl_buffer.h"
#include "core/gl_capabilities.h"
#include "core/gl_technique.h"
#include "utils/log.h"

// The context comes first, then the lists it deletes from: they die before it at exit.
KeloContext g_context;
std::vector<uint32_t> KeloContext::g_gl_pending_discard_program;
std::vector<uint32_t> KeloContext::g_gl_pending_discard_buffer;
std::vector<uint32_t> KeloContext::g_gl_pending_discard_texture_obj;
std::vector<uint32_t> KeloContext::g_gl_pending_discard_fbo;
std::vector<uint32_t> KeloContext::g_gl_pending_discard_vao;

KeloContext::KeloContext() { kelo::Log::Instance(); }

void KeloContext::NonGLThreadDeleteTexture(uint32_t program) { g_gl_pending_discard_program.push_back(program); }

void KeloContext::DeletePendingGLObjects() {
  if (!IS_SAFE_RELEASE && glad_glGetError) {
    auto& buffers = g_gl_pending_discard_buffer;
    if (!buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (uint32_t program : g_gl_pending_discard_program) glDeleteProgram(program);
    auto& textures = g_gl_pending_discard_texture_obj;
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    auto& fbos = g_gl_pending_discard_fbo;
    if (!fbos.empty()) glDeleteFramebuffers(static_cast<GLsizei>(fbos.size()), fbos.data());
    auto& vaos = g_gl_pending_discard_vao;
    if (!vaos.empty() && glad_glDeleteVertexArrays)
      glDeleteVertexArrays(static_cast<GLsizei>(vaos.size()), vaos.data());
  }
  g_gl_pending_discard_buffer.clear();
  g_gl_pending_discard_program.clear();
  g_gl_pending_discard_texture_obj.clear();
  g_gl_pending_discard_fbo.clear();
  g_gl_pending_discard_vao.clear();
}

void KeloContext::ReleaseGLResources() {
  KLOGD(LOG_MODULE_PIPE, "KeloContext::ReleaseGLResources Begin");
  ++m_device_age;
  if (!IS_SAFE_RELEASE) {
    KLOGD(LOG_MODULE_PIPE, "delete ebo buffers");
    for (auto& [name, buffer] : m_ebos) glDeleteBuffers(1, &buffer);
    KLOGD(LOG_MODULE_PIPE, "delete vbo buffers");
    for (auto& [name, buffer] : m_vbos) glDeleteBuffers(1, &buffer);
    if (m_quad_vao != 0 && glad_glDeleteVertexArrays) glDeleteVertexArrays(1, &m_quad_vao);
  }
  m_quad_vao = 0;
  m_vbos.clear();
  m_ebos.clear();
  m_rtts.clear();
  m_rtt_by_fbo.clear();
  m_rtt_by_tex.clear();
  GLTechniqueBase::ClearGLResource();
  GLBuffer::DestorySmallVBO();
  GLBuffer::DestoryAllManagedBuffers();
  DeletePendingGLObjects();
  KLOGD(LOG_MODULE_PIPE, "KeloContext::ReleaseGLResources End");
}

void KeloContext::ReleaseGLResourcesSafe() {
  IS_SAFE_RELEASE = true;
  ReleaseGLResources();
  IS_SAFE_RELEASE = false;
}

void KeloContext::OnDeviceLost() {
  KLOGD(LOG_MODULE_PIPE, "KeloContext::OnDeviceLost Begin");
  ReleaseGLResources();
  KLOGD(LOG_MODULE_PIPE, "KeloContext::OnDeviceLost End");
}

void KeloContext::OnDeviceLostSafe() {
  KLOGD(LOG_MODULE_PIPE, "KeloContext::OnDeviceLostSafe Begin");
  IS_SAFE_RELEASE = true;
  OnDeviceLost();
  IS_SAFE_RELEASE = false;
  KLOGD(LOG_MODULE_PIPE, "KeloContext::OnDeviceLostSafe End");
}
