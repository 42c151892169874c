// The render calls of the item path, the full path and the bundle path (also under split view):
// checks, the global mutex and the frame's saved GL state around the frame.
#include <array>
#include <exception>
#include <mutex>
#include <optional>

#include "core/frame/ai_library_calls.h"
#include "core/api/frame_formats.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_texture_size.h"
#include "core/frame/frame_flags.h"
#include "core/frame/frame_io_checks.h"
#include "core/frame/frame_output.h"
#include "core/frame/frame_stages.h"
#include "core/frame/frame_transform.h"
#include "core/frame/item_frame.h"
#include "core/frame/output_crop.h"
#include "core/frame/split_view.h"
#include "core/kelo_context.h"
#include "core/native_callbacks.h"
#include "core/api/kelo_cxx_api.h"
#include "core/api/kelo_render_api.h"
#include "core/api/kelo_setup.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace kelo {
namespace {

// The drivers' names, for their profiling sections and debug lines; refusals and errors name the
// exported call the host made (ItemFrameCall::name).
constexpr const char kName[] = "vkRenderItemsEx2";
constexpr const char kFullName[] = "vkRenderItemsEx2_Impl";
constexpr const char kBundleName[] = "vkRenderBundles_Impl";
constexpr const char kSplitName[] = "vkRenderBundlesSplitView";
// The split view's second image, in its refusal lines.
constexpr const char kSplitImage[] = "vkRenderBundlesSplitView: second image";

// The longest frame side taken, whatever more the context could hold.
constexpr int kMaxFrameSide = 16384;

enum class FramePath { kItem, kFull, kBundles, kSplitView };

// Every side from 1 to kMaxFrameSide and within what the context's targets hold; otherwise one
// log line naming `who` and `what` was refused.
bool FrameSizeFits(const char* who, int width, int height, const char* what = "size") {
  return RenderTargetSizeFits(who, what, width, height, kMaxFrameSide);
}

// The host's frame size, then the working size it would render at where that is another (the
// output resolution); one log line for the first refused. Under the global mutex.
bool FrameSizesFit(const ItemFrameCall& call) {
  if (!FrameSizeFits(call.name, call.width, call.height)) return false;
  const std::array<int, 2> working = WorkingSizeFor(call.width, call.height);
  const bool frame_size = working == std::array<int, 2>{call.width, call.height} ||
                          working == std::array<int, 2>{call.height, call.width};
  return frame_size || FrameSizeFits(call.name, working[0], working[1], "output resolution");
}

// The input the library reads and the output it writes, as output conversion will be handed it
// (the bundle path's at the working size, the others' at the frame's turned by the buffer matrix);
// one log line for the first refused. Split view checks its output against its record.
bool FrameRecordsFit(const ItemFrameCall& call, FramePath path) {
  if (!InputReadable(call.name, call.in_format, call.in_ptr, call.width, call.height)) return false;
  if (path == FramePath::kSplitView) return true;
  const std::array<int, 2> size = path == FramePath::kBundles ? WorkingSizeFor(call.width, call.height)
                                                              : TurnedFrameSize(call.width, call.height);
  return OutputWritable(call.name, call.out_format, call.out_ptr, size[0], size[1]);
}

// The host's GL state, saved when made and given back when it ends.
struct SavedHostGL {
  GLAutoStatus status;
  GLHostState state;
};

// Frame state that lives exactly as long as the frame: the host's GL state (saved here, before
// BeginFrame, and given back as the frame ends), the frame's script values and, on the full path,
// the listed items' entities are given back on every way out. Nothing when the frame was refused
// before it drew (its input image); the host's output is then untouched.
std::optional<int> RunFrame(const ItemFrameCall& call, FramePath path) {
  KeloContext& c = g_context;
  ItemFrame& f = CurrentItemFrame();
  f.call = call;
  SavedHostGL saved_gl;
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
  // The avatar paths' frames: billboards and script projections flip y.
  g_projection_flip_y = path != FramePath::kItem;
  if (path == FramePath::kBundles) return RunBundleFrame(f, c);

  const bool full_path = path == FramePath::kFull;
  int result = 0;
  {
    StackTimeProfile all("timer_all_render");
    {
      StackTimeProfile before("before_renderface");
      if (!(full_path ? RunFullFrameSetup(f, c) : RunItemFrameSetup(f, c))) {
        RestoreHostTarget();
        return std::nullopt;
      }
    }
    result = full_path ? RunFullFrameRender(f, c) : RunItemFrameRender(f, c);
  }
  ItemFrameTimerReport(call.frame_id);
  KLOGD(LOG_MODULE_KELO, "{} end", full_path ? kFullName : kName);
  return result;
}

// Split view under the caller's lock: the bundle frame into the avatar target, then the
// composition; the host's framebuffer, viewport and GL state come back on every way out.
int RunSplitView(const ItemFrameCall& call, const VKSplitViewInfo* info) {
  SplitViewLayout layout;
  if (!info) {
    KLOGE(LOG_MODULE_PIPE, "{}: null split-view record", call.name);
    return 0;
  }
  if (!MakeSplitViewLayout(*info, layout) || !FrameSizeFits(call.name, info->outWidth, info->outHeight)) return 0;
  // The second image and the output before the avatar frame: a refused frame advances nothing.
  if (!InputReadable(kSplitImage, info->imageFormat, info->image, call.width, call.height) ||
      !OutputWritable(call.name, call.out_format, call.out_ptr, info->outWidth, info->outHeight))
    return 0;
  UpdateWorkingSize(call.width, call.height);
  SavedHostGL saved_gl;
  SplitViewFrame split;
  if (!split.BindAvatarTarget()) return 0;
  // Drawn in place into the avatar target, which the bundle frame finds bound.
  HostFramebufferOutput in_place{};
  in_place.mode = HOST_OUTPUT_DIRECT;
  ItemFrameCall avatar = call;
  avatar.out_format = FRAME_FORMAT_HOST_FRAMEBUFFER;
  avatar.out_ptr = &in_place;
  if (!RunFrame(avatar, FramePath::kBundles)) return 0;
  return split.Compose(layout, call.out_format, call.out_ptr, call.width, call.height);
}

// What every render call checks before the frame, then the frame (or split view over its record)
// under the global mutex. 0 when the call cannot render. `driver` names the profiling section and
// the debug lines; every refusal and error line names call.name, the call the host made.
int RenderFrame(const char* driver, ItemFrameCall call, FramePath path, const VKSplitViewInfo* split = nullptr) {
  RootTimeProfile root(driver);
  const bool full_path = path == FramePath::kFull;
  KLOGD(LOG_MODULE_PIPE, "{} {}", driver, full_path ? "begin" : "called");
  if (call.item_count < 0) call.item_count = 0;
  const HostCallName host_call(call.name);
  if (host_call.refused()) return 0;
  // Whatever scripts the frame runs share one budget.
  const ExportBudgetScope budget;
  // Without a current context every GL call below would fail or crash, whatever the log level.
  void* gl_context = KeloContext::CurrentGLContext();
  if (!gl_context) {
    KLOGE(LOG_MODULE_PIPE, "{}: gl context:{:p}", call.name, gl_context);
    return 0;
  }
  KLOGD(LOG_MODULE_PIPE, "gl context:{:p}", gl_context);
  InitOpenGL();
  // Without set-up there is no script heap for the items and globals.
  if (g_kelo_inited.load() == 0) {
    KLOGW(LOG_MODULE_PIPE, "{}: VERARUD is not init yet. Please call vkSetUp first", call.name);
    return 0;
  }
  if (!IsGLSupported()) {
    KLOGE(LOG_MODULE_PIPE, "{}: opengl is not supported, diable render", call.name);
    return 0;
  }
  try {
    // Declared before the lock, so it runs once the mutex is free: queued host callbacks may call
    // any vk function.
    struct DeliverCallbacks {
      ~DeliverCallbacks() { NativeCallbacks::Instance().DeliverQueued(); }
    } deliver;
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    // What there is of the host's state to save depends on the profile: known before the first frame.
    initialGLExtentions();
    const HostPackBinding host_pack;
    // The input states this frame's input leaves, before its working size and output are sized
    // from them; a refused frame puts them back.
    FrameInputMatrices matrices(call.in_format);
    // Before the frame sets anything up: a refused size, input or output leaves every earlier
    // frame's state and output alone, and none of it is handed back for this one.
    if (!FrameSizesFit(call) || !FrameRecordsFit(call, path)) return 0;
    matrices.Keep();
    if (path != FramePath::kItem)
      KLOGD(LOG_MODULE_AVT, "{}: CurrentContext = {}, frame_id = {}", driver, gl_context, call.frame_id);
    if (path == FramePath::kSplitView) return RunSplitView(call, split);
    return RunFrame(call, path).value_or(0);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO, "{}: {}", call.name, e.what());
  } catch (...) {
    KLOGE(LOG_MODULE_KELO, "{}: unknown exception", call.name);
  }
  return 0;
}

