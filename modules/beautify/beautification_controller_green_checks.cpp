// The green-background checks: whether the input image pass may compose a background or green
// screen while it draws the last face, given this frame's beauty snippets, and whether it warps
// the segmentation masks with the face shape.
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "utils/log.h"

namespace {

bool Above(float value, double threshold) { return double(value) > threshold; }

}  // namespace

int BeautificationController::CheckBackgroundGreen() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::CheckBackgroundGreen begin");
  KeloContext& c = g_context;
  c.m_compose_after_last_face = true;
  c.m_mask_warp_enabled = true;
  if (params.is_beauty_on < 0.5f) return 0;
  const BeautificationParam& p = params;
  // Removal, the 3D look and skin-mask whitening change the face the composite would cover.
  if (Above(p.remove_pouch_strength, 0.001) || Above(p.remove_nasolabial_folds_strength, 0.001) ||
      Above(p.remove_pouch_strength_v2, 0.001) || Above(p.remove_nasolabial_folds_strength_v2, 0.001) ||
      p.face_threed > 0.f || whiten_by_skin_seg)
    c.m_compose_after_last_face = false;
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::CheckBackgroundGreen end");
  return 1;
}

int BeautificationController::CheckBackgroundGreen2() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::CheckBackgroundGreen2 begin");
  KeloContext& c = g_context;
  c.m_compose_after_last_face = true;
  c.m_mask_warp_enabled = false;
  if (params.is_beauty_on < 0.5f) return 0;
  // Skin-mask whitening still waits for faces not filtered yet.
  if (whiten_by_skin_seg && face_pass_count != c.GetIsTrackDataValid()) c.m_compose_after_last_face = false;
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::CheckBackgroundGreen2 end");
  return 1;
}
