/*
 * Chooses the pair of targets the faces alternate between, and publishes and reads back the raw
 * input texture id, which scripts hold as a double.
 */
#include "modules/global/passes/face_chain_targets.h"

#include <cmath>

#include "core/gl/gl_render_target.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"

namespace kelo {

bool FaceChainTargets(int faceCount, ChainTargets& slots) {
  // Three faces go through g_rtt_context, g_rtt_context3, g_rtt_context; two start in
  // g_rtt_context3.
  const char* first = faceCount % 2 == 1 ? "g_rtt_context" : "g_rtt_context3";
  const char* second = faceCount % 2 == 1 ? "g_rtt_context3" : "g_rtt_context";
  slots[0] = g_context.QueryRtt(first);
  slots[1] = g_context.QueryRtt(second);
  for (const auto& slot : slots)
    if (!slot || slot->getFBO() == 0) {
      // Drops a usable first slot when the second fails, so no caller gets half a pair.
      slots = {};
      return false;
    }
  return true;
}

void PointRawInputAt(const DukValue& vantelisk, uint32_t texture) {
  if (!vantelisk.is_object()) return;
  PublishEverywhere("m_texid_raw_input", double(texture));
  PublishEverywhere("m_texid_raw_input_is_external", 0);
}

uint32_t RawInputTexture(const DukValue& vantelisk) {
  const DukValue value = ScriptGetValue(vantelisk, "m_texid_raw_input");
  if (value.type() == DukValue::BOOLEAN) return value.as_bool() ? 1u : 0u;
  // A numeric string gives 0 as well.
  if (value.type() != DukValue::NUMBER) return 0;
  // The engine's unsigned conversion: truncated, modulo 2^32, NaN and infinities 0.
  const double v = std::trunc(value.as_double());
  if (!std::isfinite(v)) return 0;
  // fmod keeps the sign of v, so a negative remainder is lifted by 2^32: -1 becomes 4294967295.
  const double m = std::fmod(v, 4294967296.0);
  return static_cast<uint32_t>(m < 0 ? m + 4294967296.0 : m);
}

}  // namespace kelo
