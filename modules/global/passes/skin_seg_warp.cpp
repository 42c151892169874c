/*
 * Hands the skin mask to the shared mask warp when a mask and a size are set. The target pair and
 * its index live in the context, so a later face continues from what the previous face's call
 * drew.
 */
#include "modules/global/passes/skin_seg_warp.h"

#include "core/kelo_context.h"
#include "modules/global/passes/segmentation_passes.h"
#include "utils/log.h"

uint32_t WarpSkinSeg(int width, int height, const std::string& warpVertexShader, glm::vec4 ar_mat, int vertexCount,
                     int triangleCount, bool screenQuad) {
  SkinSegState& skin = g_context.m_skin_seg;
  // The beauty controller sets the mask and its size together; a zero size makes no target.
  if (width <= 0 || height <= 0 || skin.mask_tex == 0) {
    KLOGD(LOG_MODULE_KELO_GLOBAL, "WarpSkinSeg: no skin mask ({}x{}, tex {})", width, height, skin.mask_tex);
    return 0;
  }
  using namespace kelo::segmentation;
  const uint32_t source = MaskSource(skin.rtts, skin.rtt_index, skin.mask_tex);
  // Draws at the size given, without a scale rate, and flips skin.rtt_index when a target was
  // made.
  return WarpMaskInto(skin.rtts, skin.rtt_index, source, width, height, warpVertexShader, kMaskWarpFragmentShader,
                      ar_mat, vertexCount, triangleCount, screenQuad, "pre_skinseg_dealmask_quad_shader");
}
