#include "modules/avt_components/params/bundle_records.h"

#include <algorithm>

namespace Controller {

ColorTriggerItem::ColorTriggerItem(std::string& name, std::vector<float> values) : name(name) {
  values.resize(std::max<size_t>(values.size(), 3), 0.0f);
  color = glm::vec3(values[0], values[1], values[2]);
}

}  // namespace Controller
