// The render calls of the item path and of the full path: checks, the global mutex and the
// frame's saved GL state around the set-up and render halves of the frame.
#include <exception>
#include <mutex>

#include "core/frame/ai_library_calls.h"
#include "core/api/frame_formats.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_texture_size.h"
#include "core/frame/frame_flags.h"
#include "core/frame/frame_stages.h"
#include "core/frame/item_frame.h"
#include "core/kelo_context.h"
#include "core/native_callbacks.h"
#include "core/api/kelo_cxx_api.h"
#include "core/api/kelo_render_api.h"
#include "core/api/kelo_setup.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "utils/log.h"

namespace kelo {
namespace {

constexpr const char kName[] = "vkRenderItemsEx2";
constexpr const char kFullName[] = "vkRenderItemsEx2_Impl";

// The host's program and the texture bound on its active unit, which the passes change and the
// saved GL status does not cover.
class HostBindings {
 public:
  HostBindings() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit_);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
  }
  ~HostBindings() {
    glUseProgram(GLuint(program_));
    glActiveTexture(GLenum(unit_));
    glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
  }
  HostBindings(const HostBindings&) = delete;
  HostBindings& operator=(const HostBindings&) = delete;

 private:
  GLint program_ = 0, unit_ = GL_TEXTURE0, texture_ = 0;
};

// Frame state that lives exactly as long as the frame: the host's GL state (saved here, before
// BeginFrame, and given back as the frame ends), the frame's script values and, on the full path,
// the listed items' entities are given back on every way out.
int RunFrame(const ItemFrameCall& call, bool full_path) {
  // A frame no texture can hold is refused before any GL call; the next frame is unaffected.
  if (call.width > 0 && call.height > 0 && !TextureSizeFits(kName, call.width, call.height)) return 0;
  KeloContext& c = g_context;
  ItemFrame& f = CurrentItemFrame();
  f.call = call;
  HostBindings host_bindings;
  GLAutoStatus saved_gl;
  GLHostState host_state;
  struct FrameScope {
    ItemFrame& frame;
    ~FrameScope() {
      if (frame.full.on) EndFullFrame(frame, g_context);
      frame.Release();
      g_context.m_in_frame = false;
      g_projection_flip_y = false;
    }
  } scope{f};
  c.m_in_frame = true;
  // The full path's frame is an avatar frame: billboards and script projections flip y.
  g_projection_flip_y = full_path;

  int result = 0;
  {
    StackTimeProfile all("timer_all_render");
    {
      StackTimeProfile before("before_renderface");
      full_path ? RunFullFrameSetup(f, c) : RunItemFrameSetup(f, c);
    }
    result = full_path ? RunFullFrameRender(f, c) : RunItemFrameRender(f, c);
  }
  ItemFrameTimerReport(call.frame_id);
  KLOGD(LOG_MODULE_KELO, "{} end", full_path ? kFullName : kName);
  return result;
}

// What both render calls check before the frame, then the frame under the global mutex. 0 when
// the call cannot render.
int RenderFrame(const char* name, ItemFrameCall call, bool full_path) {
  RootTimeProfile root(name);
  KLOGD(LOG_MODULE_PIPE, "{} {}", name, full_path ? "begin" : "called");
  if (call.item_count < 0) call.item_count = 0;
  // Without a current context every GL call below would fail or crash, whatever the log level.
  void* gl_context = KeloContext::CurrentGLContext();
  if (!gl_context) {
    KLOGE(LOG_MODULE_PIPE, "gl context:{:p}", gl_context);
    return 0;
  }
  KLOGD(LOG_MODULE_PIPE, "gl context:{:p}", gl_context);
  InitOpenGL();
  // Without set-up there is no script heap for the items and globals.
  if (g_kelo_inited.load() == 0) {
    KLOGW(LOG_MODULE_PIPE, "VERARUD is not init yet. Please call vkSetUp first");
    return 0;
  }
  if (!IsGLSupported()) {
    KLOGE(LOG_MODULE_PIPE, "opengl is not supported, diable render");
    return 0;
  }
  try {
    // Declared before the lock, so it runs once the mutex is free: queued host callbacks may call
    // any vk function.
    struct DeliverCallbacks {
      ~DeliverCallbacks() { NativeCallbacks::Instance().DeliverQueued(); }
    } deliver;
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    if (full_path)
      KLOGD(LOG_MODULE_AVT, "{}: CurrentContext = {}, frame_id = {}", name, gl_context, call.frame_id);
    return RunFrame(call, full_path);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO, "{}: {}", name, e.what());
  } catch (...) {
    KLOGE(LOG_MODULE_KELO, "{}: unknown exception", name);
  }
  return 0;
}

}  // namespace
}  // namespace kelo

KELO_API int vkRenderItemsEx2_Impl(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                                   int frame_id, int* items, int item_count, int flags, const uint32_t* masks) {
  return kelo::RenderFrame(
      kelo::kFullName,
      {out_format, out_ptr, in_format, in_ptr, width, height, frame_id, items, item_count, flags, masks}, true);
}

extern "C" {

KELO_API int vkRenderItemsEx2(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                              int frame_id, int* items, int item_count, int flags, const uint32_t* masks) {
  return kelo::RenderFrame(
      kelo::kName, {out_format, out_ptr, in_format, in_ptr, width, height, frame_id, items, item_count, flags, masks},
      false);
}

KELO_API int vkRender(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height, int frame_id,
                      int* items, int item_count, int flags, const uint32_t* masks) {
  return vkRenderItemsEx2_Impl(out_format, out_ptr, in_format, in_ptr, width, height, frame_id, items, item_count,
                               flags, masks);
}

KELO_API int vkRenderItemsEx(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                             int frame_id, int* items, int item_count) {
  return vkRenderItemsEx2(out_format, out_ptr, in_format, in_ptr, width, height, frame_id, items, item_count,
                          kelo::kFrameDefaultFlags, nullptr);
}

KELO_API int vkRenderItemsMasked(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                                 int frame_id, int* items, int item_count, const uint32_t* masks) {
  return vkRenderItemsEx2(out_format, out_ptr, in_format, in_ptr, width, height, frame_id, items, item_count,
                          kelo::kFrameDefaultFlags, masks);
}

KELO_API int vkBeautifyImage(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                             int frame_id, int* items, int item_count) {
  return vkRenderItemsEx2(out_format, out_ptr, in_format, in_ptr, width, height, frame_id, items, item_count,
                          kelo::kFrameBeautify, nullptr);
}

KELO_API int vkRenderItems(int texture, void* image, int width, int height, int frame_id, int* items,
                           int item_count) {
  KLOGD(LOG_MODULE_PIPE, "vkRenderItems");
  if (texture != 0) {
    int result = 0;
    vkRenderItemsEx2(FRAME_FORMAT_TEXTURE, &result, FRAME_FORMAT_TEXTURE, &texture, width, height, frame_id, items,
                     item_count, kelo::kFrameDefaultFlags, nullptr);
    return result;
  }
  vkRenderItemsEx2(FRAME_FORMAT_BGRA_BUFFER, image, FRAME_FORMAT_BGRA_BUFFER, image, width, height, frame_id, items,
                   item_count, kelo::kFrameDefaultFlags, nullptr);
  return 0;
}

}  // extern "C"
