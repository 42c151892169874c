// What a bound mesh object contributes to its instance's state, and takes back when unbound: the
// head's textures, colours, centre, blendshape map, face-shape presets and accessory fitting; the
// hat type, deformation, triggers, retarget target and flip-books of every kind.
#include <array>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/avatar_system.h"
#include "modules/avt_components/behaviour/uv_animation_manager.h"
#include "modules/avt_components/bundles/material_settings_reads.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/scene/scene_params.h"
#include "core/mesh/mesh.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {
namespace {

using json = nlohmann::json;

constexpr const char* kMaterialWho = "MeshComponentObject::UpdateInstanceStateMaterialRelated";
constexpr const char* kOthersWho = "UpdateInstanceStateOthers";
// MaterialNumberOr hands the type back as a float, so the constant is a float too; 4 is exact in
// that type, which makes the plain != comparison reliable.
constexpr float kCartoonMaterial = 4.0f;
// The slot a prepared blendshape map moves the tracked slot 46 to.
constexpr int kStaFrom = 46;
constexpr int kStaTo = 56;
// A face-shaping blendshape number n reads face_pup[n - 47].
constexpr int kFacepupFirst = 47;
// Each point takes three floats, so a head needs at least 24 values in m_feature_pos before
// FitAccessories may index it.
constexpr size_t kFeaturePoints = 8;

// Null when the scene shares no texture of that name; callers store that null as it is.
std::shared_ptr<GLTexture> SceneTexture(const SceneParams& scene, const char* name) {
  const auto it = scene.share_textures.find(name);
  return it == scene.share_textures.end() ? nullptr : it->second;
}

// The eye part a material marks, in the order they are tested; null for head skin.
std::shared_ptr<GLTexture>* EyePartSlot(const json& material, const std::string& name, Instance::State& state) {
  // The first flag that is set wins: a material marked both is_pupil and is_eyebrow fills
  // tex_pupil and leaves has_eyebrow_mesh alone.
  if (MaterialFlag(material, "is_pupil", kMaterialWho, name)) return &state.tex_pupil;
  if (MaterialFlag(material, "is_eyebrow", kMaterialWho, name)) {
    // A lookup with a side effect: the flag stays set until the head is unbound.
    state.has_eyebrow_mesh = true;
    return &state.eyebrow_texture;
  }
  if (MaterialFlag(material, "is_eyelash", kMaterialWho, name)) return &state.tex_eyelash;
  if (MaterialFlag(material, "is_eyelid", kMaterialWho, name)) return &state.tex_eyelid;
  return nullptr;
}

// The reference head's points in feature order: right, left, center, hat_left, hat_right,
// hat_front, hat_back, hat_top.
std::array<glm::vec3, kFeaturePoints> ReferencePoints(const SceneParams& s, bool female) {
  // Both lists must keep the order of the enum in FitAccessories, which indexes these points and
  // the mesh's own by the same numbers.
  if (female)
    return {s.female_ref_right,    s.female_ref_left,     s.female_ref_center,    s.female_ref_hat_left,
            s.female_ref_hat_right, s.female_ref_hat_front, s.female_ref_hat_back, s.female_ref_hat_top};
  return {s.male_ref_right,    s.male_ref_left,     s.male_ref_center,    s.male_ref_hat_left,
          s.male_ref_hat_right, s.male_ref_hat_front, s.male_ref_hat_back, s.male_ref_hat_top};
}

// glm matrices are stored by column, so m[3] is the translation column; its w stays 1.
glm::mat4 Translation(const glm::vec3& t) {
  glm::mat4 m(1.0f);
  m[3] = glm::vec4(t, 1.0f);
  return m;
}

}  // namespace

