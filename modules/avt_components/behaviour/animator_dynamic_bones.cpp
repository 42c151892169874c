// The dynamic-bone controllers of an avatar's mesh packages: made and deleted as packages bind and
// unbind, switched by three control sources that must all allow them, stepped once a frame.
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The position is the enum value: SetupType casts the index, so "dynamicBone" gives type 0 and
// "dynamicBone_body_collision" type 1. Reordering the names without the enum would swap the
// controllers.
constexpr const char* kSetupNames[] = {"dynamicBone", "dynamicBone_body_collision"};

// Writes type only when the name matches; on false it keeps the caller's value.
bool SetupType(const std::string& name, DYNAMIC_BONE_TYPE& type) {
  for (int i = 0; i < 2; ++i)
    if (name == kSetupNames[i]) {
      type = static_cast<DYNAMIC_BONE_TYPE>(i);
      return true;
    }
  return false;
}

int TypeNumber(DYNAMIC_BONE_TYPE type) { return static_cast<int>(type); }

}  // namespace

// The separator keeps pairs apart: instance 1 with handle 23 gives "1_23_", instance 12 with
// handle 3 gives "12_3_".
std::string AnimatorComponent::DynamicBoneKey(uint32_t instance, int64_t handle) {
  return std::to_string(instance) + "_" + std::to_string(handle) + "_";
}

// The pointer leads into m_dynamic_bones and must not be kept past a RemoveDynamicBone of the same
// pair. Null means that nothing is bound for it.
DynamicBoneComponentData* AnimatorComponent::DynamicBoneRecord(uint32_t instance, int64_t handle) {
  const auto it = m_dynamic_bones.find(DynamicBoneKey(instance, handle));
  return it == m_dynamic_bones.end() ? nullptr : &it->second;
}

// Builds one record for the pair with up to one controller per type. Empty texts return before
// anything is touched, but once past that check the previous record is gone, even if no new
// controller can be made.
bool AnimatorComponent::AddDynamicBone(uint32_t instance, uint32_t handle,
                                       const std::unordered_map<std::string, std::string>& texts,
                                       const glm::mat4& root) {
  constexpr const char* kName = "AddDynamicBone";
  if (texts.empty()) return false;
  // emplace below does not overwrite an existing key, so without this removal the new record would
  // be dropped and its controllers would have no owner.
  RemoveDynamicBone(instance, handle);
  DynamicBoneComponentData record;
  // The root is set and the global matrices are computed before any controller is created on this
  // skeleton, the same order as in RefreshDynamicBone.
  SetRootBoneMat(m_bone_uid, glm::value_ptr(root));
  BoneLocalToGlobal(m_bone_uid);
  for (const auto& [name, text] : texts) {
    if (text.empty()) continue;
    DYNAMIC_BONE_TYPE type{};
    // An unknown name or a failed creation costs only its own text; the loop goes on with the
    // rest.
    if (!SetupType(name, type)) {
      KLOGE(LOG_MODULE_AVT, "{}: dynamicBone type name = {},  unknown type, instance_id = {}, handle = {}", kName, name,
            instance, handle);
      continue;
    }
    const uint32_t uid = CreateDynamicBoneControllerWithJson(m_bone_uid, text.c_str());
    if (uid == 0) {
      KLOGW(LOG_MODULE_AVT,
            "{}: CreateDynamicBoneControllerWithJson Failed!!!, instance_id = {}, handle = {}, dynamicBone type = {}",
            kName, instance, handle, name);
      continue;
    }
    // Two texts of one type cannot occur (the names are the map's keys).
    record.controllers[type] = uid;
    KLOGI(LOG_MODULE_AVT,
          "{}: CreateDynamicBoneControllerWithJson id = {}, instance_id = {}, handle = {}, dynamicBone type = {}",
          kName, uid, instance, handle, name);
  }
  // A uid of 0 is never stored, so an empty map means that no controller exists and there is
  // nothing to delete.
  if (record.controllers.empty()) return false;
  m_dynamic_bones.emplace(DynamicBoneKey(instance, handle), std::move(record));
  SelectDynamicBoneType(instance, int32_t(handle), DYNAMIC_BONE_TYPE::Default);
  return true;
}

// The record holds only library ids, so each controller has to be deleted by its uid before the
// entry that knows it is erased.
bool AnimatorComponent::RemoveDynamicBone(uint32_t instance, uint32_t handle) {
  const auto it = m_dynamic_bones.find(DynamicBoneKey(instance, handle));
  if (it == m_dynamic_bones.end()) return false;
  for (const auto& [type, uid] : it->second.controllers) {
    DeleteDynamicBoneController(uid);
    KLOGI(LOG_MODULE_AVT,
          "{}: DeleteDynamicBoneController id = {}, instance_id = {}, handle = {}, dynamicBone type = {}",
          "RemoveDynamicBone", uid, instance, handle, TypeNumber(type));
  }
  m_dynamic_bones.erase(it);
  return true;
}

// Only notes the choice; UpdateDynamicBone acts on it. A type without a controller in this record
// is refused, so the previous selection stays in force.
bool AnimatorComponent::SelectDynamicBoneType(uint32_t instance, int32_t handle, DYNAMIC_BONE_TYPE type) {
  if (type != DYNAMIC_BONE_TYPE::Default && type != DYNAMIC_BONE_TYPE::BodyCollision) return false;
  DynamicBoneComponentData* record = DynamicBoneRecord(instance, handle);
  if (!record || !record->controllers.count(type)) return false;
  record->selectedType = type;
  return true;
}

