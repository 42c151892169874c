// The bundle path (vkRenderBundles): avatar items and the items drawn around them. The driver
// converts the input, runs inference for the items' needs, lets each item name its passes, lays
// the background (the camera image, or the controller's clear colour when the controller draws
// the camera itself) and runs the RenderNonFace passes, inside which the controller item's script
// renders the avatar scene (ControllerRender). It never runs the controller's main loop itself.
#include <algorithm>
#include <optional>

#include "core/api/frame_formats.h"
#include "core/frame/frame_flags.h"
#include "core/frame/frame_stages.h"
#include "core/frame/item_frame.h"
#include "core/frame/multisample.h"
#include "core/frame/output_crop.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/global/passes/video_filter_pass.h"
#include "utils/log.h"

namespace kelo {
namespace {

// The video filters the bundle path runs after its passes.
constexpr int kBundleVideoFilters = 14;

// Whether a RenderNonFace pass of the item at that index runs this frame.
bool RunsAPass(const ItemFrame& f, const ActiveItems::value_type& entry, int index) {
  if (!FaceStagesOn(f.call.flags) || !ItemHas(entry, "RenderNonFace")) return false;
  return std::any_of(f.pass_keys.begin(), f.pass_keys.end(), [index](const PassKey& key) { return key.item == index; });
}

}  // namespace

void ReportIdleBundleItems(const ItemFrame& f) {
  for (size_t i = 0; i < f.active.size(); ++i) {
    const auto& entry = f.active[i];
    CRawItem* item = entry.first;
    if (!item || item->m_idle_on_bundle_path_reported) continue;
    if (RunsAPass(f, entry, static_cast<int>(i)) || CallsVideoFilters(entry, kBundleVideoFilters)) continue;
    // A stopped item's reads say nothing of it: its stop's line is the frame's one line of it.
    if (RealmBudgetSpent(ItemRealmId(item))) continue;
    item->m_idle_on_bundle_path_reported = true;
    KLOGW(LOG_MODULE_KELO_RENDER,
          "{}: {} registers no RenderNonFace pass and no video filter; the bundle path draws nothing of it",
          f.call.name, ItemLabel(item));
  }
}

void BundleBackgroundStage(ItemFrame& f, KeloContext& c) {
  const glm::vec4 clear = AvatarClearColour(f);
  f.full.use_msaa = c.m_multisamples > 1;
  if (f.full.use_msaa)
    RunMSAAPrepare(c.g_image_w, c.g_image_h, false, &clear[0]);
  else if (!KeepTargetOn(f.call.flags))
    FullClear(&clear[0]);
  const bool camera = !AvatarInfoMode(f.call.flags);
  if (f.full.controller) {
    Controller::ControllerManager::GetInstance().m_draw_camera_image = camera && CameraWanted(f);
    return;
  }
  if (camera && c.m_texid_raw_input != 0)
    c.RenderInputCameraImage(c.m_texid_raw_input, c.m_texid_raw_input_is_external ? 1 : 0, 0, false);
}

void BundlePassesStage(ItemFrame& f, KeloContext& c) {
  if (FaceStagesOn(f.call.flags)) RenderNonFacePasses(f, c, f.call.width, f.call.height, 0);
  ResolveMultisampleStage(f, c);
  runVideoFilters(f.active, c.g_image_w, c.g_image_h, kBundleVideoFilters);
}

std::optional<int> RunBundleFrame(ItemFrame& f, KeloContext& c) {
  f.full.bundles = true;
  BeginFrame(f, c);
  UpdateWorkingSize(f.call.width, f.call.height);
  SetPassSize(f, c);
  CollectActiveItems(f, c);
  SeparateControllerItems(f, c);
  if (!InputConversionStage(f, c) || !FullPathFrameTargets(f, c)) {
    RestoreHostTarget();
    return std::nullopt;
  }
  ResetFrameSignals(f, c);
  PublishScriptGlobals(f, c);
  CollectAIType(f, c);
  DynamicAIType(f, c);
  InferenceStage(f, c);
  PublishDemandAIType(f);
  NewUpdateObject(f, c);
  PassList(f, c);
  ReportIdleBundleItems(f);
  ResetPassSignals(c);
  PublishValidFaces(f, c);
  LibraryGLState(c);
  BindFrameTarget(f, c);
  BundleBackgroundStage(f, c);
  BundlePassesStage(f, c);
  LibraryGLState(c);
  CropStage(c);
  return DeliveryStages(f, c);
}

}  // namespace kelo
