// The box that target positions of the instance are clamped to.
#include <algorithm>

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "utils/log.h"

namespace Controller {

void Instance::SetTargetPositionRange(const std::vector<float>& values) {
  State& s = *state;
  for (size_t i = 0; i < std::min<size_t>(values.size(), 3); ++i) s.model_move_range_min[i] = values[i];
  for (size_t i = 3; i < std::min<size_t>(values.size(), 6); ++i) s.model_move_range_max[i - 3] = values[i];
  const glm::vec3 lo = s.model_move_range_min, hi = s.model_move_range_max;
  KLOGI(LOG_MODULE_AVT, "{}: model_move_range_min = [{}, {}, {}], model_move_range_max = [{}, {}, {}]",
        "SetTargetPositionRange", lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

}  // namespace Controller
