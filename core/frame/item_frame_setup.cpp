// The set-up half of an item-path frame: sizes, input conversion, the script globals, the active
// items, inference once, and the callbacks that prepare the frame.
#include <array>
#include <chrono>
#include <string>

#include "core/frame/ai_library_calls.h"
#include "core/api/frame_formats.h"
#include "core/frame/frame_flags.h"
#include "core/frame/frame_record.h"
#include "core/frame/frame_stages.h"
#include "core/frame/yuv420.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_state.h"
#include "core/frame/item_frame.h"
#include "script/item_script.h"
#include "script/script_realm.h"
#include "core/raw_item.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"
#include "core/frame/output_crop.h"
#include "core/frame/owed_input.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace kelo {
namespace {

// A boolean answer gives 1 or 0, a number itself, anything else 0.
double VwarpLevel(const DukValue& answer) {
  if (answer.type() == DukValue::BOOLEAN) return answer.as_bool() ? 1.0 : 0.0;
  if (answer.type() == DukValue::NUMBER) return answer.as_double();
  return 0.0;
}

// Both sides must be above zero: 0 by 720 counts as no size. Callers use it to hold back target
// creation, BeautifyImage and the pass list.
bool HasWorkingSize(const KeloContext& c) { return c.g_image_w > 0 && c.g_image_h > 0; }

// Both sets of targets take their size from the context, so callers test HasWorkingSize first.
void MakeFrameTargets(KeloContext& c) {
  c.SetRTTContext(c.g_image_w, c.g_image_h, 0, false);
  c.SetPingPongContext(c.g_image_w, c.g_image_h);
}

}  // namespace

// Has to run before the other stages: the host's viewport and framebuffer are read here while they
// are still bound, ahead of the library defaults and of the targets that later stages bind.
void BeginFrame(ItemFrame& f, KeloContext& c) {
  c.m_gl_error = 0;
  initialGLExtentions();
  c.m_frame_flags = f.call.flags;
  glGetIntegerv(GL_VIEWPORT, c.m_host_viewport.data());
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &c.m_host_fbo);
  // The host's own state (saved by the frame's caller) never reaches the library's passes.
  GLHostState::ApplyLibraryDefaults();
  c.m_gl_state_item = nullptr;
  c.m_gl_state_dirty = false;
  // Only a first answer. InputConversionStage withdraws it when the host output needs more than
  // direct drawing.
  f.host_target_direct = f.call.out_format == FRAME_FORMAT_HOST_FRAMEBUFFER;
}

void SetPassSize(ItemFrame& f, const KeloContext& c) {
  f.pass_width = c.g_image_w;
  f.pass_height = c.g_image_h;
}

// Returns false when InputProcess does not take the input. RunItemFrameSetup then stops, so no
// script global is published and no item callback runs for that frame.
bool InputConversionStage(ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_input_process");
  const ItemFrameCall& call = f.call;
  const bool item_path = !f.full.on && !f.full.bundles;
  // Without the face-stage flag the full path draws the camera image in the controller's place.
  const bool prepare_texture = item_path || CameraWanted(f) || (f.full.on && !FaceStagesOn(f.call.flags));
  const bool apply_texture_matrix = item_path || (f.full.on && f.full.items_draw);
  // The deferral covers just this one InputProcess call. It is switched off before the result is
  // tested, so a refused frame does not leave it on for the next user. CollectActiveItems resolves
  // the raw input later, when there are items to read it.
  SetDefer420Unpack(item_path);
  const bool taken = InputProcess(call.in_format, call.in_ptr, call.out_format, call.out_ptr, call.width, call.height,
                                  prepare_texture, apply_texture_matrix);
  SetDefer420Unpack(false);
  if (!taken) return false;
  RestartTrackingOnNewSize(c);
  // A host-output mode that asks more of the host's framebuffer than the drawing has the frame
  // drawn into the frame target, which the output step then delivers and draws.
  if (c.m_output_kind != HOST_OUTPUT_DIRECT) f.host_target_direct = false;
  if (item_path && HasWorkingSize(c)) MakeFrameTargets(c);
  return true;
}

