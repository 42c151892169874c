// A mesh object made ready for drawing: per draw call the material keys its kind of part needs,
// method keys as codes and the shaders it is built from; over the object its bounding box,
// blendshape count and face-shape and AR-mask flags; last, the material upgrade.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/material_settings_reads.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

using json = nlohmann::json;
using MaterialType = Constants::MaterialType;
using Template = BundleTemplateType;

constexpr char kWho[] = "PreProcess";

// Head draw-call kinds of the constants' table; a name not in it is of this kind.
constexpr int32_t kOtherHeadDrawcall = 7;
constexpr int32_t kEyeRight = static_cast<int32_t>(Constants::HeadDrawCallMap::EyeRight);
constexpr int32_t kEyeLeft = static_cast<int32_t>(Constants::HeadDrawCallMap::EyeLeft);

// Packs kinds into one bit each, so a row tests its match with a single AND: Kinds({0, 5, 6, 7})
// is 1 + 32 + 64 + 128 = 225. A kind has to stay in 0..31 for the shift to be defined.
constexpr uint32_t Kinds(std::initializer_list<int32_t> kinds) {
  uint32_t bits = 0;
  for (int32_t k : kinds) bits |= 1u << k;
  return bits;
}
// Covers kinds 0 to 7, so the last one is kOtherHeadDrawcall. Rows of types that do not tell head
// parts apart use it, and a draw call with an unlisted name still matches them.
constexpr uint32_t kAnyKind = 0xFF;

// One key a part kind forces: a number, a text, or the glass colour of the material.
struct Forced {
  // kUnused is the default of the kind field, which lets a row list fewer than four keys: the
  // remaining array entries stay kUnused and ApplyForcedKeys passes over them.
  enum Kind { kUnused, kNumber, kText, kGlassColour };
  const char* key = nullptr;
  Kind kind = kUnused;
  double number = 0.0;
  const char* text = nullptr;
};
constexpr Forced Number(const char* key, double value) { return {key, Forced::kNumber, value, nullptr}; }
constexpr Forced Text(const char* key, const char* value) { return {key, Forced::kText, 0.0, value}; }
constexpr Forced GlassColour(const char* key) { return {key, Forced::kGlassColour, 0.0, nullptr}; }

// What a row also does after its keys.
enum class Fill { kNone, kHairChangeMask, kCartoonBaseColour };

// One line of the table that ForcedRowOf searches. The array has room for four keys, so a row with
// a fifth does not compile until the array grows.
struct ForcedRow {
  Template type;
  uint32_t head_kinds;
  MaterialType material;
  std::array<Forced, 4> keys;
  Fill fill = Fill::kNone;
};

// The two non-integral levels are single-precision values.
constexpr double kHatSpecular = static_cast<double>(0.15f);
// Widening keeps the float's rounding: the settings receive about 0.300000012, so comparing the
// stored number with the double literal 0.3 fails.
constexpr double kGlassAlpha = static_cast<double>(0.3f);

// The first row of the object's template type whose head kinds hold the draw call's wins;
// cloth, decoration, default and every other type get the default material and nothing else.
constexpr ForcedRow kForcedRows[] = {
    {Template::Avatar,
     Kinds({4}),
     MaterialType::Default,
     {Text("color_from", ""), Number("base_color_only", 1.0), Number("use_facebeauty", 1.0),
      Number("is_eyelash", 1.0)}},
    {Template::Avatar, Kinds({1}), MaterialType::Default,
     {Text("color_from", ""), Number("enable_directional_light_ao", 1.0)}},
    {Template::Avatar,
     Kinds({kEyeRight, kEyeLeft}),
     MaterialType::Nuvra,
     {Number("enable_directional_light_ao", 1.0), Number("enable_change_color", 1.0), Text("color_from", "iris_color")}},
    {Template::Avatar, Kinds({0, 5, 6, 7}), MaterialType::Nuvra, {Number("enable_directional_light_ao", 1.0)}},
    {Template::Body, kAnyKind, MaterialType::Nuvra, {}},
    {Template::Hair, kAnyKind, MaterialType::Hair, {}, Fill::kHairChangeMask},
    {Template::Hat,
     kAnyKind,
     MaterialType::Default,
     {Number("enable_change_color", 1.0), Number("use_alpha_as_mask", 1.0), Number("specular_level", kHatSpecular),
      Text("color_from", "hat_color")}},
    {Template::Glass,
     kAnyKind,
     MaterialType::Default,
     {GlassColour("color_from"), Number("enable_change_color", 1.0), Number("use_alpha_as_mask", 0.0),
      Number("alpha", kGlassAlpha)}},
    {Template::Facepup, Kinds({kEyeRight, kEyeLeft}), MaterialType::Koval, {Text("color_from", "iris_color")}},
    {Template::Facepup, Kinds({6}), MaterialType::Koval, {Text("color_from", "eyebrow_color")}},
    {Template::Facepup, Kinds({0, 1, 4, 5, 7}), MaterialType::Koval, {}},
    {Template::Cartoon, kAnyKind, MaterialType::Cartoon, {}, Fill::kCartoonBaseColour},
};
// Lives at namespace scope because ForcedRowOf hands it out by reference.
constexpr ForcedRow kDefaultRow{Template::Default, kAnyKind, MaterialType::Default, {}};

