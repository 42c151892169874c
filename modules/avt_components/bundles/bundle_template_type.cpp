/*
 * Turns a bundle's script name into a template type through a hash map, and that type into a
 * component kind through an array indexed by the enum's value. The enum values, the name map and
 * the kind array have to agree, because the array is read by position alone.
 */
#include "modules/avt_components/bundles/bundle_template_type.h"

#include <array>
#include <unordered_map>

namespace Controller {
namespace {

// Indexed by template type, for the types below Sprite9.
constexpr std::array<int32_t, 22> kComponentKinds = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                                     2, 3, 4, 5, 6, 7, 7, 6, 6, 6, 6};

using T = BundleTemplateType;

// The name table; built on first use under the thread-safe start of a function-local static.
const std::unordered_map<std::string, BundleTemplateType>& bundle_template_name_map() {
  // The map is allocated once and never deleted, so a lookup during static destruction still finds
  // it intact.
  static const auto& table = *new std::unordered_map<std::string, BundleTemplateType>{
      {"avatar", T::Avatar},
      {"body", T::Body},
      {"hair", T::Hair},
      {"cloth", T::Cloth},
      {"hat", T::Hat},
      {"glass", T::Glass},
      {"decoration", T::Decoration},
      {"facepup", T::Facepup},
      {"default", T::Default},
      {"cartoon", T::Cartoon},
      {"animation", T::Animation},
      {"face_detail", T::FaceDetail},
      {"camera", T::Camera},
      {"light", T::Light},
      {"background", T::Background},
      {"data", T::Data},
      {"flower_particle", T::FlowerParticle},
      {"portal_particle", T::PortalParticle},
      {"item_data", T::ItemData},
      {"eyelid", T::Eyelid},
      {"deformation_value", T::DeformationValue},
      {"age_level", T::AgeLevel},
      {"sprite9", T::Sprite9},
  };
  return table;
}

}  // namespace

BundleTemplateType GetBundleTemplateType(const std::string& name) {
  const auto& table = bundle_template_name_map();
  const auto it = table.find(name);
  return it == table.end() ? BundleTemplateType::Unknown : it->second;
}

int32_t BundleComponentKind(BundleTemplateType type) {
  const auto index = static_cast<int32_t>(type);
  // The range check keeps Sprite9 (22) and Unknown (23) off the 22-entry array, and both give 9.
  // For example, "portal_particle" is type 17 and gives kind 7, while "eyelid" is 19 and gives 6.
  return index >= 0 && index < static_cast<int32_t>(kComponentKinds.size()) ? kComponentKinds[index] : 9;
}

}  // namespace Controller
