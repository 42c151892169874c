// Item destruction, device loss and GL release.
#include <utility>

#include "script/script_realm.h"
#include "core/api/api_guard.h"
#include "core/ecs/anim_curves_manager.h"
#include "core/ecs/collision_manager_2d.h"
#include "core/ecs/entity_manager.h"
#include "core/ecs/name_manager.h"
#include "core/ecs/script_manager.h"
#include "core/ecs/sprite_render_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_stand_in_textures.h"
#include "core/gl/gl_technique.h"
#include "core/gl/made_for_items.h"
#include "core/gl/shader_trial.h"
#include "script/item_script.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "script/source_view.h"
#include "core/kelo_context.h"
#include "core/parked_rtts.h"
#include "core/raw_item.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/modules_wrapper.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "modules/webgl/item_gl_release.h"
#include "utils/log.h"

namespace {

// While every item goes at once (DestroyEveryHandle): what a bundle left bound is unbound with it,
// no host fault to warn about. Only used on the GL thread under the global mutex.
bool g_every_item_goes = false;

// Set for the length of a safe variant, cleared on every way out.
class SafeReleaseScope {
 public:
  SafeReleaseScope() { IS_SAFE_RELEASE = true; }
  ~SafeReleaseScope() { IS_SAFE_RELEASE = false; }
  SafeReleaseScope(const SafeReleaseScope&) = delete;
  SafeReleaseScope& operator=(const SafeReleaseScope&) = delete;
};

// GL deletions need loaded entry points; without them (no GL context yet) names are only forgotten.
bool CanDeleteGL() { return !IS_SAFE_RELEASE && glad_glDeleteBuffers != nullptr; }

// Script finalizers run in the collection, under the budget of any other call into a script; the
// collection itself is the library's work. Once an item's realm is freed whole, its pages go back
// to the system.
void CollectGarbage(duk_context* ctx) {
  kelo::ScriptBudgetScope budget(ctx);
  const kelo::RealmBudgetScope library(ctx, 0);
  if (!ctx) return;
  // Twice: what a realm's finalizable objects reach (its prototypes, whatever hangs on them) is
  // kept through the collection that runs their finalizers and freed by the next.
  duk_gc(ctx, 0);
  duk_gc(ctx, 0);
  kelo::ScriptHeapState* state = kelo::HeapStateOf(ctx);
  if (state && state->memory().TakeTrimWanted()) kelo::ReturnFreePages();
}

// What of the item's code waits for a call for it (its finalizers) runs at its destruction, as
// its work: under its budget, with it current and from the library's GL state, which is put back
// after it. Once its realm is gone nothing of its code runs.
void RunWaitingCode(KeloContext& c, CRawItem* item) {
  const kelo::ScriptHeapState* heap = kelo::HeapStateOf(c.m_jscontext.get());
  if (!heap || !heap->holds() || !item->m_realm) return;
  kelo::GuardedScriptCall(LOG_MODULE_PIPE, item, [&] {
    const GLHostCallState host_gl(true);
    struct Restore {
      KeloContext& context;
      CRawItem* item;
      ~Restore() { context.SetCurrentItem(item); }
    } restore{c, c.m_current_item};
    c.SetCurrentItem(item);
    kelo::RunHeldFinalizers(c.m_jscontext.get(), item->m_realm->id());
  });
}

// One step of an item's destruction that may meet a script error or memory refused: it is logged,
// and the destruction goes on.
template <typename Step>
void ReleaseStep(const CRawItem* item, Step&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    kelo::LogScriptError(LOG_MODULE_PIPE, item, e, "release:");
  }
}

}  // namespace

void KeloContext::DestroyItemByHandle(int handle) {
  KLOGD(LOG_MODULE_PIPE, "DestroyItemByHandle({})", handle);
  if (handle <= 0 || static_cast<size_t>(handle) >= m_items.size()) return;
  std::shared_ptr<CRawItem> item = m_items[static_cast<size_t>(handle)];
  if (item) {
    const auto found = m_item_scripts.find(item.get());
    std::shared_ptr<DukValue> script = found == m_item_scripts.end() ? nullptr : found->second;
    if (script) {
      if (kelo::ScriptHasProperty(*script, "Destroy")) {
        kelo::GuardedScriptCall(LOG_MODULE_PIPE, item.get(),
                                [&] { callItemMethod(item.get(), *script, "Destroy", kelo::NewObjectIn(m_jscontext.get(), ItemScriptContext(item.get()))); });
      }
      if (kelo::ScriptHasOwnProperty(*script, "is_controller_resource_bundle")) {
        kelo::GuardedScriptCall(LOG_MODULE_PIPE, item.get(),
                                [&] { Controller::ControllerManager::GetInstance().OnUnbindAll(*script, !g_every_item_goes); });
      }
      found->second.reset();
      if (const auto scene = m_scene_entities.find(handle); scene != m_scene_entities.end()) {
        for (kelo::Entity entity : scene->second) {
          UnloadScene(entity);
          m_entity_handles.erase(entity);
        }
        scene->second.clear();
      }
      if (const auto clips = m_anim_clip_cache.find(handle); clips != m_anim_clip_cache.end()) clips->second.clear();
    }
  }
  if (item) {
    // Each step goes on whatever the one before met (a script error, memory refused): the item
    // always goes, and with it all it holds.
    // Its targets' views of it go with it, and with them all it kept.
    ReleaseStep(item.get(), [&] { kelo::DropViewsOfSource(m_jscontext.get(), handle); });
    RunWaitingCode(*this, item.get());
    ReleaseStep(item.get(), [&] { Controller::ControllerManager::GetInstance().OnItemDestroyed(item.get()); });
    ForgetKeptFilters(item.get());
    // The GL objects its scripts made go with it.
    ReleaseStep(item.get(), [&] { kelo::webgl::ReleaseItemGL(item.get()); });
  }
  // Natives must not reach a destroyed record through the current item.
  if (item && m_current_item == item.get()) SetCurrentItem(nullptr);
  // What the item's script made goes with its realm.
  if (item) item->m_realm.reset();
  m_items[static_cast<size_t>(handle)].reset();
}