// A positive mode binds and any other mode takes back. The textures and colours are touched by a
// head only, but the face-shape group choices at the end are handled for every role.
void MeshComponentObject::UpdateInstanceStateMaterialRelated(Instance* instance, int mode,
                                                             std::shared_ptr<SceneParams> scene,
                                                             std::shared_ptr<ControllerGlobalParams>) {
  if (!instance || !instance->state || !scene) return;
  Instance::State& state = *instance->state;
  if (m_mesh_role == kRoleHead && mode > 0) {
    const std::shared_ptr<GLTexture> white = SceneTexture(*scene, "white");
    if (m_materials_json.is_object() && m_mesh) {
      // Several primitives may pass the tests below. Each eye part goes to its own slot, while for
      // head skin the last matching primitive decides the base texture and the average colour.
      for (const kelo::MeshPrimitive& drawcall : m_mesh->primitives) {
        const std::string& name = drawcall.name;
        const auto found = m_materials_json.find(name);
        if (found == m_materials_json.end() || !found->is_object()) continue;
        json& material = *found;
        // An absent setting reads as 0, so a material takes part only when it asks to.
        if (MaterialNumberOr(material, "use_facebeauty", 0.0f, kMaterialWho, name) == 0.0f) continue;
        const std::string* base = MaterialString(material, "tex_base_color", kMaterialWho, name);
        if (!base) continue;
        const auto own = m_textures.find(*base);
        // A texture that is named but not loaded is replaced by the scene's white one, whereas a
        // material that names none was skipped above.
        const std::shared_ptr<GLTexture> texture = own != m_textures.end() ? own->second : white;
        if (std::shared_ptr<GLTexture>* slot = EyePartSlot(material, name, state)) {
          *slot = texture;
          // Eye parts stop here, so they neither change the head's average colour nor mark the
          // composition dirty.
          continue;
        }
        // material refers into m_materials_json itself, so this write outlasts the call and the
        // unbinding branch does not restore it. Cartoon materials keep their own setting.
        if (MaterialNumberOr(material, "material_type", 0.0f, kMaterialWho, name) != kCartoonMaterial)
          material["enable_change_color"] = 0;
        // With a beauty texture the composition starts from the scene's zero_alpha texture instead
        // of the material's, and zero_alpha_blank below records that choice for the instance.
        state.head_base_texture = m_use_beauty_texture ? SceneTexture(*scene, "zero_alpha") : texture;
        // The scene's average is set first and replaced only by a usable array: [0.8, 0.6, 0.5] is
        // taken, [0.8, 0.6] is logged and ignored, and a missing key falls back silently.
        state.avg_main_color = scene->avg_head_color;
        const json* average = JsonMember(material, "average_color");
        if (average && average->is_array() && average->size() >= 3 && (*average)[0].is_number() &&
            (*average)[1].is_number() && (*average)[2].is_number())
          state.avg_main_color = glm::vec3((*average)[0].get<float>(), (*average)[1].get<float>(),
                                           (*average)[2].get<float>());
        else if (average)
          KLOGW(LOG_MODULE_AVT, "{}: material {} key average_color is no array of three numbers and counts as absent",
                kMaterialWho, name);
        state.composition_dirty = true;
        state.avgHeadColor = state.avg_main_color;
        KLOGI(LOG_MODULE_AVT, "MeshComponentObject::UpdateInstanceState: update avgHeadColor = [{}, {}, {}]",
              state.avgHeadColor.x, state.avgHeadColor.y, state.avgHeadColor.z);
        // An overridden target colour survives a change of head; only the average it is compared
        // with follows the new one.
        if (!state.head_color_overridden) state.targetHeadColor = state.avgHeadColor;
        state.beauty_composition = m_compose_head_texture;
        state.zero_alpha_blank = m_use_beauty_texture;
      }
    }
    // A donor never prepared its box, and a box no draw call widened has no centre.
    const std::vector<float>& box = m_bounding_box;
    // The first three values are the minimum and the last three the maximum: (-1, 0, -1) to (1, 2,
    // 1) gives the centre (0, 1, 0). The test is <= so that a flat box still counts.
    if (!IsDrawcallDonor() && box.size() >= 6 && box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5])
      state.head_center = glm::vec3(box[0] + box[3], box[1] + box[4], box[2] + box[5]) * 0.5f;
  } else if (m_mesh_role == kRoleHead) {
    // These resets do not ask which object filled the state, so when heads are swapped the old one
    // has to be unbound before the new one is bound.
    state.beauty_composition = state.zero_alpha_blank = false;
    state.head_base_texture.reset();
    state.avg_main_color = glm::vec3(1.0f);
    state.tex_pupil.reset();
    state.eyebrow_texture.reset();
    state.tex_eyelash.reset();
    state.tex_eyelid.reset();
    state.has_eyebrow_mesh = false;
    // The two averages part here: avg_main_color went to white above, while avgHeadColor returns
    // to the scene's default and so gives the target colour a real skin average.
    state.avgHeadColor = scene->avg_head_color;
    if (!state.head_color_overridden) state.targetHeadColor = state.avgHeadColor;
    state.composition_dirty = true;
  }
  // Entries are keyed by group alone: the last object bound decides a group's choice, and
  // unbinding removes the group whatever value it holds.
  for (const auto& [group, choice] : m_facepup_bs_group_choice) {
    if (mode > 0) state.facepup_bs_group_choice[group] = choice;
    else state.facepup_bs_group_choice.erase(group);
  }
}

