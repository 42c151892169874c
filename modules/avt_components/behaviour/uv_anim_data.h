// UV flip-book state of one avatar entity. A flip-book draw call shows one cell of a frame grid on
// its texture; the cell comes from the mesh bundle's own clock (self-playing configs) or from a
// frame id looked up by the draw call's name in three layers: ids sampled from the playing UV
// animations of animation bundles, ids driven by the expression, and ids the host gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <tsl/robin_map.h>

#include "modules/avt_components/bundles/uv_config.h"

namespace Controller {

using UVFrameIdMap = tsl::robin_map<std::string, int32_t>;
using UVConfigMap = tsl::robin_map<std::string, UVConfig>;

// The frames of one draw call in a UV animation: the frame id to show at each animation frame.
struct UVAnimClip {
  std::string name;
  std::vector<int32_t> frame_ids;
};

// One decoded uv_anim.bin.
struct UVAnimData {
  std::vector<UVAnimClip> clips;
  float fps = 0.0f;                // not negative
  int32_t frame_num = 0;           // at least 1; every clip has this many frame ids
  UVFrameIdMap initial_frame_ids;  // each clip's first id; a later clip of one name wins
  // The bone-map hash of the animation bundle; animations of one bone map share one playing slot.
  uint64_t layer_hash_code = 0;
};

// What plays on one layer hash code.
struct UVAnimPlayingState {
  double time = 0.0;
  bool loop = true;
  bool ended = false;   // a play-once animation reached its last frame
  int32_t handle = -1;  // the animation bundle playing here; negative: idle
};

// The flip-book configs of one mesh bundle, with the bundle's clock.
struct UVConfigData {
  UVConfigMap configs;  // by draw-call name
  double time = 0.0;
};

// Index into UVAnimComponentData::frame_id_maps.
enum class UVAnimLayer : int32_t {
  Animation = 0,   // sampled from the playing UV animations
  Expression = 1,  // from the expression's blendshape map
  Host = 2,        // given by the host
};
inline constexpr size_t kUVAnimLayerCount = 3;

struct UVAnimComponentData {
  // Advances the clocks (unless paused) and samples the playing animations into layer 0.
  bool UpdateAnim(double dt);
  // Merges the layers when one changed, then sets every config's frame and UV rectangle.
  bool UpdateState();

  tsl::robin_map<int32_t, UVConfigData> uv_configs;             // by mesh bundle handle
  tsl::robin_map<int32_t, UVAnimData> uv_anims;                 // by animation bundle handle
  tsl::robin_map<uint64_t, UVAnimPlayingState> playing_states;  // by layer hash code
  std::array<UVFrameIdMap, kUVAnimLayerCount> frame_id_maps;
  UVFrameIdMap frame_ids;  // the layers merged, a later layer winning
  bool frame_ids_changed = true;
  bool paused = false;

 private:
  struct Sampled {
    int32_t id = 0;
    uint32_t pass = 0;  // the UpdateAnim that last sampled it
  };
  // Kept from frame to frame, so sampling the same names again allocates nothing.
  tsl::robin_map<std::string, Sampled> m_sampled;
  uint32_t m_sample_pass = 0;
};

// Decodes a whole uv_anim.bin. False, with `out` untouched and nothing thrown, for anything that
// is not a valid file: a foreign header, JSON that does not parse or lacks a key, a frame count
// below 1, a frame rate that is negative or not finite, no clips, a clip whose channel runs past
// the file or holds another number of ids than frames.
bool Deserialize(const std::vector<uint8_t>& bytes, UVAnimData& out);

}  // namespace Controller
