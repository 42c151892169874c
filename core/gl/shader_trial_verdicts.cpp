#include "core/gl/shader_trial_verdicts.h"

namespace kelo::trial {
namespace {

// Changes whenever what the trial does with a program changes (what it binds, how it draws), so
// a verdict is never one of another way of building.
constexpr uint32_t kTrialVersion = 3;

void Hash(crypto_generichash_state& state, const void* data, size_t size) {
  crypto_generichash_update(&state, static_cast<const unsigned char*>(data), size);
}

}  // namespace

Digest DigestOf(std::string_view identity, Mode mode, std::span<const Stage> stages, const DrawDescription& draw) {
  crypto_generichash_state state;
  Digest digest;
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  const uint32_t head[] = {kTrialVersion, uint32_t(mode), uint32_t(stages.size()), uint32_t(identity.size())};
  Hash(state, head, sizeof head);
  Hash(state, identity.data(), identity.size());
  for (const Stage& s : stages) {
    // Each text's length first, so no two lists of texts hash alike.
    const uint64_t stage[] = {s.type, s.text.size()};
    Hash(state, stage, sizeof stage);
    Hash(state, s.text.data(), s.text.size());
  }
  Hash(state, &draw.state, sizeof draw.state);
  Hash(state, draw.textures.data(), draw.textures.size() * sizeof draw.textures[0]);
  Hash(state, draw.attributes.data(), draw.attributes.size() * sizeof draw.attributes[0]);
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace kelo::trial