namespace {

// A filter record as new, keeping its warp targets.
template <class State>
void Forget(State& state) {
  State fresh;
  fresh.rtts = std::move(state.rtts);
  fresh.rtt_index = state.rtt_index;
  state = std::move(fresh);
}

}  // namespace

void KeloContext::ForgetKeptFilters(const CRawItem* owner) {
  std::erase_if(m_item_filters, [owner](const auto& kept) {
    if (owner && kept->owner != owner) return false;
    // The targets made for the item's own masks go with it.
    for (const std::string& name : kept->bg_seg.rtts) kelo::ForgetRTT(name);
    for (const std::string& name : kept->green_screen.rtts) kelo::ForgetRTT(name);
    kelo::ForgetRTT(kept->green_screen.mask_target);
    return true;
  });
  if (owner) return;
  Forget(m_bg_seg_filter);
  Forget(m_green_screen_filter);
}

void KeloContext::UnloadScene(kelo::Entity entity) {
  m_entity_handles.erase(entity);
  m_sprite_manager->destroy(entity);
  m_name_manager->destroy(entity);
  m_script_manager->destroy(entity);
  m_transform_manager->destroy(entity);
  m_collision_manager->destroy(entity);
  m_anim_curves_manager->destroy(entity);
  m_entity_manager->destroy(1, &entity);
}

void KeloContext::CallDestroyOnAllItems() {
  for (size_t i = 0; i < m_items.size(); ++i) {
    std::shared_ptr<CRawItem> item = m_items[i];
    if (!item) continue;
    std::shared_ptr<DukValue> script = m_item_scripts[item.get()];
    if (script && kelo::ScriptHasProperty(*script, "Destroy")) {
      kelo::GuardedScriptCall(LOG_MODULE_PIPE, item.get(),
                              [&] { callItemMethod(item.get(), *script, "Destroy", kelo::NewObjectIn(m_jscontext.get(), ItemScriptContext(item.get()))); });
    }
  }
}

void KeloContext::DestroyEveryHandle() {
  struct EveryItemGoes {
    EveryItemGoes() { g_every_item_goes = true; }
    ~EveryItemGoes() { g_every_item_goes = false; }
  } every;
  for (size_t handle = 1; handle < m_items.size(); ++handle) DestroyItemByHandle(static_cast<int>(handle));
}

void KeloContext::ClearItemTables() {
  SetCurrentItem(nullptr);
  m_item_scripts.clear();
  for (const std::shared_ptr<CRawItem>& item : m_items)
    if (item) item->m_realm.reset();
  m_items.clear();
  {
    std::lock_guard<std::mutex> lock(m_lite_items_mutex);
    m_lite_items.clear();
  }
  m_anim_clip_cache.clear();
  m_scene_entities.clear();
  m_entity_handles.clear();
}

