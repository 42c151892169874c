/*
 * Keeps the flip-book records of a scene's avatar entities and changes them on request. Calls that
 * take an index go through Record, which refuses bad ones, then edit the record's maps, clocks and
 * flags. Nothing is sampled at that point: the per-frame UpdateAnim and UpdateState pick the
 * changes up, and GetUVState reads what the last UpdateState left in the configs.
 */
#include "modules/avt_components/behaviour/uv_animation_manager.h"

#include <utility>

#include "utils/log.h"

namespace Controller {
namespace {

// Every slot and config clock back to 0, keeping what plays where.
void Rewind(UVAnimComponentData& record) {
  // The handle and loop flag stay as they are. Clearing ended along with the time matters, since
  // PlayAnimation restarts a play-once run on the strength of that flag.
  for (auto it = record.playing_states.begin(); it != record.playing_states.end(); ++it) {
    it.value().ended = false;
    it.value().time = 0.0;
  }
  for (auto it = record.uv_configs.begin(); it != record.uv_configs.end(); ++it) it.value().time = 0.0;
}

}  // namespace

UVAnimComponentData* FUVAnimationManager::Record(Index index, const char* operation) {
  // Shares the check with the const overload. Casting const away is sound here because this
  // overload is only reachable on a non-const manager, whose records are not const either.
  return const_cast<UVAnimComponentData*>(std::as_const(*this).Record(index, operation));
}

const UVAnimComponentData* FUVAnimationManager::Record(Index index, const char* operation) const {
  if (index.asValue() == 0 || index.asValue() >= m_store.Size()) {
    KLOGW(LOG_MODULE_AVT, "{}: invalid record index = {}", operation, index.asValue());
    return nullptr;
  }
  return &m_store.At(index.asValue());
}

bool FUVAnimationManager::AddBundleUVConfig(Index index, int32_t handle, const UVConfigMap& configs) {
  constexpr const char* kName = "AddBundleUVConfig";
  // Tested before the index, so a mesh bundle without flip-books is turned down without a warning
  // in the log.
  if (configs.empty()) return false;
  UVAnimComponentData* record = Record(index, kName);
  if (!record) return false;
  if (record->uv_configs.count(handle)) {
    KLOGW(LOG_MODULE_AVT, "{}: same bundle has been added, handle = {}", kName, handle);
    return false;
  }
  // operator[] creates the entry with its clock at 0; the configs get their first frames at the
  // next UpdateState.
  record->uv_configs[handle].configs = configs;
  KLOGI(LOG_MODULE_AVT, "{}: add bundle, handle = {}", kName, handle);
  return true;
}

bool FUVAnimationManager::RemoveBundleUVConfig(Index index, int32_t handle) {
  constexpr const char* kName = "RemoveBundleUVConfig";
  UVAnimComponentData* record = Record(index, kName);
  if (!record) return false;
  if (!record->uv_configs.erase(handle)) {
    KLOGW(LOG_MODULE_AVT, "{}: find no bundle, handle = {}", kName, handle);
    return false;
  }
  KLOGI(LOG_MODULE_AVT, "{}: remove bundle, handle = {}", kName, handle);
  return true;
}

bool FUVAnimationManager::AddBundleUVAnim(Index index, int32_t handle, const UVAnimData& data) {
  constexpr const char* kName = "AddBundleUVAnim";
  UVAnimComponentData* record = Record(index, kName);
  if (!record) return false;
  if (record->uv_anims.count(handle)) {
    KLOGW(LOG_MODULE_AVT, "{}: same bundle has been added, handle = {}", kName, handle);
    return false;
  }
  record->uv_anims.emplace(handle, data);
  KLOGI(LOG_MODULE_AVT, "{}: add bundle, handle = {}", kName, handle);
  // A slot stays in the map once made, even when RemoveBundleUVAnim leaves it idle. An animation
  // added to an idle slot therefore waits for PlayAnimation too.
  if (!record->playing_states.count(data.layer_hash_code)) {
    UVAnimPlayingState slot;
    slot.handle = handle;
    record->playing_states.emplace(data.layer_hash_code, slot);
    KLOGI(LOG_MODULE_AVT, "{}: play anim bundle(handle = {}), for layer(hash_code = {})", kName, handle,
          data.layer_hash_code);
  }
  return true;
}

bool FUVAnimationManager::RemoveBundleUVAnim(Index index, int32_t handle) {
  constexpr const char* kName = "RemoveBundleUVAnim";
  UVAnimComponentData* record = Record(index, kName);
  if (!record) return false;
  if (!record->uv_anims.count(handle)) {
    KLOGW(LOG_MODULE_AVT, "{}: find no item, handle = {}", kName, handle);
    return false;
  }
  // Slots are released before the animation is erased. One still naming the handle would make
  // UpdateAnim log an error on every frame.
  for (auto it = record->playing_states.begin(); it != record->playing_states.end(); ++it) {
    if (it->second.handle != handle) continue;
    UVAnimPlayingState& slot = it.value();
    slot.ended = false;
    slot.time = 0.0;
    slot.handle = -1;
    KLOGI(LOG_MODULE_AVT, "{}: stop play anim bundle(handle = {}), for layer(hash_code = {})", kName, handle,
          it->first);
  }
  record->uv_anims.erase(handle);
  KLOGI(LOG_MODULE_AVT, "{}: remove bundle, handle = {}", kName, handle);
  return true;
}

bool FUVAnimationManager::Control(Index index, const char* operation, bool pause, bool rewind) {
  if (UVAnimComponentData* record = Record(index, operation)) {
    // Pausing stops UpdateAnim for the record, so the config clocks stand still along with the
    // slots. UpdateState still runs, and new Host or Expression ids keep showing.
    record->paused = pause;
    if (rewind) Rewind(*record);
  }
  KLOGI(LOG_MODULE_AVT, "{}: called", operation);
  return true;
}

// The two flags are pause and rewind. After StopAnimation the self-playing configs return to frame
// 0 at the next UpdateState, while the Animation layer keeps its last sampled ids until the record
// runs again.
bool FUVAnimationManager::StartAnimation(Index index) { return Control(index, "StartAnimation", false, false); }
bool FUVAnimationManager::PauseAnimation(Index index) { return Control(index, "PauseAnimation", true, false); }
bool FUVAnimationManager::StopAnimation(Index index) { return Control(index, "StopAnimation", true, true); }
bool FUVAnimationManager::ResetAnimation(Index index) { return Control(index, "ResetAnimation", false, true); }

bool FUVAnimationManager::PlayAnimation(Index index, int32_t handle, bool is_loop) {
  constexpr const char* kName = "PlayAnimation";
  UVAnimComponentData* record = Record(index, kName);
  if (!record) return false;
  // Comes before the lookup, so the record starts running even when the handle turns out to be
  // unknown.
  record->paused = false;
  const auto anim = record->uv_anims.find(handle);
  if (anim == record->uv_anims.end()) {
    KLOGW(LOG_MODULE_AVT, "{}: find no anim, handle = {}", kName, handle);
    return false;
  }
  const uint64_t layer = anim->second.layer_hash_code;
  // AddBundleUVAnim makes a slot for each new hash and removal keeps it, so a held animation
  // normally finds one.
  const auto found = record->playing_states.find(layer);
  if (found == record->playing_states.end()) {
    KLOGE(LOG_MODULE_AVT, "{}: no layer(hash_code = {}) for anim bundle(handle = {})", kName, layer, handle);
    return false;
  }
  UVAnimPlayingState& slot = found.value();
  slot.loop = is_loop;
  if (slot.handle == handle) {
    // A finished run would otherwise stay on its last frame. A run still under way keeps its time,
    // so asking for the same animation every frame does not restart it.
    if (!is_loop && slot.ended) {
      slot.ended = false;
      slot.time = 0.0;
    }
    KLOGI(LOG_MODULE_AVT, "{}: anim is already playing, handle = {}, is_loop = {}", kName, handle, is_loop);
  } else {
    // Another bundle takes over the slot from its own first frame; the one that played before
    // stays in uv_anims and can be played again.
    slot.ended = false;
    slot.time = 0.0;
    slot.handle = handle;
    KLOGI(LOG_MODULE_AVT, "{}: play anim(handle = {}) for layer(hash_code = {}), is_loop = {}", kName, handle, layer,
          is_loop);
  }
  return true;
}

bool FUVAnimationManager::SetFrameIDMap(Index index, UVAnimLayer layer, const UVFrameIdMap& ids) {
  const auto slot = static_cast<int32_t>(layer);
  // The enum may carry any int32_t value through a cast, so the range is checked before it indexes
  // the array.
  if (slot < 0 || slot >= int32_t(kUVAnimLayerCount)) return false;
  UVAnimComponentData* record = Record(index, "SetFrameIDMap");
  if (!record) return false;
  UVFrameIdMap& stored = record->frame_id_maps[size_t(slot)];
  // Callers may pass the same ids every frame; comparing first spares UpdateState a merge of all
  // layers.
  if (stored != ids) {
    stored = ids;
    record->frame_ids_changed = true;
  }
  return true;
}

bool FUVAnimationManager::GetUVState(Index index, int32_t handle, const std::string& name, int& frame,
                                     glm::vec4& uv) const {
  // The values are copies of the last computed state. A config added since then still reports the
  // frame and rectangle it was added with.
  const UVAnimComponentData* record = Record(index, "GetUVState");
  if (!record) return false;
  const auto bundle = record->uv_configs.find(handle);
  if (bundle == record->uv_configs.end()) return false;
  const auto config = bundle->second.configs.find(name);
  if (config == bundle->second.configs.end()) return false;
  frame = config->second.frame;
  uv = config->second.uv_scale_offset;
  return true;
}

bool FUVAnimationManager::UpdateAnim(double dt) {
  // Starts at 1 because record 0 is the reserved one, which Record refuses as well.
  for (uint32_t i = 1; i < m_store.Size(); ++i) m_store[i].UpdateAnim(dt);
  return true;
}

bool FUVAnimationManager::UpdateState() {
  // Paused records are included. For them the clocks have not moved, but layers set since the last
  // call still need merging.
  for (uint32_t i = 1; i < m_store.Size(); ++i) m_store[i].UpdateState();
  return true;
}

}  // namespace Controller
