// The two frame targets the face stage chains its faces through: with an odd face count the first
// face starts in "g_rtt_context", with an even one (or none) in "g_rtt_context3", so that the last
// face always lands in "g_rtt_context".
#pragma once

#include <array>
#include <memory>

#include "script/duk_value.h"

class GLRenderTarget;

namespace kelo {

using ChainTargets = std::array<std::shared_ptr<GLRenderTarget>, 2>;

// Both slots from the context's targets by name; false, and both empty, when either is missing.
// A multisampled slot has no colour texture (getTex() 0) to hand on to the next face.
bool FaceChainTargets(int faceCount, ChainTargets& slots);

// "m_texid_raw_input" = texture, "m_texid_raw_input_is_external" = 0.
void PointRawInputAt(const DukValue& vantelisk, uint32_t texture);

// "m_texid_raw_input" read as an unsigned integer; 0 when the global or the value is missing.
uint32_t RawInputTexture(const DukValue& vantelisk);

}  // namespace kelo
