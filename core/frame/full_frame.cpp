// The full path (vkRender): the item path's stages around the listed items' scene entities, the
// frame clock, the avatar controller's frame and multisampling.
#include <algorithm>
#include <optional>

#include "core/ecs/ecs_state_type.h"
#include "core/frame/ai_library_calls.h"
#include "core/api/frame_formats.h"
#include "core/frame/frame_clock.h"
#include "core/frame/frame_flags.h"
#include "core/frame/frame_stages.h"
#include "core/frame/item_frame.h"
#include "core/frame/multisample.h"
#include "core/frame/output_crop.h"
#include "core/kelo_context.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/global/passes/item_script_passes.h"
#include "modules/global/passes/video_filter_pass.h"
#include "script/item_script.h"
#include "utils/log.h"

namespace kelo {
namespace {

constexpr int kFilterTypeOverlay = 4;

bool HasWorkingSize(const KeloContext& c) { return c.g_image_w > 0 && c.g_image_h > 0; }

Controller::ControllerManager& AvatarController() { return Controller::ControllerManager::GetInstance(); }

}  // namespace

void ActivateFrameBundles(ItemFrame& f, KeloContext& c) {
  c.ActivateBundles(f.call.item_count, f.call.items, ECS_STATE_BUNDLE);
  f.full.bundles_active = true;
}

void DeactivateFrameBundles(ItemFrame& f, KeloContext& c) {
  if (!f.full.bundles_active) return;
  f.full.bundles_active = false;
  // One handle at a time: the context's deactivation stops at the first item without a scene,
  // which would leave the entities of the items after it switched on for later frames.
  for (int i = 0; i < f.call.item_count; ++i) c.DeactivateBundles(1, f.call.items + i, ECS_STATE_BUNDLE);
}

void SeparateControllerItems(ItemFrame& f, KeloContext& c) {
  ActiveItems& items = f.active;
  const auto is_controller = [](const ActiveItems::value_type& entry) { return ItemHas(entry, "controller_manager"); };
  f.full.controller = false;
  // The bundle path calls the controller item like the others: its RenderNonFace draws the scene.
  if (!f.full.bundles) {
    const auto controllers = std::remove_if(items.begin(), items.end(), is_controller);
    f.full.controller = controllers != items.end();
    items.erase(controllers, items.end());
  }
  bool overlay = false, plain = false;
  for (const auto& entry : items) {
    if (f.full.bundles && is_controller(entry)) {
      f.full.controller = true;
      continue;
    }
    if (ItemInt(entry, "FilterType") == kFilterTypeOverlay)
      overlay = true;
    else
      plain = true;
  }
  f.full.need_camera = f.full.controller && AvatarController().IsNeedRenderCamera();
  f.full.items_draw = plain || !f.full.controller;
  f.host_target_direct =
      f.call.out_format == FRAME_FORMAT_HOST_FRAMEBUFFER && (!overlay || c.m_multisamples > 1);
}

void AdvanceFrameClock(KeloContext& c) {
  const int64_t now = int64_t(FrameClockNowMicroseconds());
  c.m_frame_time = now;
  // A clock that went back (another source) restarts like a pause, so no delta is negative.
  if (c.RenderPauseFlag() || now < c.m_prev_frame_time) {
    c.m_prev_frame_time = now;
    c.m_fixed_time = now;
    c.ClearRenderPauseFlag();
  }
  c.m_delta_time = now - c.m_prev_frame_time;
}

void ControllerAIType(ItemFrame& f, KeloContext& c) {
  if (f.full.controller) f.ai_type |= uint64_t(AvatarController().GetAIType());
  c.m_frame_ai_type = f.ai_type;
  c.m_render_ai_type = f.ai_type;
}

bool FullPathFrameTargets(const ItemFrame& f, KeloContext& c) {
  // Drawn straight into the host's framebuffer, the full path still hands back the frame target's
  // texture, as the item path does. The bundle path draws nothing without a working size, not
  // even into the host's framebuffer.
  if (f.host_target_direct && !f.full.bundles) {
    if (HasWorkingSize(c)) c.SetRTTContext(c.g_image_w, c.g_image_h, 0, false);
    return true;
  }
  if (!HasWorkingSize(c)) {
    KLOGE(LOG_MODULE_AVT, "{}: g_context.g_image_w = {}, g_context.g_image_h = {}, is invalid", f.call.name,
          c.g_image_w, c.g_image_h);
    return false;
  }
  if (f.host_target_direct) return true;
  // A host render target is the frame target itself unless the output is turned or asynchronous.
  const bool host_target =
      f.call.out_format == FRAME_FORMAT_HOST_RENDER_TARGET && !c.m_out_mat.enabled && !c.UseTexAsync();
  if (!host_target) c.SetRTTContext(c.g_image_w, c.g_image_h, 0, false);
  if (f.full.on && f.full.items_draw) c.SetPingPongContext(c.g_image_w, c.g_image_h);
  return true;
}

void GreenBeforeImageCallbacks(const ItemFrame& f, const KeloContext& c) {
  if (!RenderPassesOn(f.call.flags)) return;
  for (auto& entry : f.active)
    if (ItemHas(entry, "GreenBeforeImage")) CallItemGuarded(entry, "GreenBeforeImage", nullptr, c.g_image_w, c.g_image_h);
}

void GreenBackSegmentStage(const ItemFrame& f, KeloContext& c) {
  StackTimeProfile timer("timer_GreenBackSegment");
  if (!RenderPassesOn(f.call.flags)) return;
  const auto [mirror_x, mirror_y] = FilterMirrorBits(f, c);
  for (auto& entry : f.active) {
    if (!ItemHas(entry, "GreenBackSegment")) continue;
    CallItemGuarded(entry, "GreenBackSegment", nullptr, c.g_image_w, c.g_image_h, 1, mirror_x, mirror_y);
  }
}

void EntityUpdateSteps(KeloContext& c) {
  c.ECS_Step_FixedUpdate();
  c.ECS_Step_Update();
}

void UpdatePerFaceStage(ItemFrame& f) {
  DoPass(f.faces, f.pass_keys, f.active, f.masks(), "OnUpdatePerFace");
}

bool CameraWanted(const ItemFrame& f) { return f.full.need_camera || f.full.items_draw; }

glm::vec4 AvatarClearColour(const ItemFrame& f) {
  if (!f.full.controller) return glm::vec4(0.f);
  Controller::ControllerManager& controller = AvatarController();
  return controller.IfNeedPostProcessor() ? glm::vec4(0.f) : controller.GetClearColor();
}

void AvatarControllerStage(ItemFrame& f, KeloContext& c) {
  Controller::ControllerManager* controller = f.full.controller ? &AvatarController() : nullptr;
  const glm::vec4 clear = AvatarClearColour(f);
  f.full.use_msaa = c.m_multisamples > 1 && (!c.m_item_native_impl || controller);
  if (f.full.use_msaa)
    RunMSAAPrepare(c.g_image_w, c.g_image_h, f.full.items_draw, &clear[0]);
  else if (controller && !f.full.items_draw && !KeepTargetOn(f.call.flags))
    FullClear(&clear[0]);
  if (!controller) return;
  if (!FaceStagesOn(f.call.flags)) {
    if (c.m_texid_raw_input != 0)
      c.RenderInputCameraImage(c.m_texid_raw_input, c.m_texid_raw_input_is_external ? 1 : 0, 0, false);
    return;
  }
  controller->m_draw_camera_image = !f.full.items_draw && f.full.need_camera &&
                                        f.call.in_format != FRAME_FORMAT_NONE && !AvatarInfoMode(f.call.flags);
  controller->MainLoop();
  controller->KeloBundlesOnUpdate();
  controller->KeloBundlesRenderNonFace(f.call.frame_id, int(f.faces.size()), c.GetFocalLength());
}

void ResolveMultisampleStage(const ItemFrame& f, KeloContext& c) {
  if (f.full.use_msaa) RunMSAABlit(c.g_image_w, c.g_image_h);
}

void LateVideoFiltersStage(ItemFrame& f, KeloContext& c) {
  if (!c.m_video_filters_done && RenderPassesOn(f.call.flags)) runVideoFilters(f.active, c.g_image_w, c.g_image_h, 14);
}

bool RunFullFrameSetup(ItemFrame& f, KeloContext& c) {
  f.full.on = true;
  BeginFrame(f, c);
  UpdateWorkingSize(f.call.width, f.call.height);
  SetPassSize(f, c);
  ActivateFrameBundles(f, c);
  CollectActiveItems(f, c);
  SeparateControllerItems(f, c);
  if (!InputConversionStage(f, c)) return false;
  ResetFrameSignals(f, c);
  AdvanceFrameClock(c);
  PublishScriptGlobals(f, c);
  ResetFilterShaders();
  CollectAIType(f, c);
  ControllerAIType(f, c);
  FaceTrackingOptOut(f);
  FullPathFrameTargets(f, c);
  GreenBeforeImageCallbacks(f, c);
  if (!BeautifyAfterInference(f)) BeautifyImageStage(f, c);
  InferenceStage(f, c);
  DetectorStages(f, c);
  GreenBackSegmentStage(f, c);
  UpdateCallbacks(f, c);
  EntityUpdateSteps(c);
  PassPreparationStages(f, c);
  ResetPassSignals(c);
  return true;
}

int RunFullFrameRender(ItemFrame& f, KeloContext& c) {
  // Without items to draw the stage stays open over the avatar's part, to the end of the frame.
  std::optional<StackTimeProfile> has_face(std::in_place, "timer_has_face");
  BindFrameTarget(f, c);
  if (f.full.items_draw) {
    FaceOrAvatarInfoStages(f, c);
    has_face.reset();
    NonFaceStages(f, c);
  }
  AvatarControllerStage(f, c);
  if (f.full.items_draw) RenderNonFaceStage(f, c);
  ResolveMultisampleStage(f, c);
  LateVideoFiltersStage(f, c);
  LibraryGLState(c);
  CropStage(c);
  DeactivateFrameBundles(f, c);
  return DeliveryStages(f, c);
}

void EndFullFrame(ItemFrame& f, KeloContext& c) {
  DeactivateFrameBundles(f, c);
  c.m_prev_frame_time = c.m_frame_time;
}

}  // namespace kelo
