// An instance's blendshape parameters of one frame, read by every mesh object's blendshape
// computation.
#pragma once

#include <cstdint>
#include <vector>

namespace Controller {

struct ExprParams {
  // The expression slots in the order of the instance's blendshape map, then the facepup values,
  // then any slots the animator's blendshape tree adds.
  std::vector<float> weights;
  // Read instead of weights by one kind of mesh object; the instance leaves it empty.
  std::vector<float> secondary_weights;
  int32_t update_normal_type = 0;  // 0 keep, 1 recompute, 2 recompute and merge split vertices
  int32_t hat_type = 0;
};

}  // namespace Controller
