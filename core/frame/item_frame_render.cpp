// The render half of an item-path frame: the face, avatar-information and non-face stages, the
// crop, output conversion, queued destruction and pending GL deletions, and the result.
#include <algorithm>
#include <array>
#include <string>

#include "script/script_realm.h"
#include "core/frame/ai_library_calls.h"
#include "core/frame/face_object.h"
#include "core/api/frame_formats.h"
#include "core/frame/frame_flags.h"
#include "core/frame/frame_input.h"
#include "core/frame/frame_stages.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state.h"
#include "core/frame/item_frame.h"
#include "core/frame/multisample.h"
#include "core/frame/output_crop.h"
#include "core/frame/owed_input.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_cxx_api.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/global/ar/ar_mesh_before_all.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/item_script_passes.h"
#include "modules/global/passes/makeup_facewarp_pass.h"
#include "modules/global/passes/video_filter_pass.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "utils/kept_key.h"
#include "utils/log.h"
#include "utils/timer_manager.h"

namespace kelo {
namespace {

// Returns false, with the current binding untouched, when no target has that name. The viewport is
// set to the working size, not read from the target.
bool BindNamedTarget(KeloContext& c, const std::string& name) {
  const std::shared_ptr<GLRenderTarget> target = c.QueryRtt(name);
  if (!target) return false;
  target->bind();
  glViewport(0, 0, c.g_image_w, c.g_image_h);
  return true;
}

// The full path clears under full write masks, stencil included.
void ClearFrameTarget(const ItemFrame& f) {
  if (KeepTargetOn(f.call.flags)) return;
  if (f.full.on) {
    static constexpr float kTransparent[4] = {0.f, 0.f, 0.f, 0.f};
    FullClear(kTransparent);
    return;
  }
  // glClear obeys the depth mask, so if an earlier pass left depth writes off, the old depth
  // values would survive without this.
  glDepthMask(GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The { w, h } argument of ChangeFaceFilter and MakeupBeautifyBody: the pass size.
DukValue PassSizeObject(const ItemFrame& f, KeloContext& c) {
  DukValue size = LibraryObject(c.m_jscontext.get());
  ScriptSetInt(size, "w", f.pass_width);
  ScriptSetInt(size, "h", f.pass_height);
  return size;
}

bool Tracked(KeloContext& c) { return c.GetIsTrackDataValid() != 0; }

// The full path draws no face branch for a frame without an image.
bool HasImage(const ItemFrame& f) { return !f.full.on || f.call.in_format != FRAME_FORMAT_NONE; }

// The video filters that run between the default input pass and the non-face passes.
constexpr int kPreVideoFilters = 1;

// A listed item that draws nothing into the frame target before its scene: a controller item
// without filters and without MakeupBeautifyBody.
bool DrawsOnlyItsScene(const ActiveItems::value_type& entry) {
  return ItemHas(entry, "controller_manager") && !ItemHas(entry, "MakeupBeautifyBody") &&
         !CallsVideoFilters(entry, kPreVideoFilters);
}

// Whether the default input draw may wait for the avatar scene: the non-face passes run next and
// only controller items draw there, the target starts cleared, the draw would leave nothing but
// its pixels, and the scene is expected to hide the whole target.
bool InputCanWaitForScene(const ItemFrame& f, const KeloContext& c) {
  // The empty test matters because all_of is true for an empty list, which would otherwise let the
  // input wait for a scene no item draws.
  if (f.active.empty() || KeepTargetOn(f.call.flags) || !HasInput(f) || !RenderNonFaceOn(f.call.flags) ||
      c.m_item_native_impl)
    return false;
  return std::all_of(f.active.begin(), f.active.end(), DrawsOnlyItsScene) && InputImageLeavesOnlyPixels() &&
         Controller::ControllerManager::GetInstance().SceneExpectedToHideTarget();
}

}  // namespace

// False means "g_rtt_context" does not exist. The host's framebuffer needs no lookup and reports
// true.
bool BindFrameTarget(const ItemFrame& f, KeloContext& c) {
  if (f.host_target_direct) {
    RestoreHostFramebuffer();
    return true;
  }
  return BindNamedTarget(c, "g_rtt_context");
}


// Tests the number of items in the call, not the active list, so it can be true while f.active is
// empty.
bool HasInput(const ItemFrame& f) { return f.call.item_count != 0 && f.call.width > 0 && f.call.height > 0; }

// Does not ask for an image, unlike IsFaceFrame: a full-path frame without one can still get its
// face objects and per-face updates while drawing no face branch.
bool IsFaceDataFrame(const ItemFrame& f, KeloContext& c) {
  return Tracked(c) && f.face_opt_out == 0 && FaceStagesOn(f.call.flags);
}

// Leaves face_opt_out aside, so an item that opts out of face tracking stops the face data and
// face drawing but not this warp.
bool IsLegacyFacewarpFrame(const ItemFrame& f, KeloContext& c) {
  return HasAIType(f.ai_type, VKAITYPE_FACELANDMARKS209) && HasImage(f) && Tracked(c) && FaceStagesDraw(f.call.flags);
}

bool IsFaceFrame(const ItemFrame& f, KeloContext& c) {
  return HasInput(f) && HasImage(f) && Tracked(c) && f.face_opt_out == 0 && FaceStagesDraw(f.call.flags);
}

// Needs neither tracked faces nor HasInput, as the face values come from the host's avatar
// information.
bool IsAvatarInfoFrame(const ItemFrame& f, const KeloContext& c) {
  return f.face_opt_out == 0 && AvatarInfoMode(f.call.flags) && c.m_avatar_info.is_valid;
}

void FaceObjectsStage(ItemFrame& f, KeloContext& c) {
  // The tracking value serves as a face count, with ten results for each: 2 faces give 20 entries.
  // FaceOrAvatarInfoStages comes here only when it is nonzero.
  c.m_tongue_results.resize(static_cast<size_t>(c.GetIsTrackDataValid()) * 10);
  StackTimeProfile timer("timer_set_face_param_js");
  SetFaceParamsFromFaceProcessor(f.call.frame_id, f.call.width, f.call.height, f.faces, f.face_indices);
}

void ARMeshBeforeAllStage(ItemFrame& f) {
  StackTimeProfile timer("timer_prerenderarmesh");
  RenderARMeshBeforeAll(f.masks(), f.pass_keys, f.pass_width, f.pass_height, f.active, f.faces);
}

void LegacyFacewarpStage(ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_facewarp_legacy");
  // The flag is handed over with its earlier value and raised only afterwards. Raised, it makes
  // FacewarpStage skip its own call in the same frame.
  RenderMakeupAndFacewarp(f.pass_width, f.pass_height, f.active, f.call.out_format, f.faces, c.m_facewarp_done);
  c.m_facewarp_done = true;
}

// Called whether or not a face branch runs, so a frame without tracked faces publishes 0 instead
// of leaving the previous count in the scripts.
void PublishValidFaces(const ItemFrame& f, KeloContext& c) {
  for (const DukValue& v : f.vantelisks) ScriptPublishNumber(v, "m_n_valid_faces", c.GetIsTrackDataValid());
}

void FacewarpStage(ItemFrame& f, KeloContext& c) {
  // With this AI type the legacy stage has already warped: every other condition it has is also
  // required by IsFaceFrame. The second warp below is therefore for frames without the type.
  if (HasAIType(f.ai_type, VKAITYPE_FACELANDMARKS209)) c.m_facewarp_done = true;
  StackTimeProfile stage("timer_has_face_stage3");
  if (!c.m_facewarp_done) {
    StackTimeProfile timer("timer_facewarp");
    RenderMakeupAndFacewarp(f.pass_width, f.pass_height, f.active, f.call.out_format, f.faces, false);
  }
}

void FaceRenderStage(ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_other_render");
  runVideoFilters(f.active, c.g_image_w, c.g_image_h, 1);
  // Tells the later stages that both filter runs belong to this stage. NonFaceVideoFiltersStage,
  // RenderNonFaceStage and the full path's LateVideoFiltersStage test it, and would otherwise
  // apply the filters a second time.
  c.m_video_filters_done = 1;
  if (RenderPassesOn(f.call.flags) && !c.m_item_native_impl)
    DoRender(f.faces, f.pass_keys, f.active, f.masks(), "Render");
  runVideoFilters(f.active, c.g_image_w, c.g_image_h, 14);
}

void ChangeFaceStage(const ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_changeface");
  for (auto& entry : f.active) {
    if (!ItemHas(entry, "ChangeFaceFilter")) continue;
    // Made anew for each item, so a script that writes to its argument cannot change what the next
    // item receives.
    const DukValue size = PassSizeObject(f, c);
    CallItemGuarded(entry, "ChangeFaceFilter", nullptr, size);
  }
}

void AvatarInfoStage(ItemFrame& f, KeloContext& c) {
  const ItemFrameCall& call = f.call;
  StackTimeProfile timer("timer_has_face_stage4");
  const AvatarInfoInput& a = c.m_avatar_info;
  const AvatarFaceInput input{a.translation, a.rotation, a.expression, a.pupil_pos};
  SetFaceParamsFromAvatarInfo(input, call.frame_id, call.width, call.height, f.faces);
  // The guard is needed because front() on an empty list is undefined. Items get the first face
  // alone under this name, while the Render pass below is given the whole list.
  if (!f.faces.empty()) PublishToItems("m_face_param", f.faces.front(), f.active);
  // This stage prepares its own targets before binding. The host's framebuffer has no library
  // target to size, so that output format is left out.
  if (call.out_format != FRAME_FORMAT_HOST_FRAMEBUFFER) c.SetRTTContext(c.g_image_w, c.g_image_h, 0, false);
  c.SetPingPongContext(c.g_image_w, c.g_image_h);
  if (BindFrameTarget(f, c)) ClearFrameTarget(f);
  // Without this, DefaultInputImageStage would bind and clear the target again, wiping out the
  // avatar drawn here.
  c.m_input_rendered = true;
  c.m_video_filters_done = 1;
  runVideoFilters(f.active, c.g_image_w, c.g_image_h, 1);
  DoRender(f.faces, f.pass_keys, f.active, f.masks(), "Render");
  runVideoFilters(f.active, c.g_image_w, c.g_image_h, 14);
}

void DefaultInputImageStage(const ItemFrame& f, KeloContext& c) {
  StackTimeProfile stage("timer_nonface_stage1");
  // An earlier stage has already put its picture in the target, and the clear below would erase
  // it.
  if (c.m_input_rendered) return;
  StackTimeProfile timer("timer_non_input_rendered");
  if (!BindFrameTarget(f, c)) return;
  ClearFrameTarget(f);
  // Avatar information brings no camera picture to draw, so the cleared target is the background.
  // The return comes after the clear for that reason.
  if (AvatarInfoMode(f.call.flags)) return;
  if (InputCanWaitForScene(f, c)) {
    // The input counts as rendered from here on although its pixels are still owed.
    // RenderNonFaceStage settles the debt through PayInputDraw, so the two calls belong together.
    MarkInputImageRendered();
    OweInputDraw(f);
    return;
  }
  // Static, so the text is looked up on the first draw and the reference reused by later frames.
  static const std::string& shader = kelo::KeptText(kPlainInputShader);
  const DukValue none;  // no uniforms and no face: nothing to make in the script heap
  RenderInputImage(shader, none, none, float(f.call.width), float(f.call.height), 0.f, 1, 0);
}

void NonFaceVideoFiltersStage(ItemFrame& f, KeloContext& c) {
  StackTimeProfile stage("timer_nonface_stage2");
  if (f.full.on && !RenderPassesOn(f.call.flags)) return;
  // Runs just the early filters. The later ones follow the non-face passes, in RenderNonFaceStage
  // on the item path and in LateVideoFiltersStage on the full path.
  if (!c.m_video_filters_done) runVideoFilters(f.active, c.g_image_w, c.g_image_h, 1);
}

void MakeupBeautifyBodyStage(const ItemFrame& f, KeloContext& c) {
  StackTimeProfile stage("timer_makeup_beautifybody");
  for (auto& entry : f.active) {
    if (!ItemHas(entry, "MakeupBeautifyBody") || !RenderPassesOn(f.call.flags)) continue;
    KLOGD(LOG_MODULE_PIPE, "2222");
    const DukValue size = PassSizeObject(f, c);
    // Scripts see these two properties on the full path only; on the item path the object holds
    // just w and h.
    if (f.full.on) {
      ScriptSetBool(size, "rot_enable", c.m_buf_mat.enabled != 0);
      ScriptSetInt(size, "Orientation", c.GetAlignedMode());
    }
    CallItemGuarded(entry, "MakeupBeautifyBody", nullptr, size, size);
  }
}

void RenderNonFacePasses(ItemFrame& f, KeloContext& c, int width, int height, int face_count) {
  // The list is cleared and refilled with one object, so the pass works on one entry per frame,
  // where the Render pass gets one per face. Clearing keeps the vector's storage for the next
  // frame.
  f.frame_info.clear();
  f.frame_info.push_back(MakeFrameObject(f.call.frame_id, width, height, face_count, c.GetFocalLength()));
  DoRender(f.frame_info, f.pass_keys, f.active, f.masks(), "RenderNonFace");
}

void RenderNonFaceStage(ItemFrame& f, KeloContext& c) {
  const ItemFrameCall& call = f.call;
  StackTimeProfile stage("timer_RenderNonFace");
  if (HasInput(f) && RenderNonFaceOn(call.flags) && !c.m_item_native_impl) {
    // With multisampling the items draw into the same target as the avatar, and
    // ResolveMultisampleStage brings the result over afterwards. If the target is missing, the
    // passes are skipped.
    const bool bound = f.full.use_msaa ? BindNamedTarget(c, "g_rtt_ms") : BindFrameTarget(f, c);
    if (bound) RenderNonFacePasses(f, c, f.pass_width, f.pass_height, int(f.faces.size()));
  }
  // Outside the condition above, so an input draw that was put off is settled even when the passes
  // did not run.
  PayInputDraw();
  // The full path leaves here because its late filters have to wait until the multisampled picture
  // is resolved.
  if (f.full.on) {
    c.ECS_Step_Render();
    return;
  }
  if (!c.m_video_filters_done) runVideoFilters(f.active, call.width, call.height, 14);
}

void CropStage(KeloContext& c) {
  StackTimeProfile stage("timer_nonface_stage3");
  if (c.m_crop_state) RunCrop();
  // Emptied on every call, cropped or not, so readback data does not carry over into the next
  // frame.
  c.m_ai_readback.clear();
}

void OutputConversionStage(const ItemFrame& f, KeloContext& c) {
  StackTimeProfile stage("timer_output_process");
  // Drawn straight into the host's framebuffer, and nothing asked of it beyond: already delivered.
  if (f.host_target_direct && c.m_output_kind == HOST_OUTPUT_DIRECT) return;
  // The bundle path hands over the working size as it is; the others derive the size from the
  // call's width and height, with TurnedFrameSize accounting for the frame's turn.
  const std::array<int, 2> size =
      f.full.bundles ? std::array<int, 2>{c.g_image_w, c.g_image_h} : TurnedFrameSize(f.call.width, f.call.height);
  OutputProcess(f.call.out_format, f.call.out_ptr, size[0], size[1], c.QueryRtt("g_rtt_context"));
}

void DestructionAndDeletions(ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_duk_gc");
  // The frame's script values (each realm's "Vantelisk" among them) go first, so what a destroyed
  // item's realm holds is collected with it.
  f.DropScriptValues();
  // Items go before the GL objects, so anything their destruction adds to the pending deletions is
  // dealt with in the same call.
  c.DestroyPendingItems();
  c.DeletePendingGLObjects();
}

void RestoreHostTarget() {
  RestoreHostFramebuffer();
  // Blending is switched off so the host does not inherit it from the last pass. The flush submits
  // the queued commands without waiting for them to finish.
  glDisable(GL_BLEND);
  glFlush();
}

// The result has two meanings: a texture name when there is a target to hand back, or the tracked
// face count when there is none. A missing host render target gives 0.
int FinishFrame(const ItemFrame& f, KeloContext& c) {
  StackTimeProfile stage("timer_last_step");
  RestoreHostTarget();
  if (f.call.out_format == FRAME_FORMAT_HOST_RENDER_TARGET) {
    // The host's pair sits under the name output preparation gave it; with the output matrix on
    // that is not "g_rtt_context", which is then the frame target and must stay.
    const char* name =
        c.UseTexAsync() || c.m_out_mat.enabled ? "g_specified_rtt_context" : "g_rtt_context";
    const std::shared_ptr<GLRenderTarget> target = c.QueryRtt(name);
    if (!target) return 0;
    const int texture = int(target->getTex());
    // Dropping the name keeps later lookups from finding the host's target. The local shared
    // pointer holds the object until this function returns.
    c.m_rtts.erase(name);
    return texture;
  }
  // The bundle path hands back the target it drew into; drawn into the host's framebuffer, the faces.
  if (f.full.bundles && f.host_target_direct) return c.GetIsTrackDataValid();
  // The bundle path ignores the asynchronous setting and reads "g_rtt_context", the target it drew
  // into.
  const bool async = c.UseTexAsync() && !f.full.bundles;
  const std::shared_ptr<GLRenderTarget> target = c.QueryRtt(async ? "g_async_rtt_context" : "g_rtt_context");
  return target ? int(target->getTex()) : c.GetIsTrackDataValid();
}

void ItemFrameTimerReport(int frame_id) {
  // Reports at frame ids 0, 300, 600 and so on, if the log level lets it through. The reset at the
  // end makes each report cover the time since the one before.
  if (!Log::Instance()->ShouldLog(1) || frame_id % 300 != 0) return;
  TimerManager* timers = TimerManager::Instance();
  KLOGD(LOG_MODULE_KELO, "Timer Manager Report ALL {} Timer:\n\n{}\n\n", timers->TimerCount(),
        timers->ReportAllTimerPretty());
  timers->ResetAllTimer();
}

// Several stages call this as a precaution: while the flag is clear it costs one test, and once it
// is set the defaults are applied a single time.
void LibraryGLState(KeloContext& c) {
  if (!c.m_gl_state_dirty) return;
  GLHostState::ApplyLibraryDefaults();
  c.m_gl_state_dirty = false;
}

void FaceOrAvatarInfoStages(ItemFrame& f, KeloContext& c) {
  LibraryGLState(c);
  if (HasInput(f)) {
    if (IsFaceDataFrame(f, c)) {
      // The order counts: the per-face update and the AR meshes both read the f.faces list that
      // this stage fills.
      FaceObjectsStage(f, c);
      if (f.full.on) UpdatePerFaceStage(f);
      ARMeshBeforeAllStage(f);
    }
    if (IsLegacyFacewarpFrame(f, c)) LegacyFacewarpStage(f, c);
  }
  PublishValidFaces(f, c);
  // Tracked faces win over avatar information. The avatar branch is reached when the face branch
  // is refused, for example because nothing is tracked.
  if (IsFaceFrame(f, c)) {
    FacewarpStage(f, c);
    FaceRenderStage(f, c);
    ChangeFaceStage(f, c);
  } else if (IsAvatarInfoFrame(f, c)) {
    AvatarInfoStage(f, c);
  }
}

void NonFaceStages(ItemFrame& f, KeloContext& c) {
  LibraryGLState(c);
  // The input picture goes first, since this stage clears the target and the filters and body pass
  // work on what is in it.
  DefaultInputImageStage(f, c);
  NonFaceVideoFiltersStage(f, c);
  MakeupBeautifyBodyStage(f, c);
}

int DeliveryStages(ItemFrame& f, KeloContext& c) {
  // The picture is delivered before destruction releases items and GL objects. FinishFrame comes
  // last, so the host's framebuffer is bound again after all library work.
  OutputConversionStage(f, c);
  DestructionAndDeletions(f, c);
  return FinishFrame(f, c);
}

int RunItemFrameRender(ItemFrame& f, KeloContext& c) {
  {
    // The inner block ends this timer before the non-face stages, which keep timers of their own.
    StackTimeProfile timer("timer_has_face");
    FaceOrAvatarInfoStages(f, c);
  }
  NonFaceStages(f, c);
  RenderNonFaceStage(f, c);
  // The passes before this may have marked the GL state dirty, so the defaults are restored before
  // the crop and the output conversion draw.
  LibraryGLState(c);
  CropStage(c);
  return DeliveryStages(f, c);
}

}  // namespace kelo
