// The one context object holding the library's state between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class GLRenderTarget;

class KeloContext {
 public:
  KeloContext();
  ~KeloContext() = default;
  KeloContext(const KeloContext&) = delete;
  KeloContext& operator=(const KeloContext&) = delete;

  std::mutex& GetGMutex() { return m_gmutex; }

  // Keeps the first GL error since the frame driver last cleared m_gl_error.
  void RecordGLError(uint32_t code) {
    if (m_gl_error == 0) m_gl_error = static_cast<int>(code);
  }

  // Queues a program name for deletion on the GL thread; no GL call, no lock.
  static void NonGLThreadDeleteTexture(uint32_t program);

  // Deletes every queued GL name (unless a safe release runs) and empties the five lists.
  void DeletePendingGLObjects();

  // The named render target, created or brought to this configuration, registered under its
  // framebuffer and colour-texture names.
  std::shared_ptr<GLRenderTarget> CheckAndCreateRTT(const std::string& name, int width, int height, unsigned int flags,
                                                    int samples, bool is_multisampleEXT, int internalFormat);

  void ReleaseGLResources();
  void ReleaseGLResourcesSafe();
  void OnDeviceLost();
  void OnDeviceLostSafe();

  std::mutex m_gmutex;
  std::unordered_map<std::string, uint32_t> m_vbos;
  std::unordered_map<std::string, uint32_t> m_ebos;
  uint32_t m_quad_vao = 0;
  std::unordered_map<uint32_t, GLRenderTarget*> m_rtt_by_fbo;
  std::unordered_map<uint32_t, GLRenderTarget*> m_rtt_by_tex;
  std::unordered_map<std::string, std::shared_ptr<GLRenderTarget>> m_rtts;
  int m_device_age = 0;
  int m_gl_error = 0;
  bool m_rtt_cache_enabled = false;

  static std::vector<uint32_t> g_gl_pending_discard_program;
  static std::vector<uint32_t> g_gl_pending_discard_buffer;
  static std::vector<uint32_t> g_gl_pending_discard_texture_obj;
  static std::vector<uint32_t> g_gl_pending_discard_fbo;
  static std::vector<uint32_t> g_gl_pending_discard_vao;
};

extern KeloContext g_context;
