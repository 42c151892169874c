// An instance's named colour: the recolour item of that name takes the colour, for the meshes
// and the head composition to read at their next update.
#include <glm/vec3.hpp>

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "utils/log.h"

namespace Controller {

bool Instance::SetColor(const ColorMap&, const std::unordered_map<std::string, ColorChangeItem>&, bool,
                        const std::string& name, std::vector<float>& values) {
  values.resize(3, 255.0f);
  const glm::vec3 rgb(values[0], values[1], values[2]);
  ColorChangeItem& item = state->color_change_items[name];
  item.name = name;
  item.SetRGB(rgb);
  if (name == "glass_color" || name == "glass_frame_color") item.intensity = item.hsv.z;
  state->appearance_dirty = true;
  KLOGI(LOG_MODULE_AVT, "{}: name = {}, color = [{}, {}, {}]", "SetColor", name, rgb.r, rgb.g, rgb.b);
  return true;
}

}  // namespace Controller
