// Named colours of an instance: the head's target skin colour, the lip colour and the recolour
// items of every other part, and the settings of its face-detail layers. They are only stored and
// flagged here; the composition and the mesh materials read them later in the frame, and a colour
// that no bound draw call takes is said once, at the end of that frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <glm/common.hpp>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The value component of the grey (230, 230, 230): the hair colour at which its intensity is 1.
constexpr float kHairFullValue = 230.0f / 255.0f;

// The skin colour with remapping: warm hues drawn toward the palette's, saturation raised as the
// colour gets brighter.
glm::vec3 RemapSkin(const std::string& name, glm::vec3 rgb) {
  // The hue is a fraction of a full turn, which is why the log multiplies it by 360. The limits
  // below are in the same unit: 25/180 is 50 degrees and 1/6 is 60.
  const glm::vec3 hsv = RGB2HSV(rgb);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): color_hsv = [{}, {}, {}]", name, hsv.x * 360.0f, hsv.y,
        hsv.z);
  const double s = hsv.y;
  double h = hsv.x;
  // Strong saturation weakens the hue shift. The factor is 1 up to s = 0.45, where 0.1 / (0.45 -
  // 0.35) is also 1, so there is no jump; at s = 0.85 it has dropped to 0.2.
  const double factor = s > 0.45 ? static_cast<float>(0.1 / (s - 0.35)) : 1.0;
  // With factor 1 this halves the distance to 10 degrees: 20 becomes 15 and 50 becomes 30. The
  // next branch gives 30 at 50 degrees too and leaves 60 where it is, so the curve has no step at
  // either limit. Hues from 60 degrees up are kept.
  if (h < 25.0 / 180.0)
    h = static_cast<float>(h + factor * (1.0 / 72.0 - h / 2.0));
  else if (h < 1.0 / 6.0)
    h = static_cast<float>(h + factor * (2.0 * h - 1.0 / 3.0));
  const float v = hsv.z;
  // The eighth power keeps the added saturation near zero for dark colours: v = 0.45 adds about
  // 0.0008, v = 0.9 and above the full 0.2. The sum is capped at 1 below.
  const float d = v <= 0.9f ? 0.2f * std::pow(v / 0.9f, 8.0f) : 0.2f;
  const glm::vec3 remapped(static_cast<float>(h), std::min(1.0f, hsv.y + d), v);
  KLOGI(LOG_MODULE_AVT, "ControllerManager::SetParam({}): new color_hsv = [{}, {}, {}]", name, remapped.x * 360.0f,
        remapped.y, remapped.z);
  // Divided by 255 so the result has the same 0 to 1 scale as the colour stored without remapping.
  return HSV2RGB(remapped) / 255.0f;
}

// The colour a setter name changes: the palette forms are the same colours.
const std::string& SameColourAs(const std::string& name) {
  // The palette forms return references to these statics. Any other name returns the argument
  // itself, so that reference is good just as long as the caller's string lives.
  static const std::string &kSkin = kelo::KeptText("skin_color"), &kLip = kelo::KeptText("lip_color"),
                           &kHair = kelo::KeptText("hair_color");
  if (name == "avt_skin_color") return kSkin;
  if (name == "avt_lip_color") return kLip;
  if (name == "avt_hair_color") return kHair;
  return name;
}

void MarkHeadColour(Instance::State& s) {
  s.composition_dirty = true;
  s.appearance_dirty = true;
  s.head_color_overridden = true;
}

// The lip colour over the lip template of the instance's gender.
void UpdateLipScale(Instance::State& s, const Instance::ColorChangeItems& templates) {
  // Without a template for the gender the lip colour is simply divided by 255, so (204, 102, 51)
  // gives (0.8, 0.4, 0.2). The lower bound on the divisor keeps a black template channel from
  // causing a division by zero. It must run after lip_color is set.
  const auto it = templates.find(s.gender != 0 ? "female_lip_color" : "male_lip_color");
  const glm::vec3 divisor = it == templates.end() ? glm::vec3(255.0f) : it->second.rgb * 255.5f;
  s.lip_color_scale = s.lip_color / glm::max(divisor, glm::vec3(kMinColourChannel));
}

}  // namespace

