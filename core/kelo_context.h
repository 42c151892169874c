// The one context object holding the library's state between calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ecs/entity.h"
#include "core/mat_state.h"
#include "script/duk_value.h"

class CRawItem;
class GLRenderTarget;
class GLTechnique;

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

  // What the script host reads and writes: the heap, the current item with its record and script
  // object, scene entities, the frame's orientation and the projection defaults.
  void switchCurrentItem(CRawItem* item) { m_current_item = item; }
  int GetHandleByEntity(kelo::Entity entity) const;
  int GetAlignedMode() const;
  float GetTrackingFOV();
  float GetFocalLength();
  int GetFaceIdentifier(int i);
  DukValue::jscontext m_jscontext;
  CRawItem* m_current_item = nullptr;
  std::map<const CRawItem*, std::shared_ptr<DukValue>> m_item_scripts;
  std::vector<std::shared_ptr<CRawItem>> m_items;
  std::map<std::string, std::shared_ptr<GLTechnique>> m_techniques;
  std::map<kelo::Entity, int> m_entity_handles;
  int g_image_w = 0;
  int g_image_h = 0;
  int m_ar_rotation = 0;
  int m_ar_flags = 0;
  int m_rotation_mode = 0;
  float m_proj_far = 30000.f;
  float m_proj_near = 10.f;
  float m_proj_gl_far = 300.f;
  float m_proj_gl_near = 0.1f;
  mat_s m_tex_mat;
  mat_s m_buf_mat;

  static std::vector<uint32_t> g_gl_pending_discard_program;
  static std::vector<uint32_t> g_gl_pending_discard_buffer;
  static std::vector<uint32_t> g_gl_pending_discard_texture_obj;
  static std::vector<uint32_t> g_gl_pending_discard_fbo;
  static std::vector<uint32_t> g_gl_pending_discard_vao;
};

extern KeloContext g_context;