// The binding half returns early and the rest undoes it. What is registered under the object's
// UUID is removed by the same UUID, so a new registration here needs its counterpart below.
void MeshComponentObject::UpdateInstanceStateOthers(Instance* instance, int mode, std::shared_ptr<SceneParams> scene,
                                                    std::shared_ptr<ControllerGlobalParams> globals) {
  if (!instance || !instance->state || !scene) return;
  Instance::State& state = *instance->state;
  // Both flags are raised on binding and unbinding alike, before any branch.
  state.component_state_dirty = true;
  state.appearance_dirty = true;
  const int32_t uuid = GetUUID();
  const auto items = scene->avatar_system.FGetInstance(instance->entity);
  const auto uv_record = scene->uv_animation_manager.FGetInstance(instance->entity);
  const bool hat = m_mesh_role == kRoleHat || m_mesh_role == kRoleHat2;
  if (mode > 0) {
    if (hat) scene->avatar_system.SetHatType(items, m_hat_type);
    else if (m_mesh_role == kRoleHead) UpdateHeadState(instance, mode, scene);
    if (m_mesh_component) {
      if (state.animator) state.animator->AddDeformationConfig(uuid, m_mesh_component->m_deformation_config);
      scene->AddComponentTriggers(instance, this, m_mesh_component->m_trigger_component, globals);
    }
    if (m_enable_body_track) {
      // The hash given with the bone map identifies it later: the unbinding half compares it to
      // learn whether this object's map is still the current one.
      state.retargeter.SetTargetBonemap(m_mesh_component ? m_mesh_component->m_bone_map_text : std::string(),
                                        m_bone_map.hashCode);
      if (m_mesh_component)
        if (const auto it = m_mesh_component->m_collide_configs.find("default");
            it != m_mesh_component->m_collide_configs.end())
          state.retargeter.SetTargetCollisionConfig(it->second);
      const std::vector<char>& gestures = scene->retargeter_buffer.default_target_twohands_gestures;
      // With no gesture data the retargeter keeps whatever gesture configuration it already had.
      if (gestures.empty()) KLOGW(LOG_MODULE_AVT, "{}: no default_target_twohands_gestures config", kOthersWho);
      else state.retargeter.SetTwoHandsGestureConfig(gestures);
      KLOGI(LOG_MODULE_AVT, "UpdateInstanceStateOthers: update rigging_retargeter target bonemap!");
    }
    if (!m_uv_configs.empty()) scene->uv_animation_manager.AddBundleUVConfig(uv_record, uuid, m_uv_configs);
    return;
  }
  if (hat) scene->avatar_system.SetHatType(items, 0);
  else if (m_mesh_role == kRoleHead) UpdateHeadState(instance, mode, scene);
  // If an object with a different bone map has been bound since, the hashes differ and its map is
  // left in place.
  if (m_enable_body_track && state.retargeter.GetTargetBonemapHashCode() == m_bone_map.hashCode) {
    state.retargeter.ClearTargetBoneMap();
    KLOGI(LOG_MODULE_AVT, "{}: clear rigging retargeter target bone map!", kOthersWho);
  }
  if (state.animator) state.animator->RemoveDeformationConfig(uuid);
  scene->DeleteComponentTriggers(instance, this);
  // What the update registered, and no more: a bundle without UV animations has none to remove.
  if (!m_uv_configs.empty()) scene->uv_animation_manager.RemoveBundleUVConfig(uv_record, uuid);
}

