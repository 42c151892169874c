// The set-up half of an item-path frame: sizes, input conversion, the script globals, the active
// items, inference once, and the callbacks that prepare the frame.
#include <chrono>
#include <string>

#include "core/frame/ai_library_calls.h"
#include "core/api/frame_formats.h"
#include "core/frame/frame_record.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/frame/item_frame.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"
#include "core/frame/output_crop.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace kelo {
namespace {

bool Has(const ActiveItems::value_type& entry, const char* name) {
  return entry.second && ScriptHasProperty(*entry.second, name);
}

void PublishScriptGlobals(const ItemFrame& f) {
  const KeloContext& c = g_context;
  const DukValue& v = f.vantelisk;
  const double now_ms = double(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
  ScriptSetNumber(v, "currenttime", now_ms);
  ScriptSetInt(v, "m_input_rendered", 0);
  ScriptSetNumber(v, "m_texid_raw_input", double(c.m_texid_raw_input));
  ScriptSetBool(v, "m_texid_raw_input_is_external", c.m_texid_raw_input_is_external);
  ScriptSetInt(v, "m_texid_raw_input_is_rgba", 1);
  ScriptSetInt(v, "m_is_bgra", c.m_is_bgra);
  ScriptSetInt(v, "g_image_w", c.g_image_w);
  ScriptSetInt(v, "g_image_h", c.g_image_h);
  ScriptSetInt(v, "g_current_rmode", c.m_rotation_mode);
  ScriptSetInt(v, "filter_extension", 0);
}

// "is_close_dde" of the last item with NewFaceTrack.
int FaceTrackingOptOut(ItemFrame& f) {
  int opt_out = 0;
  for (auto& entry : f.active) {
    if (!Has(entry, "NewFaceTrack")) continue;
    DukValue answer;
    CallItemGuarded(entry, "GetParam", &answer, std::string("is_close_dde"));
    opt_out = ScriptResultToInt(answer);
  }
  return opt_out;
}

void BeautifyImageStage(ItemFrame& f) {
  const KeloContext& c = g_context;
  if (f.call.item_count != 0 && c.g_image_w > 0 && c.g_image_h > 0 && (f.call.flags & 0x20)) {
    for (auto& entry : f.active) {
      if (!Has(entry, "BeautifyImage")) continue;
      CallItemGuarded(entry, "BeautifyImage", nullptr, c.g_image_w, c.g_image_h);
      break;
    }
  }
  glFlush();
}

void InferenceStage(ItemFrame& f) {
  KeloContext& c = g_context;
  if (!(f.call.flags & 0x1)) {
    const PipelineContext record = MakeFrameRecord(c, f.ai_type);
    RunFrameInference(c, record);
  }
  int hands = 0, type = 0;
  const KeloContext::HandGestureCallbackFn callback = c.HandGestureCallback();
  if ((f.ai_type & uint64_t(VKAITYPE_HANDGESTURE)) && callback &&
      VkAIWrapper::Instance().FirstHandGesture(hands, type)) {
    KLOGD(LOG_MODULE_PIPE, "call handgesture callback:num:{} 0-type:{}", hands, type);
    callback(type);
  }
}

void DetectorAndUpdateCallbacks(ItemFrame& f) {
  KeloContext& c = g_context;
  for (auto& entry : f.active)
    if (Has(entry, "OnGeneralExtraDetector")) CallItemGuarded(entry, "OnGeneralExtraDetector", nullptr);

  VkAIWrapper& ai = VkAIWrapper::Instance();
  for (auto& entry : f.active) {
    if (Has(entry, "OnGeneralSSDDetector")) CallItemGuarded(entry, "OnGeneralSSDDetector", nullptr);
    if (ai.GetFliteSwitchThreadValue() == 1) ai.SetFliteSwitchThreadValue(0);
  }

  {
    StackTimeProfile timer("timer_filterentireimage");
    const int mirror_x = (c.m_mirror_flags & 0x1000) ? 1 : 0;
    const int mirror_y = (c.m_mirror_flags & 0x2000) ? 1 : 0;
    for (auto& entry : f.active) {
      if (!Has(entry, "FilterEntireImage") || c.GetIsTrackDataValid() != 0) continue;
      CallItemGuarded(entry, "FilterEntireImage", nullptr, c.g_image_w, c.g_image_h, 1, mirror_x, mirror_y);
    }
  }

  f.update_object = c.m_jscontext.New();
  for (auto& entry : f.active) {
    if (Has(entry, "OnUpdate")) CallItemGuarded(entry, "OnUpdate", nullptr, f.update_object);
  }
}

void PassList(ItemFrame& f) {
  const KeloContext& c = g_context;
  f.pass_keys.clear();
  if (f.call.flags == 0 || f.call.item_count == 0 || c.g_image_w <= 0 || c.g_image_h <= 0) {
    f.pass_owner.clear();
    return;
  }
  MakePassKeys(f.active, f.update_object, f.pass_keys, f.pass_owner);
}

// A boolean answer gives 1 or 0, a number itself, anything else 0.
double VwarpLevel(const DukValue& answer) {
  if (answer.type() == DukValue::BOOLEAN) return answer.as_bool() ? 1.0 : 0.0;
  if (answer.type() == DukValue::NUMBER) return answer.as_double();
  return 0.0;
}

void VertexWarpLevel(ItemFrame& f) {
  KeloContext& c = g_context;
  c.m_enable_vwarp = 0.0;
  c.m_item_native_impl = false;
  for (auto& entry : f.active) {
    if (!(Has(entry, "BeautifyImage") || Has(entry, "FilterImage")) || !Has(entry, "GetParam")) continue;
    try {
      c.switchCurrentItem(entry.first);
      c.m_enable_vwarp = VwarpLevel(c.callJSMethod(*entry.second, "GetParam", std::string("enableVwarp")));
      c.m_item_native_impl = Has(entry, "NativeImpl");
    } catch (const std::exception& e) {
      KLOGE(LOG_MODULE_KELO, "duk error {}", e.what());
      c.m_enable_vwarp = 0.0;
    }
    if (c.m_enable_vwarp > 0.5) break;
  }
  if (f.active.size() >= 2) c.m_item_native_impl = false;
}

}  // namespace

void RunItemFrameSetup(ItemFrame& f) {
  KeloContext& c = g_context;
  const ItemFrameCall& call = f.call;

  UpdateWorkingSize(call.width, call.height);
  {
    StackTimeProfile timer("timer_input_process");
    InputProcess(call.in_format, call.in_ptr, call.out_format, call.out_ptr, call.width, call.height, true, true);
    if (c.g_image_w > 0 && c.g_image_h > 0) {
      c.SetRTTContext(c.g_image_w, c.g_image_h, 0, false);
      c.SetPingPongContext(c.g_image_w, c.g_image_h);
    }
  }

  // Input conversion may have changed the stored flags (avatar information).
  c.m_mirror_flags = c.m_frame_flags & 0x3000;
  c.m_facewarp_done = false;
  c.m_input_rendered = false;
  f.call.flags = c.m_frame_flags;

  {
    StackTimeProfile timer("timer_setjs");
    f.vantelisk = VanteliskObject();
    PublishScriptGlobals(f);
  }
  {
    StackTimeProfile timer("timer_ResetShader");
    ResetImageFilterShader();
  }

  c.getActiveItems(call.item_count, call.items, f.active);
  f.ai_type = FrameAITypeMask(f.active);
  c.m_frame_ai_type = f.ai_type;
  f.face_opt_out = FaceTrackingOptOut(f);

  {
    StackTimeProfile timer("timer_beautify_image");
    BeautifyImageStage(f);
  }
  {
    StackTimeProfile timer("timer_vkai_inference");
    InferenceStage(f);
  }
  ScriptSetNumber(f.vantelisk, "demand_aitype", double(f.ai_type));

  DetectorAndUpdateCallbacks(f);
  PassList(f);
  VertexWarpLevel(f);

  c.m_tongue_tracking = 0;
  for (auto& entry : f.active)
    if (Has(entry, "TongueExpession")) c.m_tongue_tracking = 1;

  if (call.out_format != FRAME_FORMAT_HOST_FRAMEBUFFER && c.g_image_w > 0 && c.g_image_h > 0) {
    c.SetRTTContext(c.g_image_w, c.g_image_h, 0, false);
    c.SetPingPongContext(c.g_image_w, c.g_image_h);
  }
  c.m_shadow_map_dirty = 1;
  c.m_video_filters_done = 0;
}

void ItemFrame::Release() {
  active.clear();
  faces.clear();
  face_indices.clear();
  frame_info.clear();
  update_object = DukValue();
  vantelisk = DukValue();
}

ItemFrame& CurrentItemFrame() {
  static ItemFrame frame;
  return frame;
}

}  // namespace kelo