// The source's number is its bit in controlEnabled. A number outside the bitset changes nothing
// and still returns true, because the result only tells whether the record exists.
bool AnimatorComponent::SetDynamicBoneControl(uint32_t instance, int32_t handle, DYNAMIC_BONE_CONTROL_TYPE source,
                                              bool enable) {
  DynamicBoneComponentData* record = DynamicBoneRecord(instance, handle);
  if (!record) return false;
  const auto bit = static_cast<int32_t>(source);
  if (bit >= 0 && bit < int32_t(record->controlEnabled.size())) record->controlEnabled.set(size_t(bit), enable);
  return true;
}

// Stores the wanted set, and the next UpdateDynamicBone compares it with the applied one. Passing
// the same names again therefore causes no particle reset.
bool AnimatorComponent::SetDynamicBoneSpecialBoneData(uint32_t instance, int32_t handle,
                                                      const std::set<std::string>& names) {
  DynamicBoneComponentData* record = DynamicBoneRecord(instance, handle);
  if (!record) return false;
  record->specialBones = names;
  return true;
}

// Compares the wanted state of each record with the applied one, passes the differences to its
// controllers and then steps the selected one. The setters can thus be called at any point between
// frames.
void AnimatorComponent::UpdateDynamicBone(double seconds, const glm::mat4& root) {
  constexpr const char* kName = "UpdateDynamicBone";
  SetRootBoneMat(m_bone_uid, glm::value_ptr(root));
  for (auto& [key, record] : m_dynamic_bones) {
    // One cleared bit is enough to stop the record: it runs again only when each source has set
    // its own.
    const bool enabled = record.controlEnabled.all();
    const bool enableChanged = enabled != record.enabled;
    if (enableChanged) {
      record.enabled = enabled;
      KLOGI(LOG_MODULE_AVT, "{}: instance_id_handle_id = {}, enable_dynamic_bone = {}", kName, key, enabled);
    }
    const bool specialChanged = record.specialBones != record.appliedSpecialBones;
    // Taken over before the controller loop, while specialChanged keeps the old answer, so each
    // controller of the record still sees the change.
    if (specialChanged) record.appliedSpecialBones = record.specialBones;
    if (record.selectedType != record.appliedType) {
      record.appliedType = record.selectedType;
      KLOGI(LOG_MODULE_AVT, "{}: instance_id_handle_id = {}, dynamicBone_type = {}", kName, key,
            TypeNumber(record.appliedType));
    }
    // Refresh, reset and special bones go to each controller, also to those not selected or
    // currently disabled, so a later switch of type does not miss them.
    for (const auto& [type, uid] : record.controllers) {
      if (m_dynamic_bone_refresh) RefreshDynamicBoneController(uid);
      if (m_dynamic_bone_reset || enableChanged || specialChanged) ResetParticlesPositionDynamicBoneController(uid);
      if (specialChanged || m_dynamic_bone_refresh) {
        // All special bones are switched off first, so a name that left the set does not stay on.
        // A refresh repeats this even when the set is the same.
        SpecialBoneDataDisableAllDynamicBoneController(uid);
        for (const std::string& bone : record.specialBones)
          SpecialBoneDataEnableDynamicBoneController(uid, bone.c_str());
      }
      if (record.enabled && type == record.selectedType) UpdateDynamicBoneController(uid, seconds);
    }
  }
  // Cleared only after the last record, so that one request reaches each controller. Clearing
  // inside the loop would serve the first alone.
  m_dynamic_bone_refresh = false;
  m_dynamic_bone_reset = false;
}

// The callback runs while the map is being walked, so it must not add or remove dynamic bones.
void AnimatorComponent::ForEachDynamicBoneController(const std::function<void(uint32_t)>& call) const {
  for (const auto& [key, record] : m_dynamic_bones)
    for (const auto& [type, uid] : record.controllers) call(uid);
}

// Without now, only a flag is set and root is ignored; the next UpdateDynamicBone does the work
// with the root it is given. Several requests before that frame collapse into one.
void AnimatorComponent::ResetDynamicBone(bool now, const glm::mat4& root) {
  if (!now) {
    m_dynamic_bone_reset = true;
    return;
  }
  SetRootBoneMat(m_bone_uid, glm::value_ptr(root));
  ForEachDynamicBoneController([](uint32_t uid) { ResetParticlesPositionDynamicBoneController(uid); });
}

void AnimatorComponent::RefreshDynamicBone(bool now, const glm::mat4& root) {
  if (!now) {
    m_dynamic_bone_refresh = true;
    return;
  }
  // Unlike the immediate reset, a refresh also recomputes the global matrices, so the controllers
  // are refreshed from a skeleton that matches the new root.
  SetRootBoneMat(m_bone_uid, glm::value_ptr(root));
  BoneLocalToGlobal(m_bone_uid);
  ForEachDynamicBoneController([](uint32_t uid) { RefreshDynamicBoneController(uid); });
}

// The mode goes straight to the controllers that exist now and is not remembered here, so it does
// not carry over to ones created later. The two speed limit setters work the same way.
void AnimatorComponent::SetDynamicBoneTeleportMode(int mode) {
  ForEachDynamicBoneController([mode](uint32_t uid) { SetTeleportModeDynamicBoneController(uid, mode); });
}

void AnimatorComponent::SetDynamicBoneRootTranslateSpeedLimitMode(int mode) {
  ForEachDynamicBoneController([mode](uint32_t uid) { SetRootTranslateSpeedLimitMode(uid, mode); });
}

void AnimatorComponent::SetDynamicBoneRootRotateSpeedLimitMode(int mode) {
  ForEachDynamicBoneController([mode](uint32_t uid) { SetRootRotateSpeedLimitMode(uid, mode); });
}

void AnimatorComponent::PrintDynamicBone() {
  ForEachDynamicBoneController([](uint32_t uid) { PrintDynamicBoneController(uid, int(animator::DetailLevel::Low)); });
}

}  // namespace Controller
