#include "modules/global/passes/image_filter_state.h"

#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/global/passes/cpu_warp_params.h"
#include "utils/log.h"

void ResetImageFilterShader() {
  kelo::ClearImageFilterChain();
  KLOGD(LOG_MODULE_KELO_GLOBAL, "ResetImageFilterShader");
}

namespace kelo {

void ClearImageFilterChain() {
  ImageFilterState& f = g_context.m_image_filter;
  f.warp_code().clear();
  f.color_code().clear();
  f.ids().clear();
  f.warp_call().clear();
  f.color_calls().clear();
  // Destroying the maps releases the script values' references.
  f.color_uniforms().clear();
  f.warp_uniforms().clear();
  f.color_uniforms_v2().clear();
  f.warp_uniforms_v2().clear();
  f.inserted_count = 0;
}

void ApplyColorFilterUniforms(GLTechnique& t) {
  ImageFilterState& f = g_context.m_image_filter;
  for (const auto& map : f.color_uniforms()) t.SetUniformMap(map);
  for (const auto& map : f.color_uniforms_v2()) t.SetUniformMapV2(map);
}

void ApplyWarpFilterUniforms(GLTechnique& t) {
  ImageFilterState& f = g_context.m_image_filter;
  for (const auto& map : f.warp_uniforms_v2())
    if (!(CpuWarpFlag(map) > 0.5f)) t.SetUniformMapV2(map);
  for (const auto& map : f.warp_uniforms()) t.SetUniformMap(map);
}

}  // namespace kelo
