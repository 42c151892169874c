// One frame of the item path (vkRenderItemsEx2) or of the full path (vkRender): the call's
// arguments and the values its set-up half leaves for its render half. One record lives for the
// process so a warm frame reuses the storage of its lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/api_guard.h"
#include "core/kelo_context.h"
#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/render_pass_support.h"
#include "script/duk_value.h"
#include "script/item_script.h"
#include "script/realm_copy.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace kelo {

struct ItemFrameCall {
  int out_format = 0;
  void* out_ptr = nullptr;
  int in_format = 0;
  void* in_ptr = nullptr;
  int width = 0;
  int height = 0;
  int frame_id = 0;
  const int* items = nullptr;
  int item_count = 0;
  int flags = 0;
  const uint32_t* masks = nullptr;
  const char* name = "";  // the exported call the host made, which the frame's lines name
};

// What the avatar paths (the full path and the bundle path) know of their frame beyond the item
// path; all off on the item path.
struct FullPathFrame {
  bool on = false;            // the frame runs through vkRender
  bool bundles = false;       // the frame runs through vkRenderBundles: controller items stay listed
  bool controller = false;    // a controller item is listed: the avatar controller takes part
  bool need_camera = false;   // the controller wants the camera image
  bool items_draw = true;     // a plain item (not of filter type 4) is listed, or no controller is
  bool use_msaa = false;      // the avatar and the late passes draw into "g_rtt_ms"
  bool bundles_active = false;  // the listed items' entities are switched on for the frame
};

struct ItemFrame {
  ItemFrameCall call;
  FullPathFrame full;
  // The frame target is the host's framebuffer (output format 3; on the full path not with a
  // filter-type-4 item unless multisampling).
  bool host_target_direct = false;
  // The size the passes are handed (AR meshes, face warp, ChangeFaceFilter, MakeupBeautifyBody,
  // RenderNonFace): the call's on the item path, the working size on the full path.
  int pass_width = 0;
  int pass_height = 0;
  ActiveItems active;
  uint64_t ai_type = 0;
  int face_opt_out = 0;  // "is_close_dde" of the last item with NewFaceTrack
  // The "Vantelisk" of the library's realm and of each item's: each gets the frame's values.
  std::vector<DukValue> vantelisks;
  DukValue update_object;  // the one argument of every OnUpdate and Preprocess of the frame
  PassKeys pass_keys;
  std::vector<DukValue> faces;
  std::vector<int> face_indices;
  std::vector<DukValue> frame_info;  // the one frame object of the RenderNonFace passes

  void* masks() const { return const_cast<uint32_t*>(call.masks); }
  // Drops the frame's script values and item pointers, keeping the lists' storage; the pass keys'
  // slots stay for the next frame to reuse, their charges given back.
  void Release();
  // Drops the script values alone.
  void DropScriptValues();
};

// Whether the item's script object has the property (of any value), read as the item's work:
// false once its budget is spent in the call.
inline bool ItemHas(const ActiveItems::value_type& entry, const char* name) {
  if (!entry.second) return false;
  const RealmBudgetScope budget(g_context.m_jscontext.get(), ItemRealmId(entry.first));
  return !budget.spent() && ScriptHasProperty(*entry.second, name);
}

// The item's property as ScriptGetInt reads it, as the item's guarded work: 0 when the read fails
// (the error logged) or the item's budget is spent.
inline int ItemInt(const ActiveItems::value_type& entry, const char* name) {
  int value = 0;
  GuardedScriptCall(LOG_MODULE_KELO, entry.first, [&] {
    if (entry.second) value = ScriptGetInt(*entry.second, name);
  });
  return value;
}

// An argument the frame hands an item: a script value the library made is the item's own copy.
template <typename T>
const T& ItemArgument(const T& value) {
  return value;
}
inline const DukValue& ItemArgument(const DukValue& value) { return RealmCopyOf(value); }

// Calls the item's script method with the item made current. A script error is logged as
// "<item>: duk error:{}" and the frame goes on; false then, and *result is left as it was. Nothing
// is called once the item's budget is spent in the call.
template <typename... Ts>
bool CallItemGuarded(const ActiveItems::value_type& entry, const char* name, DukValue* result, const Ts&... args) {
  return GuardedScriptCall(LOG_MODULE_KELO, entry.first, [&] {
    g_context.switchCurrentItem(entry.first);
    DukValue answer = g_context.callJSMethod(*entry.second, name, ItemArgument(args)...);
    if (result) *result = std::move(answer);
  });
}

// The process's one frame record; only used under the global mutex.
ItemFrame& CurrentItemFrame();

// The item path's halves, each the list of its stages (frame_stages.h). The set-up half runs from
// the start of the frame to the end of the callback phase ("before_renderface"); false when input
// conversion refused the frame, which then stops there with nothing drawn or handed back. The
// render half runs from the face or avatar-information stages to the result, which it returns.
bool RunItemFrameSetup(ItemFrame& frame, KeloContext& c);
int RunItemFrameRender(ItemFrame& frame, KeloContext& c);
// The full path's halves (full_frame.cpp): the same stages with its differences, around the
// listed items' entities and the avatar controller.
bool RunFullFrameSetup(ItemFrame& frame, KeloContext& c);
int RunFullFrameRender(ItemFrame& frame, KeloContext& c);
// The bundle path's frame (bundle_frame.cpp), whole: avatar items whose controller item draws
// the scene from its own RenderNonFace pass. Nothing when the frame was refused before it drew
// (its input, or no working size), else its result.
std::optional<int> RunBundleFrame(ItemFrame& frame, KeloContext& c);
// Ends what the full path's frame switched on, on every way out: the listed items' entities and
// the frame clock's previous time.
void EndFullFrame(ItemFrame& frame, KeloContext& c);

}  // namespace kelo
