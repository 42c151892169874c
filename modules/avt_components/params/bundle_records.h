// Small records of the controller bundle: the trigger lists of "trigger_config.json" and the
// default material parameters of "materials/default_param.txt".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace Controller {

struct InitTriggerItem {
  std::string name;
  float duration = 0.0f;
};

struct ColorTriggerItem {
  // The first three values are the colour; missing channels are 0.
  ColorTriggerItem(std::string& name, std::vector<float> values);

  std::string name;
  glm::vec3 color{0.0f};
};

struct MaterialParamItem {
  enum Type : int32_t { kTexture = 0, kSlider = 1, kPair = 2, kColor = 3 };

  int32_t type = kTexture;
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 default_value{0.0f};
};

}  // namespace Controller