// Searches in table order and stops at the first match, so a narrower row must stand before a
// wider one of the same type. An Avatar draw call of kind 5 tests bit 32, misses the mask 16 of
// the first row and the mask 2 of the second, and is caught at the latest by the mask 225.
const ForcedRow& ForcedRowOf(Template type, int32_t head_kind) {
  for (const ForcedRow& row : kForcedRows)
    if (row.type == type && (row.head_kinds & (1u << head_kind))) return row;
  return kDefaultRow;
}

// Runs for draw calls of all template types, not just heads. A hair part whose name is not in the
// table gets 7, which the any-kind rows accept.
int32_t HeadDrawcallKind(const std::string& name) {
  const auto& table = g_controller_constants.head_drawcall_map;
  const auto it = table.find(name);
  return it == table.end() ? kOtherHeadDrawcall : static_cast<int32_t>(it->second);
}

// Writes the row's keys; returns the material type it set.
MaterialType ApplyForcedKeys(const ForcedRow& row, json& material, const std::string& name, const char* glass) {
  // The row's value replaces whatever the settings held. Since the writes go into the object's own
  // JSON and give the same result when repeated, PreProcess can run again on material settings it
  // has already changed.
  material["material_type"] = static_cast<int32_t>(row.material);
  for (const Forced& key : row.keys) {
    switch (key.kind) {
      case Forced::kUnused:
        break;
      case Forced::kNumber:
        material[key.key] = key.number;
        break;
      case Forced::kText:
        material[key.key] = key.text;
        break;
      case Forced::kGlassColour:
        // PreProcess chose this text from the transparency flags of the same material, as the
        // table itself cannot know it.
        material[key.key] = glass;
        break;
    }
  }
  // The older key only fills a gap: a tex_change_mask that is already present wins, and with
  // neither key nothing is written.
  if (row.fill == Fill::kHairChangeMask && !material.contains("tex_change_mask")) {
    if (const std::string* older = MaterialString(material, "tex_changemask", kWho, name))
      material["tex_change_mask"] = *older;
  } else if (row.fill == Fill::kCartoonBaseColour && !material.contains("tex_base_color")) {
    // Unlike the hair case this one always ends with a value: the albedo map if there is one,
    // otherwise the text "white".
    const std::string* albedo = MaterialString(material, "tex_albedo_map", kWho, name);
    material["tex_base_color"] = albedo ? *albedo : std::string("white");
  }
  return row.material;
}

// A method key given as a name becomes its code.
template <typename Code>
void MethodKeyAsCode(json& material, const char* key, const std::map<std::string, Code>& table, Code unknown,
                     bool fill_absent) {
  const auto it = material.find(key);
  // Two tests in one: an absent key goes on only with fill_absent, a present one only if it is a
  // string. A key already turned into a number is therefore left alone, which keeps a second
  // PreProcess from damaging codes written by the first.
  if (it == material.end() ? !fill_absent : !it->is_string()) return;
  Code code = unknown;
  if (it != material.end()) {
    const auto found = table.find(it->get_ref<const std::string&>());
    // A name the table does not know keeps the caller's fallback code, without a log line.
    if (found != table.end()) code = found->second;
  }
  material[key] = static_cast<int32_t>(code);
}