void KeloContext::DeletePendingGLObjectsOfDestroyAll() {
  auto& buffers = g_gl_pending_discard_buffer;
  auto& programs = g_gl_pending_discard_program;
  auto& textures = g_gl_pending_discard_texture_obj;
  auto& fbos = g_gl_pending_discard_fbo;
  const bool del = CanDeleteGL();
  if (del && !buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
  if (del) {
    for (uint32_t program : programs) glDeleteProgram(program);
    for (uint32_t texture : textures) glDeleteTextures(1, &texture);
    for (uint32_t fbo : fbos) glDeleteFramebuffers(1, &fbo);
  }
  buffers.clear();
  programs.clear();
  textures.clear();
  fbos.clear();
  kelo::LaterNamesDeleted();
  // Vertex arrays wait for the next frame.
}

void KeloContext::DeletePendingGLObjects() {
  if (CanDeleteGL()) {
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
  kelo::LaterNamesDeleted();
}

void KeloContext::DestroyAllItems() {
  KLOGD(LOG_MODULE_PIPE, "KeloContext::DestroyAllItems Begin");
  CallDestroyOnAllItems();
  DestroyEveryHandle();
  ForgetKeptFilters(nullptr);  // also what a scene handed in outside any item
  ClearItemTables();
  m_has_pending_destroy = false;
  m_pending_destroy.clear();
  m_techniques.clear();
  if (!m_rtts.empty()) m_rtts.clear();
  kelo::ReleaseParkedRTTs();
  m_input_reset = true;
  DeletePendingGLObjectsOfDestroyAll();
  CollectGarbage(m_jscontext.get());
  KLOGD(LOG_MODULE_PIPE, "KeloContext::DestroyAllItems End");
}

void KeloContext::QueueDestroyItem(int handle) {
  // The record goes after the next frame; what it handed in for later frames goes now, so that
  // frame composes none of it.
  if (handle > 0 && static_cast<size_t>(handle) < m_items.size() && m_items[static_cast<size_t>(handle)])
    ForgetKeptFilters(m_items[static_cast<size_t>(handle)].get());
  m_pending_destroy.push_back(handle);
  m_has_pending_destroy = true;
}

void KeloContext::DestroyPendingItems() {
  if (m_has_pending_destroy) {
    for (int handle : m_pending_destroy) DestroyItemByHandle(handle);
    CollectGarbage(m_jscontext.get());
  }
  m_pending_destroy.clear();
  m_has_pending_destroy = false;
}

void KeloContext::CollectScriptGarbage() { CollectGarbage(m_jscontext.get()); }

void KeloContext::ReleaseGLResources() {
  KLOGD(LOG_MODULE_PIPE, "KeloContext::ReleaseGLResources Begin");
  Controller::ControllerManager::GetInstance().ReleaseGLResources();
  DestroyPendingItems();
  m_yuv_upload.clear();
  m_yuv_readback.clear();
  m_output_readback.clear();
  m_input_reset = true;
  m_enable_vwarp = 0.0;
  // What items' scripts made goes with the rest, while its names are this device's.
  kelo::webgl::ReleaseEveryItemGL();
  kelo::ReleaseStandInTextures(CanDeleteGL());
  ++m_device_age;
  if (CanDeleteGL()) {
    KLOGD(LOG_MODULE_PIPE, "delete ebo buffers");
    for (auto& [name, buffer] : m_ebos) glDeleteBuffers(1, &buffer);
    KLOGD(LOG_MODULE_PIPE, "delete vbo buffers");
    for (auto& [name, buffer] : m_vbos) glDeleteBuffers(1, &buffer);
    if (m_rgba_input_tex != 0) glDeleteTextures(1, &m_rgba_input_tex);
    if (m_copy_read_fbo != 0) glDeleteFramebuffers(1, &m_copy_read_fbo);
    if (m_bgra_pbos[0] != 0) glDeleteBuffers(2, m_bgra_pbos.data());
    if (m_quad_vao != 0 && glad_glDeleteVertexArrays) glDeleteVertexArrays(1, &m_quad_vao);
  }
  m_quad_vao = 0;
  m_rgba_input_tex = 0;
  m_copy_read_fbo = 0;
  m_bgra_pbos = {};
  m_bgra_pbo_size = 0;
  m_pbo_filled = false;
  m_vbos.clear();
  m_ebos.clear();
  m_rtts.clear();
  kelo::ReleaseParkedRTTs();
  m_rtt_by_fbo.clear();
  m_rtt_by_tex.clear();
  m_techniques.clear();
  VkAIWrapper::Instance().OnDeviceLost();
  ModulesOnDeviceLost();
  GLTechniqueBase::ClearGLResource();
  GLBuffer::DestorySmallVBO();
  GLBuffer::DestoryAllManagedBuffers();
  CollectGarbage(m_jscontext.get());
  DeletePendingGLObjects();
  KLOGD(LOG_MODULE_PIPE, "KeloContext::ReleaseGLResources End");
}

void KeloContext::ReleaseGLResourcesSafe() {
  SafeReleaseScope safe;
  ReleaseGLResources();
}

void KeloContext::OnDeviceLost() {
  KLOGD(LOG_MODULE_PIPE, "KeloContext::OnDeviceLost Begin");
  CallDestroyOnAllItems();
  DestroyEveryHandle();
  ForgetKeptFilters(nullptr);  // also what a scene handed in outside any item
  m_tex_mat.Reset();
  m_buf_mat.Reset();
  m_out_mat.Reset();
  ReleaseGLResources();
  ClearItemTables();
  // The host's next context may be of another kind (a core profile after a compatibility one):
  // the trial made for this one ends with it.
  kelo::ForgetGLContext();
  kelo::EndShaderTrial();
  KLOGD(LOG_MODULE_PIPE, "KeloContext::OnDeviceLost End");
}

void KeloContext::OnDeviceLostSafe() {
  KLOGD(LOG_MODULE_PIPE, "KeloContext::OnDeviceLostSafe Begin");
  {
    SafeReleaseScope safe;
    OnDeviceLost();
  }
  KLOGD(LOG_MODULE_PIPE, "KeloContext::OnDeviceLostSafe End");
}