bool Instance::SetColor(const ColorMap& tables, const ColorChangeItems& templates, bool remap, const std::string& name,
                        std::vector<float>& value) {
  if (value.empty()) return false;
  // Changes the caller's vector: missing channels become 255 and extra ones are dropped, so {128}
  // turns into {128, 255, 255}. The channels are on the 0 to 255 scale.
  value.resize(3, 255.0f);
  const glm::vec3 rgb(value[0], value[1], value[2]);
  State& s = *state;
  s.appearance_dirty = true;
  KLOGI(LOG_MODULE_AVT, "{}: name = {}, color = [{}, {}, {}]", "SetColor", name, rgb.r, rgb.g, rgb.b);

  if (name == "skin_color") {
    s.targetHeadColorIndex = GetSkinColorIndexFromColor(rgb, tables);
    // This form keeps the given colour, remapped or not, and stores the table index beside it. The
    // "avt_skin_color" form instead replaces the colour with the table's entry for that index.
    s.targetHeadColor = remap ? RemapSkin(name, rgb) : rgb / 255.0f;
    MarkHeadColour(s);
    const glm::vec3 c = s.targetHeadColor * 255.0f;
    KLOGI(LOG_MODULE_AVT, "{}({}): targetHeadColor = [{}, {}, {}]", "SetColor", name, c.r, c.g, c.b);
  } else if (name == "lip_color") {
    s.lip_color = rgb;
    s.lip_color_index = GetLipColorIndexFromColor(rgb, tables);
    UpdateLipScale(s, templates);
    s.lip_color_dirty = true;
    KLOGI(LOG_MODULE_AVT, "{}({}): lip_color = [{},{},{}]", "SetColor", name, rgb.r, rgb.g, rgb.b);
  } else if (name == "avt_skin_color") {
    s.targetHeadColorIndex = GetSkinColorIndexFromColor(rgb, tables);
    s.targetHeadColor = GetSkinColorOfIndex(s.targetHeadColorIndex, tables);
    MarkHeadColour(s);
    const glm::vec3 c = s.targetHeadColor * 255.0f;
    KLOGI(LOG_MODULE_AVT, "{}({}): value = [{},{},{}]", "SetColor", name, rgb.r, rgb.g, rgb.b);
    KLOGI(LOG_MODULE_AVT, "{}({}): targetHeadColorIndex = {}", "SetColor", name, s.targetHeadColorIndex);
    KLOGI(LOG_MODULE_AVT, "{}({}): targetHeadColor = [{},{},{}]", "SetColor", name, c.r, c.g, c.b);
  } else if (name == "avt_lip_color") {
    // The given colour serves just to pick the index; SetLipColorIndex then stores the table's
    // colour and sets the dirty flags itself.
    SetLipColorIndex(tables, templates, GetLipColorIndexFromColor(rgb, tables));
    KLOGI(LOG_MODULE_AVT, "{}({}): value = [{}, {}, {}]", "SetColor", name, rgb.r, rgb.g, rgb.b);
  } else {
    const bool hair = name == "avt_hair_color";
    const std::string& key = hair ? std::string("hair_color") : name;
    // The entry is created on first use and overwritten afterwards. Both hair names share the
    // entry "hair_color", though the intensity below is computed for the palette form alone.
    ColorChangeItem& item = s.color_change_items[key];
    item.name = key;
    item.SetRGB(rgb);
    if (name == "glass_color" || name == "glass_frame_color") {
      item.intensity = item.hsv.z;
    } else if (hair) {
      // Not clamped: a grey of 115 gives 0.5, and pure white about 1.11.
      item.intensity = item.hsv.z / kHairFullValue;
      KLOGI(LOG_MODULE_AVT, "{}({}): hair_color_intensity = {}", "SetColor", name, item.intensity);
    }
  }
  CheckColourReach(name);
  return true;
}

void Instance::CheckColourReach(const std::string& name) {
  State& s = *state;
  const std::string& colour = SameColourAs(name);
  auto has = [&colour](const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), colour) != list.end();
  };
  // A name waiting or already checked isn't queued again, so setting a colour in each frame can't
  // repeat the warning.
  if (!has(s.colours_checked) && !has(s.colours_to_check)) s.colours_to_check.push_back(colour);
}

void Instance::ReportUnreachedColours() {
  State& s = *state;
  for (std::string& colour : s.colours_to_check) {
    const bool taken = std::any_of(mesh_objects.begin(), mesh_objects.end(),
                                   [&colour](const auto& object) { return object && object->TakesColour(colour); });
    if (!taken)
      KLOGW(LOG_MODULE_AVT, "colour {} reaches no draw call of instance {}: no material of its bundles takes it",
            colour, entity);
    // Taken or not, the colour counts as checked from here on, so bundles bound later don't bring
    // it up again. The name is moved out after the log has used it, and the list of emptied
    // strings is cleared after the loop.
    s.colours_checked.push_back(std::move(colour));
  }
  s.colours_to_check.clear();
}

// The index is stored as given, and the colour is looked up before UpdateLipScale, which divides
// that colour by the template.
bool Instance::SetLipColorIndex(const ColorMap& tables, const ColorChangeItems& templates, int index) {
  State& s = *state;
  s.lip_color_index = index;
  s.lip_color = GetLipColorByIndex(index, tables);
  UpdateLipScale(s, templates);
  s.lip_color_dirty = true;
  s.appearance_dirty = true;
  KLOGI(LOG_MODULE_AVT, "{}: lip_color_index = {}, lip_color = [{},{},{}]", "SetLipColorIndex", index, s.lip_color.r,
        s.lip_color.g, s.lip_color.b);
  return true;
}

// The handle is compared with the component's m_uuid and the first match takes the value. A
// component that isn't bound yet can't be set: the call returns false and nothing is kept for
// later.
bool Instance::SetFaceBeautyComponentParam(int handle, const std::string& name, const std::vector<float>& value) {
  for (const std::shared_ptr<FaceDetailComponent>& component : face_detail_components) {
    if (!component || component->m_uuid != handle) continue;
    if (name == "blend_color") component->m_blend_color_set = true;
    // Stored before Update and the instance update run, so both work with the new value in place.
    component->m_params[name] = value;
    component->Update();
    component->UpdateInstaceState(this, 1);
    KLOGI(LOG_MODULE_AVT, "{}: param = {}, value = {}", "SetFaceBeautyComponentParam", name,
          VectorToString<float>(value));
    return true;
  }
  return false;
}

}  // namespace Controller