// The arguments every render call takes, as one record for the call the host made.
ItemFrameCall Call(const char* name, int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                   int frame_id, const int* items, int item_count, int flags, const uint32_t* masks) {
  return {out_format, out_ptr, in_format, in_ptr, width, height, frame_id, items, item_count, flags, masks, name};
}

}  // namespace
}  // namespace kelo

KELO_API int vkRenderItemsEx2_Impl(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                                   int frame_id, int* items, int item_count, int flags, const uint32_t* masks) {
  return kelo::RenderFrame(kelo::kFullName,
                           kelo::Call(kelo::kFullName, out_format, out_ptr, in_format, in_ptr, width, height, frame_id,
                                      items, item_count, flags, masks),
                           kelo::FramePath::kFull);
}

KELO_API int vkRenderBundles_Impl(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                                  int frame_id, int* items, int item_count, int flags, const uint32_t* masks) {
  return kelo::RenderFrame(kelo::kBundleName,
                           kelo::Call(kelo::kBundleName, out_format, out_ptr, in_format, in_ptr, width, height,
                                      frame_id, items, item_count, flags, masks),
                           kelo::FramePath::kBundles);
}

extern "C" {

KELO_API int vkRenderItemsEx2(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                              int frame_id, int* items, int item_count, int flags, const uint32_t* masks) {
  return kelo::RenderFrame(kelo::kName,
                           kelo::Call("vkRenderItemsEx2", out_format, out_ptr, in_format, in_ptr, width, height,
                                      frame_id, items, item_count, flags, masks),
                           kelo::FramePath::kItem);
}

KELO_API int vkRenderBundles(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                             int frame_id, int* items, int item_count) {
  return kelo::RenderFrame(kelo::kBundleName,
                           kelo::Call("vkRenderBundles", out_format, out_ptr, in_format, in_ptr, width, height,
                                      frame_id, items, item_count, kelo::kFrameDefaultFlags, nullptr),
                           kelo::FramePath::kBundles);
}

KELO_API int vkRenderBundlesEx(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                               int frame_id, int* items, int item_count, int flags, const uint32_t* masks) {
  return kelo::RenderFrame(kelo::kBundleName,
                           kelo::Call("vkRenderBundlesEx", out_format, out_ptr, in_format, in_ptr, width, height,
                                      frame_id, items, item_count, flags, masks),
                           kelo::FramePath::kBundles);
}

KELO_API int vkRenderBundlesSplitView(int out_format, void* out_ptr, int in_format, void* in_ptr, int width,
                                      int height, int frame_id, int* items, int item_count, int flags,
                                      const uint32_t* masks, VKSplitViewInfo* info) {
  return kelo::RenderFrame(kelo::kSplitName,
                           kelo::Call(kelo::kSplitName, out_format, out_ptr, in_format, in_ptr, width, height,
                                      frame_id, items, item_count, flags, masks),
                           kelo::FramePath::kSplitView, info);
}

KELO_API int vkRender(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height, int frame_id,
                      int* items, int item_count, int flags, const uint32_t* masks) {
  return kelo::RenderFrame(kelo::kFullName,
                           kelo::Call("vkRender", out_format, out_ptr, in_format, in_ptr, width, height, frame_id,
                                      items, item_count, flags, masks),
                           kelo::FramePath::kFull);
}

KELO_API int vkRenderItemsEx(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                             int frame_id, int* items, int item_count) {
  return kelo::RenderFrame(kelo::kName,
                           kelo::Call("vkRenderItemsEx", out_format, out_ptr, in_format, in_ptr, width, height,
                                      frame_id, items, item_count, kelo::kFrameDefaultFlags, nullptr),
                           kelo::FramePath::kItem);
}

KELO_API int vkRenderItemsMasked(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                                 int frame_id, int* items, int item_count, const uint32_t* masks) {
  return kelo::RenderFrame(kelo::kName,
                           kelo::Call("vkRenderItemsMasked", out_format, out_ptr, in_format, in_ptr, width, height,
                                      frame_id, items, item_count, kelo::kFrameDefaultFlags, masks),
                           kelo::FramePath::kItem);
}

KELO_API int vkBeautifyImage(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                             int frame_id, int* items, int item_count) {
  return kelo::RenderFrame(kelo::kName,
                           kelo::Call("vkBeautifyImage", out_format, out_ptr, in_format, in_ptr, width, height,
                                      frame_id, items, item_count, kelo::kFrameBeautify, nullptr),
                           kelo::FramePath::kItem);
}

KELO_API int vkRenderItems(int texture, void* image, int width, int height, int frame_id, int* items,
                           int item_count) {
  const kelo::HostCallName host_call(__func__);
  if (host_call.refused()) return 0;
  KLOGD(LOG_MODULE_PIPE, "vkRenderItems");
  constexpr const char kItemsName[] = "vkRenderItems";
  if (texture != 0) {
    int result = 0;
    kelo::RenderFrame(kelo::kName,
                      kelo::Call(kItemsName, FRAME_FORMAT_TEXTURE, &result, FRAME_FORMAT_TEXTURE, &texture, width,
                                 height, frame_id, items, item_count, kelo::kFrameDefaultFlags, nullptr),
                      kelo::FramePath::kItem);
    return result;
  }
  kelo::RenderFrame(kelo::kName,
                    kelo::Call(kItemsName, FRAME_FORMAT_BGRA_BUFFER, image, FRAME_FORMAT_BGRA_BUFFER, image, width,
                               height, frame_id, items, item_count, kelo::kFrameDefaultFlags, nullptr),
                    kelo::FramePath::kItem);
  return 0;
}

}  // extern "C"
