// Facepup sliders cannot move the eyeballs through blendshapes: the head carries per-slot eye
// offsets, blended here by the frame's facepup weights onto the eye bones.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr size_t kEyeRecordFloats = 8;

// Translation (3), rotation x, y, z, w (4), scale (3): the layout of the animator's TRS transform.
std::vector<float> EmptyTRS() { return {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}; }

void Accumulate(std::vector<float>& trs, const float* record, float w) {
  for (int i = 0; i < 3; ++i) trs[i] += record[i] * w;
  trs[7] += record[3] * w;
  trs[8] = trs[7];
  trs[9] = trs[7];
}

}  // namespace

void Instance::UpdateOffsetNodeForEye(std::vector<float> weights) {
  const State& s = *state;
  if (!s.server_info || s.server_info->eye_transform.empty() || !s.animator) return;
  const std::vector<float>& eyes = s.server_info->eye_transform;
  if (!weights.empty()) {
    float rest = 0.0f;
    for (size_t i = 1; i < weights.size(); ++i) rest += weights[i];
    weights[0] = 1.0f - rest;
  }
  const size_t records = eyes.size() / kEyeRecordFloats;
  if (records != weights.size())
    KLOGE(LOG_MODULE_AVT, "{}: facepup.size() = {} != eye_transform.size() = {}", "UpdateOffsetNodeForEye",
          weights.size(), records);
  // Without a whole record there is no neutral pose to scale by: the eyes stay as they are.
  if (records == 0) return;
  std::map<std::string, std::vector<float>> transforms{{"Eye_L", EmptyTRS()}, {"Eye_R", EmptyTRS()}};
  std::vector<float>& left = transforms["Eye_L"];
  std::vector<float>& right = transforms["Eye_R"];
  for (size_t i = 0; i < std::min(records, weights.size()); ++i) {
    const float* record = eyes.data() + i * kEyeRecordFloats;
    Accumulate(left, record, weights[i]);
    Accumulate(right, record + 4, weights[i]);
  }
  s.animator->TransformSkeletonTRS(transforms, 0);
}

}  // namespace Controller