// UpdateInstanceStateOthers is the caller and has already checked the instance and its state, so
// neither is tested again here.
void MeshComponentObject::UpdateHeadState(Instance* instance, int mode, const std::shared_ptr<SceneParams>& scene) {
  Instance::State& state = *instance->state;
  // May be null. Binding then still sets the head object and gender and still fits accessories,
  // but skips everything read from the server info.
  const std::shared_ptr<AVTServerInfo> info = m_mesh_component ? m_mesh_component->m_server_info : nullptr;
  if (mode <= 0) {
    // Only this object's own pointer is cleared, so a head bound in the meantime stays registered.
    if (state.head_mesh_object == this) state.head_mesh_object = nullptr;
    if (!state.gender_overridden) state.gender = 0;
    // The same condition as on binding: the map is reset only if this head's groups had changed
    // it.
    if (info && !info->expr_bs_group.empty()) state.bs_map.Reset(scene->bs_map);
    state.server_info.reset();
    state.feature_pose_enabled = false;
    state.feature_rest_matrices.fill(glm::mat4(1.0f));
    // Each pose is three rows of a 3x4 identity.
    for (auto* rows : {&state.feature_pose_rows_a, &state.feature_pose_rows_b})
      for (size_t i = 0; i < rows->size(); ++i) {
        (*rows)[i] = glm::vec4(0.0f);
        (*rows)[i][static_cast<glm::length_t>(i % 3)] = 1.0f;
      }
    return;
  }
  state.head_mesh_object = this;
  // Has to come before FitAccessories at the end, which picks the male or female reference points
  // by state.gender.
  if (!state.gender_overridden) state.gender = m_gender;
  if (info) {
    state.server_info = info;
    const std::vector<int>& groups = info->expr_bs_group;
    if (!groups.empty()) {
      // A short list counts as zeros at its end. Groups {52, 1, 4} give the map the counts 52, 4,
      // 1, 0, because the third entry is passed ahead of the second.
      const auto count = [&groups](size_t i) { return i < groups.size() ? groups[i] : 0; };
      // Counts come as basic facial, tongue, oral cavity, ext.
      const BSMap map(BS_MAP_FROM_MESH, count(0), count(2), count(1), count(3), {{kStaFrom, kStaTo}});
      // Must run before extExpression is sized below, since that size includes the map's general
      // facial count.
      state.bs_map.Update(map);
    }
    if (info->face_pup.empty()) {
      KLOGI(LOG_MODULE_AVT, "MeshComponentObject::UpdateInstaceState: face pup info not exist!!!");
    } else {
      // One zeroed weight for each face_pup value and each general facial blendshape: 20 and 52
      // give 72. Earlier weights are discarded.
      state.extExpression.assign(info->face_pup.size() + static_cast<size_t>(state.bs_map.m_num_general_facial_bs),
                                 0.0f);
      KLOGI(LOG_MODULE_AVT, "{}: init state->extExpression", kOthersWho);
      auto& parts = state.facepup_group_set;
      // Starts again from four parts switched off, so presets of a previous head do not linger.
      parts = {{"Face", false}, {"Eye", false}, {"Mouth", false}, {"Nose", false}};
      if (!info->facepup_keys.empty() && !info->bs_range.empty() && !info->delta_bs.empty()) {
        static const std::string& kPreset = kelo::KeptText("preset_");
        for (const auto& [name, index] : info->facepup_keys) {
          // Searching backwards from position 0 can match only there, which makes this a
          // starts-with test.
          if (name.rfind(kPreset, 0) != 0) continue;
          // Signed arithmetic: index 50 gives slot 3, and index 40 gives -7, which the next test
          // rejects instead of wrapping to a huge number.
          const long long slot = static_cast<long long>(index) - kFacepupFirst;
          // Written as a negated > so that a NaN value is rejected together with zero and negative
          // ones.
          if (slot < 0 || slot >= static_cast<long long>(info->face_pup.size()) || !(info->face_pup[slot] > 0.0f))
            continue;
          // For "preset_Eye_Nose" the scan starts at 7, finds the underscore at 10 and marks
          // "Eye", then starts at 11, finds no other and marks "Nose". A part outside the four
          // defaults gets an entry of its own.
          size_t start = kPreset.size();
          while (true) {
            const size_t end = name.find('_', start);
            const std::string piece = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
            parts[piece] = true;
            KLOGI(LOG_MODULE_AVT, "MeshComponentObject::UpdateInstaceState: UpdateInstaceState: facepup with preset {}",
                  piece);
            if (end == std::string::npos) break;
            start = end + 1;
          }
        }
      }
      std::string summary;
      for (const auto& [part, on] : parts) summary += part + ": " + (on ? "1" : "0") + ",";
      KLOGI(LOG_MODULE_AVT, "MeshComponentObject::UpdateInstaceState: preset facepup type: {}", summary);
    }
    if (m_use_brow_texture) {
      // Fills the same slot as an is_eyebrow material, and sets it to null when the bundle has no
      // brow.png.
      const auto brow = m_textures.find("brow.png");
      state.eyebrow_texture = brow == m_textures.end() ? nullptr : brow->second;
      const glm::vec4 area = info->brow_area;
      const float width = static_cast<float>(info->texture_width);
      const float height = static_cast<float>(info->texture_height);
      // All four sizes are divisors or must be real. A 1024 by 1024 texture with area (256, 128,
      // 512, 256) gives (0.25, 0.125, 2, 4): the offset as a fraction of the texture, then the
      // texture's size relative to the area.
      if (area.z > 0.0f && area.w > 0.0f && width > 0.0f && height > 0.0f)
        state.eyebrow_offset_size = glm::vec4(area.x / width, area.y / height, width / area.z, height / area.w);
      else
        KLOGW(LOG_MODULE_AVT, "{}: brow area or head texture size is 0, the brow placement is kept", kOthersWho);
    }
  }
  // Outside the server info block, so a head without that info is fitted too. With fewer than 24
  // values the accessory state is left untouched.
  if (m_feature_pos.size() >= kFeaturePoints * 3) FitAccessories(state, *scene);
}