// The Nuvra type alone does not settle the shader: outside a head object it means frag_body, on a
// head's eyes frag_eye and on the head's other parts frag_head. The result refers into globals, so
// it must not outlive them.
const std::string& FragmentShader(const ControllerGlobalParams& globals, MaterialType type, bool head,
                                  int32_t head_kind) {
  // Member pointers let the table be fixed at compile time while the shader names come from
  // whichever globals are passed in.
  static constexpr std::pair<MaterialType, std::string ControllerGlobalParams::*> kShaders[] = {
      {MaterialType::Hair, &ControllerGlobalParams::frag_hair},
      {MaterialType::Koval, &ControllerGlobalParams::frag_facepup},
      {MaterialType::Cartoon, &ControllerGlobalParams::frag_cartoon},
  };
  if (type == MaterialType::Nuvra) {
    if (!head) return globals.frag_body;
    return head_kind == kEyeRight || head_kind == kEyeLeft ? globals.frag_eye : globals.frag_head;
  }
  for (const auto& [material, shader] : kShaders)
    if (material == type) return globals.*shader;
  return globals.frag_default;
}

// Clamping before the cast keeps a huge target list from turning into a negative count, which
// PreProcess would take for "none found yet".
int32_t TargetCount(const kelo::MeshPrimitive& drawcall) {
  return static_cast<int32_t>(std::min<size_t>(drawcall.morph.targets.size(), INT32_MAX));
}

// A box is three minima followed by three maxima. Widening {0, 0, 0, 1, 1, 1} by {-1, 0.5, 0, 0.5,
// 2, 1} gives {-1, 0, 0, 1, 2, 1}. Both sides need six values, which PreProcess ensures by its
// resize and its size checks.
void WidenBox(std::vector<float>& box, const float* other) {
  for (int i = 0; i < 3; ++i) box[i] = std::min(box[i], other[i]);
  for (int i = 3; i < 6; ++i) box[i] = std::max(box[i], other[i]);
}

}  // namespace

