/*
 * Turns elapsed time into the flip-book frame and UV rectangle of each draw call, in two steps.
 * UpdateAnim moves the clocks on and samples the playing animations into the Animation layer;
 * UpdateState merges the three layers and works out the configs from the result. The steps meet in
 * frame_id_maps, the config clocks and frame_ids_changed, so UpdateState has to follow UpdateAnim
 * for a frame to show that frame's samples.
 */
#include <cmath>

#include "modules/avt_components/behaviour/uv_anim_data.h"
#include "utils/log.h"

namespace Controller {
namespace {

// floor(fps x time) as a frame of `count`: repeating when looping, else held on the last frame
// (`ended` set once it is reached). A time before the start shows frame 0.
int32_t PlayedFrame(double fps, double time, int32_t count, bool loop, bool* ended = nullptr) {
  if (count < 1) return 0;
  // At 10 fps and 0.35 s this is 3; with 3 frames, looping shows frame 0 and playing once holds
  // frame 2. The arithmetic stays in double, and the casts come after the range is cut down, so a
  // long-running clock cannot overflow the int.
  const double f = std::floor(fps * time);
  if (!(f >= 0.0)) return 0;  // negative or not a number
  if (loop) return static_cast<int32_t>(std::fmod(f, double(count)));
  if (f >= double(count - 1)) {
    if (ended) *ended = true;
    return count - 1;
  }
  return static_cast<int32_t>(f);
}

}  // namespace

bool UVAnimComponentData::UpdateAnim(double dt) {
  if (paused) return true;
  // Stamps what this call samples, so that names no longer played can be told apart below without
  // emptying the map.
  const uint32_t pass = ++m_sample_pass;
  for (auto it = playing_states.begin(); it != playing_states.end(); ++it) {
    UVAnimPlayingState& slot = it.value();
    if (slot.handle < 0) continue;
    const auto anim = uv_anims.find(slot.handle);
    if (anim == uv_anims.end()) {
      KLOGE(LOG_MODULE_AVT, "{}: find no anim, handle = {}", "UpdateAnim", slot.handle);
      continue;
    }
    slot.time += dt;
    const UVAnimData& data = anim->second;
    const int32_t frame = PlayedFrame(data.fps, slot.time, data.frame_num, slot.loop, &slot.ended);
    for (const UVAnimClip& clip : data.clips) {
      // A clip with too few ids is skipped and its draw call gets no id from this slot.
      if (size_t(frame) >= clip.frame_ids.size()) continue;
      auto found = m_sampled.find(clip.name);
      if (found == m_sampled.end()) found = m_sampled.emplace(clip.name, Sampled{}).first;
      found.value() = Sampled{clip.frame_ids[size_t(frame)], pass};
    }
  }
  // Drops names that no slot sampled this time, for example after their slot went idle.
  for (auto it = m_sampled.begin(); it != m_sampled.end();)
    it = it->second.pass == pass ? std::next(it) : m_sampled.erase(it);

  UVFrameIdMap& layer = frame_id_maps[size_t(UVAnimLayer::Animation)];
  // Equal sizes plus every sampled name found with the same id means equal maps. The layer is then
  // left alone and UpdateState need not merge again.
  bool same = layer.size() == m_sampled.size();
  for (auto it = m_sampled.begin(); same && it != m_sampled.end(); ++it) {
    const auto found = layer.find(it->first);
    same = found != layer.end() && found->second == it->second.id;
  }
  if (!same) {
    layer.clear();
    for (const auto& [name, sampled] : m_sampled) layer.emplace(name, sampled.id);
    frame_ids_changed = true;
  }
  for (auto it = uv_configs.begin(); it != uv_configs.end(); ++it) it.value().time += dt;
  return true;
}

bool UVAnimComponentData::UpdateState() {
  if (frame_ids_changed) {
    frame_ids.clear();
    // Layers are visited in index order and overwrite by name: with Animation giving 4 and Host
    // giving 7, the draw call shows 7.
    for (const UVFrameIdMap& layer : frame_id_maps)
      for (const auto& [name, id] : layer) frame_ids[name] = id;
    frame_ids_changed = false;
  }
  for (auto bundle = uv_configs.begin(); bundle != uv_configs.end(); ++bundle) {
    const double t = bundle->second.time;
    for (auto it = bundle.value().configs.begin(); it != bundle.value().configs.end(); ++it) {
      UVConfig& config = it.value();
      switch (config.uv_anim_type) {
        case UVConfig::kSelfPlay:
          config.frame = PlayedFrame(config.uv_anim_fps_rate, t, config.uv_anim_frame_num, true);
          break;
        case UVConfig::kSelfPlayOnce:
          config.frame = PlayedFrame(config.uv_anim_fps_rate, t, config.uv_anim_frame_num, false);
          break;
        case UVConfig::kAnim: {
          const auto id = frame_ids.find(it->first);
          config.frame = id == frame_ids.end() ? 0 : id->second;
          break;
        }
        default: break;
      }
      // With 4 columns, scales 0.25 and 0.5 and frame 6, column is 2 and row is 1, giving (0.25,
      // 0.5, 0.5, 0.5). The column test also keeps the division from dividing by zero.
      if (config.use_uv_sheet && config.uv_anim_column > 0) {
        const int32_t column = config.frame % config.uv_anim_column;
        const int32_t row = config.frame / config.uv_anim_column;
        config.uv_scale_offset = glm::vec4(config.column_scale, config.row_scale, float(column) * config.column_scale,
                                           float(row) * config.row_scale);
      }
    }
  }
  return true;
}

}  // namespace Controller