// Builds the matrices that carry accessories from the reference head to this one: plain moves for
// seven of the points and a scaled move for the centre.
void MeshComponentObject::FitAccessories(Instance::State& state, const SceneParams& scene) const {
  state.feature_pose_enabled = true;
  const std::array<glm::vec3, kFeaturePoints> r = ReferencePoints(scene, state.gender != 0);
  std::array<glm::vec3, kFeaturePoints> p;
  for (size_t i = 0; i < kFeaturePoints; ++i)
    p[i] = glm::vec3(m_feature_pos[3 * i], m_feature_pos[3 * i + 1], m_feature_pos[3 * i + 2]);
  enum { kRight, kLeft, kCenter, kHatLeft, kHatRight, kHatFront, kHatBack, kHatTop };
  // The distance between the right and left points stands for head size. If it is 0.06 on the
  // reference and 0.066 on this head, s becomes 1.1.
  const float reference = glm::distance(r[kRight], r[kLeft]);
  float s = 1.0f;
  if (reference > 0.0f && std::isfinite(reference)) s = glm::distance(p[kLeft], p[kRight]) / reference;
  else KLOGW(LOG_MODULE_AVT, "{}: the reference eye points coincide, glasses and hats keep their size", kOthersWho);
  KLOGI(LOG_MODULE_AVT, "MeshComponentObject::UpdateInstaceState: glass hat scale = {}", s);
  auto& o = state.feature_rest_matrices;
  // The slots do not follow the point order: left comes before right here, and hat top before hat
  // back at the end.
  o[0] = Translation(p[kLeft] - r[kLeft]);
  o[1] = Translation(p[kRight] - r[kRight]);
  glm::mat4 centre(1.0f);
  // Only width and height are scaled; depth keeps its factor of 1, which is why the z offset below
  // has no s.
  centre[0][0] = s;
  centre[1][1] = s;
  // Scaling about the origin also moves the reference centre, so the offset makes up for it: with
  // s = 2, a reference y of 1.5 and a target of 3.2, the offset is 0.2 and 2 * 1.5 + 0.2 lands on
  // 3.2.
  centre[3] = glm::vec4(p[kCenter].x - s * r[kCenter].x, p[kCenter].y - s * r[kCenter].y, p[kCenter].z - r[kCenter].z,
                        1.0f);
  o[2] = centre;
  // The hat points are only moved; s is applied in slot 2 alone.
  o[3] = Translation(p[kHatLeft] - r[kHatLeft]);
  o[4] = Translation(p[kHatRight] - r[kHatRight]);
  o[5] = Translation(p[kHatFront] - r[kHatFront]);
  o[6] = Translation(p[kHatTop] - r[kHatTop]);
  o[7] = Translation(p[kHatBack] - r[kHatBack]);
}

}  // namespace Controller