// Rewrites m_materials_json in place in one pass over the drawn primitives and gathers the
// object-wide values on the way. It reads m_draw_mesh, so queued replacements have to be carried
// out before it, and LazyUpdate drops the built materials after it because they came from the
// earlier settings.
void MeshComponentObject::PreProcess(std::shared_ptr<SceneParams> scene,
                                     std::shared_ptr<ControllerGlobalParams> globals) {
  // Leaves before any member is touched, so the values of an earlier run stay in place.
  if (!scene || !globals) {
    KLOGE(LOG_MODULE_AVT, "{}: no scene or no controller data, the object is not prepared", kWho);
    return;
  }
  const Template type = GetNameEnum();
  ControllerManager& manager = ControllerManager::GetInstance();
  m_bounding_box = scene->bounding_box;
  // Guarantees the six values WidenBox indexes. An empty scene box becomes six zeros, and the
  // finished box then contains the origin too.
  m_bounding_box.resize(6, 0.0f);
  // The loop can only raise this flag, so it has to be lowered first or a replaced material would
  // keep it set.
  m_depth_to_alpha_mask_in_ar_mode = false;
  // Fewest blendshape targets of the draw calls with materials, and of all draw calls.
  int32_t fewest_targets = -1;
  // -1 means no count yet. Draw calls without targets do not take part: counts of 5, 0 and 3 give
  // 3, not 0.
  int32_t fewest_of_all = -1;
  if (!m_materials_json.is_object() && !m_materials_json.is_null())
    KLOGW(LOG_MODULE_AVT, "{}: the material settings are no object, no draw call has a material", kWho);
  // An lvalue in both arms of the conditional avoids copying the primitives. The empty list is
  // allocated once and not destroyed, so no destructor runs for it at exit.
  static const auto& kNoDrawcalls = *new std::vector<kelo::MeshPrimitive>();
  for (const kelo::MeshPrimitive& drawcall : m_draw_mesh ? m_draw_mesh->primitives : kNoDrawcalls) {
    const std::string& name = drawcall.name;
    const int32_t head_kind = HeadDrawcallKind(name);
    const int32_t targets = TargetCount(drawcall);
    // Stands before the material checks on purpose: a draw call without a material still limits
    // the blendshape count below.
    if (targets > 0) fewest_of_all = fewest_of_all < 0 ? targets : std::min(fewest_of_all, targets);
    if (!m_materials_json.is_object()) continue;
    const auto found = m_materials_json.find(name);
    if (found == m_materials_json.end()) continue;
    json& material = *found;
    if (!material.is_object()) {
      KLOGW(LOG_MODULE_AVT, "{}: material {} is no object and counts as absent", kWho, name);
      continue;
    }
    const bool transparent = MaterialFlag(material, "has_transparency", kWho, name) ||
                             MaterialFlag(material, "enable_transparency", kWho, name);
    const char* glass = transparent ? "glass_color" : "glass_frame_color";
    // Lists longer than six carry more than the box; the first six are the box.
    if (drawcall.bounding.size() >= 6)
      WidenBox(m_bounding_box, drawcall.bounding.data());
    else if (type == Template::Avatar && scene->head_bounding_box.size() >= 6)
      WidenBox(m_bounding_box, scene->head_bounding_box.data());
    if (targets > 0) fewest_targets = fewest_targets < 0 ? targets : std::min(fewest_targets, targets);
    if (MaterialFlag(material, "depth_to_alpha_mask_in_ar_mode", kWho, name)) m_depth_to_alpha_mask_in_ar_mode = true;
    // Has to come before the colour binding, which reads the color_from written here, and before
    // the shader choice, which needs the returned type.
    const MaterialType material_type = ApplyForcedKeys(ForcedRowOf(type, head_kind), material, name, glass);
    for (const char* key : {"color_from", "outline_color_from"})
      if (const std::string* colour = MaterialString(material, key, kWho, name)) manager.BindColorSetterTo(*colour);
    // The two calls treat a missing key differently: color_change_type stays absent, while
    // alpha_change_type is filled with the Multiply code.
    MethodKeyAsCode(material, "color_change_type", g_controller_constants.color_change_type_map,
                    Constants::ColorChangeType::Hsv, false);
    MethodKeyAsCode(material, "alpha_change_type", g_controller_constants.alpha_change_type_map,
                    Constants::AlphaChangeType::Multiply, true);
    m_vertex_shader_names[name] = globals->vert_default;
    m_fragment_shader_names[name] = FragmentShader(*globals, material_type, m_mesh_role == kRoleHead, head_kind);
  }
  m_blendshape_count = m_draw_mesh ? m_draw_mesh->blendshape_cnt : 0;
  // Hair whose mesh reports 0 takes the smallest count among its draw calls with materials: 12 and
  // 8 give 8. If a draw call without a material has 5 targets, the next step lowers that to 5.
  if (type == Template::Hair && fewest_targets >= 0 && m_blendshape_count == 0) m_blendshape_count = fewest_targets;
  // The evaluator must not be asked for more blendshapes than a draw call has.
  if (fewest_of_all >= 0) m_blendshape_count = std::min(m_blendshape_count, fewest_of_all);
  // A face-shape choice past the targets the drawn mesh keeps (after a replacement) names no
  // blendshape of this object.
  if (m_draw_mesh) {
    // Drops choices for good, from the member itself; a group may end up empty but stays in the
    // map. With 50 blendshapes index 49 is kept and 50 goes.
    for (auto& [group, members] : m_facepup_bs_groups)
      std::erase_if(members, [&, &group = group](const auto& member) {
        const bool outside = member.second < 0 || member.second >= m_blendshape_count;
        if (outside)
          KLOGW(LOG_MODULE_AVT, "{}: face-shape {} of group {} is blendshape {}, outside 0..{}, and is skipped", kWho,
                member.first, group, member.second, m_blendshape_count - 1);
        return outside;
      });
  }
  // Starts from the general facial count, so it is the result when no choice lies below it. With a
  // count of 52 and choices 60 and 70 the lowest is 52 and the flag is set; a choice at index 0
  // clears it.
  int32_t lowest = scene->bs_map.m_num_general_facial_bs;
  for (const auto& [group, members] : m_facepup_bs_groups)
    for (const auto& [blendshape, index] : members) lowest = std::min(lowest, index);
  m_facepup_recompute = lowest != 0;
  UpgradeMaterials(std::move(globals));
}

}  // namespace Controller
