// Appearance values an instance stores for its meshes to read at their next update.
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"

namespace Controller {

bool Instance::SetAlpha(const std::string& name, const std::vector<float>& values) {
  if (values.empty()) return false;
  state->alpha_values[name] = values[0];
  state->appearance_dirty = true;
  return true;
}

}  // namespace Controller