// Runs after input conversion. The flags are taken back from the context so that a change made to
// m_frame_flags since BeginFrame reaches the later stages, which test f.call.flags.
void ResetFrameSignals(ItemFrame& f, KeloContext& c) {
  c.m_mirror_flags = MirrorBits(c.m_frame_flags);
  c.m_facewarp_done = false;
  c.m_input_rendered = false;
  f.call.flags = c.m_frame_flags;
}

namespace {

// The library's "Vantelisk" and each item realm's: every item reads the frame's values.
void CollectFrameVantelisks(ItemFrame& f, KeloContext& c) {
  // The frame object outlives a frame, so without the clear each realm's object would be listed
  // again. The list is kept after this stage because PublishDemandAIType writes through it later.
  f.vantelisks.clear();
  kelo::ForEachRealm(c.m_jscontext.get(), [&f](duk_context* realm) { f.vantelisks.push_back(VanteliskObject(realm)); });
}

}  // namespace

// Copies values that UpdateWorkingSize and InputConversionStage have left in the context, so it
// must follow both, and it must precede the item callbacks that read them.
void PublishScriptGlobals(ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_setjs");
  CollectFrameVantelisks(f, c);
  // Wall-clock milliseconds since the epoch, read once before the loop so that each realm gets the
  // same value. The wall clock can be set back, so a later frame may carry a smaller number.
  const double now_ms = double(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
  for (const DukValue& v : f.vantelisks) {
    ScriptPublishNumber(v, "currenttime", now_ms);
    if (f.full.on) ScriptPublishNumber(v, "deltatime", double(c.m_delta_time));
    ScriptPublishNumber(v, "m_input_rendered", 0);
    ScriptPublishNumber(v, "m_texid_raw_input", double(c.m_texid_raw_input));
    ScriptPublishBool(v, "m_texid_raw_input_is_external", c.m_texid_raw_input_is_external);
    ScriptPublishNumber(v, "m_texid_raw_input_is_rgba", 1);
    ScriptPublishNumber(v, "m_is_bgra", c.m_is_bgra);
    ScriptPublishNumber(v, "g_image_w", c.g_image_w);
    ScriptPublishNumber(v, "g_image_h", c.g_image_h);
    // The full path publishes rotation 0 here. ExtraDetectorCallbacks lends the aligned rotation
    // for the length of one callback and then puts this value back.
    ScriptPublishNumber(v, "g_current_rmode", f.full.on ? 0 : c.m_rotation_mode);
    ScriptPublishNumber(v, "filter_extension", 0);
    if (f.full.on) ScriptPublishNumber(v, "use_input_mat", 1);
  }
}

void ResetFilterShaders() {
  StackTimeProfile timer("timer_ResetShader");
  ResetImageFilterShader();
}

// Fills f.active, the list the later stages loop over, so it has to come before the AI mask is
// built and before the first item callback.
void CollectActiveItems(ItemFrame& f, KeloContext& c) {
  c.getActiveItems(f.call.item_count, f.call.items, f.active);
  // Each listed item has its share of the chain's room.
  SetChainShares(f.active.size());
  // Items may read the raw input any way they like: it is unpacked before the first runs.
  if (!f.active.empty()) ResolveRawInput();
}

// The mask is held twice, in the frame for the stages here and in the context for code that has no
// frame. Whoever changes one must store the other too, as DynamicAIType does.
void CollectAIType(ItemFrame& f, KeloContext& c) {
  f.ai_type = FrameAITypeMask(f.active);
  c.m_frame_ai_type = f.ai_type;
}

// Adds to the mask that CollectAIType built and never removes a bit. With a mask of 4, the answer
// true gives 5 and false leaves 4; an answer that is neither boolean nor number adds nothing.
void DynamicAIType(ItemFrame& f, KeloContext& c) {
  for (auto& entry : f.active) {
    if (!ItemHas(entry, "dynamic_aitype")) continue;
    DukValue answer;
    CallItemGuarded(entry, "GetParam", &answer, std::string("aitype"));
    if (answer.type() == DukValue::BOOLEAN)
      f.ai_type |= answer.as_bool() ? 1u : 0u;
    else if (answer.type() == DukValue::NUMBER)
      f.ai_type |= AITypeFromNumber(answer.as_double());
  }
  c.m_frame_ai_type = f.ai_type;
}

// Each item with NewFaceTrack overwrites the answer before it, so the last one in list order
// decides: answers 1 and then 0 give 0. With no such item the result is 0.
void FaceTrackingOptOut(ItemFrame& f) {
  int opt_out = 0;
  for (auto& entry : f.active) {
    if (!ItemHas(entry, "NewFaceTrack")) continue;
    DukValue answer;
    CallItemGuarded(entry, "GetParam", &answer, std::string("is_close_dde"));
    opt_out = ScriptResultToInt(answer);
  }
  f.face_opt_out = opt_out;
}

// At most one item is called, the first in the list that has BeautifyImage; the loop ends there
// even if the call fails.
void BeautifyImageStage(const ItemFrame& f, const KeloContext& c) {
  StackTimeProfile timer("timer_beautify_image");
  bool called = false;
  if (f.call.item_count != 0 && HasWorkingSize(c) && BeautifyOn(f.call.flags)) {
    for (auto& entry : f.active) {
      if (!ItemHas(entry, "BeautifyImage")) continue;
      CallItemGuarded(entry, "BeautifyImage", nullptr, c.g_image_w, c.g_image_h);
      called = true;
      break;
    }
  }
  // The item path flushes every time, the full path only after an item was called.
  if (called || !f.full.on) glFlush();
}

// Spot-removal results exist only once inference has run, so on the full path InferenceStage
// starts the beauty stage itself. On the item path this is false, and the stage keeps its place
// before inference.
bool BeautifyAfterInference(const ItemFrame& f) {
  return f.full.on && HasAIType(f.ai_type, VKAITYPE_FACEPROCESSOR_DELSPOT);
}

void InferenceStage(const ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_vkai_inference");
  // The full path may run without an input image. Inference is then skipped, but the beauty stage
  // and the gesture callback below are still considered.
  const bool no_input = f.full.on && f.call.in_format == FRAME_FORMAT_NONE;
  if (!AvatarInfoMode(f.call.flags) && !no_input) {
    const PipelineContext record = MakeFrameRecord(c, f.ai_type);
    RunFrameInference(c, record, !f.full.on);
  }
  // The beauty item then finds this frame's spot-removal results.
  if (BeautifyAfterInference(f)) BeautifyImageStage(f, c);
  // The bundle path's hosts hear of hand gestures through the avatar, not this callback.
  if (f.full.bundles) return;
  int hands = 0, type = 0;
  // Read once into a local, so the null test and the call use the same function.
  const KeloContext::HandGestureCallbackFn callback = c.HandGestureCallback();
  // The wrapper is asked last, only when the gesture bit is set and a callback is registered. The
  // callback receives the type of the first hand; the number of hands goes to the log alone.
  if (HasAIType(f.ai_type, VKAITYPE_HANDGESTURE) && callback && VkAIWrapper::Instance().FirstHandGesture(hands, type)) {
    KLOGD(LOG_MODULE_PIPE, "call handgesture callback:num:{} 0-type:{}", hands, type);
    callback(type);
  }
}

// Relies on the list made by PublishScriptGlobals, and on the mask being complete.
void PublishDemandAIType(const ItemFrame& f) {
  for (const DukValue& v : f.vantelisks) ScriptPublishNumber(v, "demand_aitype", double(f.ai_type));
}

void ExtraDetectorCallbacks(const ItemFrame& f, KeloContext& c) {
  // The full path shows the detectors the aligned rotation while the buffer matrix turns the frame.
  const bool aligned = f.full.on && c.m_buf_mat.enabled != 0;
  for (auto& entry : f.active) {
    if (!ItemHas(entry, "OnGeneralExtraDetector")) continue;
    if (!aligned) {
      CallItemGuarded(entry, "OnGeneralExtraDetector", nullptr);
      continue;
    }
    // The outer guard covers fetching the item's object and reading its rotation. The two writes
    // have guards of their own, so a script error while lending the value skips neither the
    // callback nor the restore.
    GuardedScriptCall(LOG_MODULE_KELO, entry.first, [&] {
      DukValue vantelisk;
      {
        // Makes the item's realm current just long enough to fetch that realm's own object; the
        // scope has closed before the callback runs.
        kelo::RealmScope item(c.m_jscontext.get(), entry.first->m_realm.get());
        vantelisk = VanteliskObject();
      }
      const int saved = ScriptGetInt(vantelisk, "g_current_rmode");
      GuardedScriptCall(LOG_MODULE_KELO, nullptr,
                        [&] { ScriptPublishNumber(vantelisk, "g_current_rmode", c.GetAlignedMode()); });
      CallItemGuarded(entry, "OnGeneralExtraDetector", nullptr);
      GuardedScriptCall(LOG_MODULE_KELO, nullptr, [&] { ScriptPublishNumber(vantelisk, "g_current_rmode", saved); });
    });
  }
}

void SSDDetectorCallbacks(const ItemFrame& f) {
  VkAIWrapper& ai = VkAIWrapper::Instance();
  for (auto& entry : f.active) {
    if (ItemHas(entry, "OnGeneralSSDDetector")) CallItemGuarded(entry, "OnGeneralSSDDetector", nullptr);
    // Tested after each item, with or without the callback, so a value of 1 is back at 0 before
    // the next item is reached.
    if (ai.GetFliteSwitchThreadValue() == 1) ai.SetFliteSwitchThreadValue(0);
  }
}

// The mirror bits handed to FilterEntireImage and GreenBackSegment: as set, or on the full path
// inverted while the buffer matrix is on.
std::array<int, 2> FilterMirrorBits(const ItemFrame& f, const KeloContext& c) {
  // With the inversion on, mirror X set and Y clear give {0, 1}; without it they give {1, 0}.
  const bool invert = f.full.on && c.m_buf_mat.enabled != 0;
  return {MirrorX(c.m_mirror_flags) != invert ? 1 : 0, MirrorY(c.m_mirror_flags) != invert ? 1 : 0};
}

void FilterEntireImageStage(const ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_filterentireimage");
  if (f.full.on && !RenderPassesOn(f.call.flags)) return;
  const auto [mirror_x, mirror_y] = FilterMirrorBits(f, c);
  for (auto& entry : f.active) {
    // The tracking state is asked for again at each item, so a change made by an earlier callback
    // counts at once. The callback runs only while the answer is 0.
    if (!ItemHas(entry, "FilterEntireImage") || c.GetIsTrackDataValid() != 0) continue;
    CallItemGuarded(entry, "FilterEntireImage", nullptr, c.g_image_w, c.g_image_h, 1, mirror_x, mirror_y);
  }
}

// One object serves the whole frame: UpdateCallbacks hands it to each OnUpdate and PassList passes
// it to MakePassKeys, so PassList must come after the update callbacks.
void NewUpdateObject(ItemFrame& f, KeloContext& c) { f.update_object = LibraryObject(c.m_jscontext.get()); }

void UpdateCallbacks(ItemFrame& f, KeloContext& c) {
  NewUpdateObject(f, c);
  for (auto& entry : f.active) {
    if (ItemHas(entry, "OnUpdate")) CallItemGuarded(entry, "OnUpdate", nullptr, f.update_object);
  }
}

// The keys are cleared before the early return, so a frame without flags, items or a size ends
// with an empty list and not with the previous frame's passes.
void PassList(ItemFrame& f, const KeloContext& c) {
  f.pass_keys.Clear();
  if (f.call.flags == 0 || f.call.item_count == 0 || !HasWorkingSize(c)) return;
  MakePassKeys(f.active, f.update_object, f.pass_keys);
}

// Stops at the first item whose level is above 0.5; otherwise the last item read decides. Answers
// of 0.3 and then false end at 0.0, while true gives 1.0 and ends the search.
void VertexWarpLevel(const ItemFrame& f, KeloContext& c) {
  c.m_enable_vwarp = 0.0;
  c.m_item_native_impl = false;
  for (auto& entry : f.active) {
    if (!(ItemHas(entry, "BeautifyImage") || ItemHas(entry, "FilterImage")) || !ItemHas(entry, "GetParam")) continue;
    const bool read = GuardedScriptCall(
        LOG_MODULE_KELO, entry.first,
        [&] {
          // The method is called directly and not through CallItemGuarded, so the item is made
          // current by hand and the surrounding guard takes the script error.
          c.switchCurrentItem(entry.first);
          c.m_enable_vwarp = VwarpLevel(c.callJSMethod(*entry.second, "GetParam", std::string("enableVwarp")));
          c.m_item_native_impl = ItemHas(entry, "NativeImpl");
        },
        "duk error ");
    // A failed read must not leave the level of an earlier item standing.
    if (!read) c.m_enable_vwarp = 0.0;
    if (c.m_enable_vwarp > 0.5) break;
  }
  // Counts all active items, including those the loop passed over.
  if (f.active.size() >= 2) c.m_item_native_impl = false;
}

// Worked out from 0 each frame, so the switch goes off once no active item has the member. One
// such item is enough to set it.
void TongueExpressionSwitch(const ItemFrame& f, KeloContext& c) {
  c.m_tongue_tracking = 0;
  for (auto& entry : f.active)
    if (ItemHas(entry, "TongueExpession")) c.m_tongue_tracking = 1;
}

void RefreshFrameTargets(const ItemFrame& f, KeloContext& c) {
  if (f.call.out_format != FRAME_FORMAT_HOST_FRAMEBUFFER && HasWorkingSize(c)) MakeFrameTargets(c);
}

void ResetPassSignals(KeloContext& c) {
  c.m_shadow_map_dirty = 1;
  c.m_video_filters_done = 0;
}

// The mask is published first so that the detector callbacks can already read demand_aitype.
void DetectorStages(const ItemFrame& f, KeloContext& c) {
  PublishDemandAIType(f);
  ExtraDetectorCallbacks(f, c);
  SSDDetectorCallbacks(f);
  FilterEntireImageStage(f, c);
}

void PassPreparationStages(ItemFrame& f, KeloContext& c) {
  PassList(f, c);
  VertexWarpLevel(f, c);
  TongueExpressionSwitch(f, c);
}

// The order carries the data: SetPassSize copies the size UpdateWorkingSize has just stored, and
// the other way round it would take the previous frame's.
bool RunItemFrameSetup(ItemFrame& f, KeloContext& c) {
  BeginFrame(f, c);
  UpdateWorkingSize(f.call.width, f.call.height);
  SetPassSize(f, c);
  if (!InputConversionStage(f, c)) return false;
  ResetFrameSignals(f, c);
  PublishScriptGlobals(f, c);
  ResetFilterShaders();
  CollectActiveItems(f, c);
  CollectAIType(f, c);
  FaceTrackingOptOut(f);
  BeautifyImageStage(f, c);
  InferenceStage(f, c);
  DetectorStages(f, c);
  UpdateCallbacks(f, c);
  PassPreparationStages(f, c);
  RefreshFrameTargets(f, c);
  ResetPassSignals(c);
  return true;
}

// These members hold references into the script engine, so they must be dropped while its context
// still exists.
void ItemFrame::DropScriptValues() {
  // Each item's copies of the frame's values go with them.
  if (RealmCopies* copies = RealmCopiesOf(g_context.m_jscontext.get())) copies->Clear();
  faces.clear();
  face_indices.clear();
  frame_info.clear();
  update_object = DukValue();
  vantelisks.clear();
}

// The frame object itself is never destroyed, so this is what lets go of its items, pass keys and
// script values.
void ItemFrame::Release() {
  DropInputDraw();
  full = FullPathFrame{};
  active.clear();
  pass_keys.Release();
  DropScriptValues();
}

ItemFrame& CurrentItemFrame() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static ItemFrame& frame = *new ItemFrame;
  return frame;
}

}  // namespace kelo
