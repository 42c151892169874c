// The frame's blendshape parameters of an instance: its expression and facepup weights folded
// with what the animator's blendshape tree gives, the normal mode and the hat type, which every
// mesh object reads when it deforms.
#include <algorithm>
#include <vector>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/expression_facepup.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// Two cases force this mode: a non-zero facepup mode, or a positive value in either of the two
// tree entries that follow the general ones. Otherwise the scene's own setting stands.
constexpr int32_t kRecomputeAndMergeNormals = 2;

}  // namespace

void Instance::ComputeBlendshapeParams(std::shared_ptr<SceneParams> scene) {
  if (!scene) return;
  State& s = *state;
  ExprParams& params = s.expr_params;
  std::vector<float>& weights = params.weights;
  // The list is rebuilt from the instance's own expression on each call, so values the tree
  // appended last time don't pile up.
  weights.assign(s.extExpression.begin(), s.extExpression.end());
  params.update_normal_type = s.facepup_mode != 0 ? kRecomputeAndMergeNormals : scene->update_normal_type;

  const uint32_t id = entity.getId();
  const bool in_transition = scene->transition_system.IsInTransitExpression(id, TransitionCondition::no_track) ||
                             scene->transition_system.IsInTransitTongue(id, TransitionCondition::no_track);
  const size_t n = static_cast<size_t>(std::max(s.bs_map.m_num_general_facial_bs, 0));
  if (s.animator) {
    const std::vector<float>& tree = s.animator->UpdateBSTree(s.tracked_expression, s.face_tracked, in_transition);
    // The size test keeps both reads in range: with n = 52 the tree must hold at least 54 values
    // before entries 52 and 53 are looked at.
    if (tree.size() > n + 1 && (tree[n] > 0.0f || tree[n + 1] > 0.0f))
      params.update_normal_type = kRecomputeAndMergeNormals;
    // The tree replaces the general weights and supplies those the instance lacks. With n = 52, 60
    // own weights and 70 from the tree, 0 to 51 come from the tree, 52 to 59 stay the instance's
    // own and 60 to 69 are appended from the tree.
    const size_t m = std::min({weights.size(), tree.size(), n});
    std::copy_n(tree.begin(), m, weights.begin());
    if (tree.size() > weights.size()) weights.insert(weights.end(), tree.begin() + weights.size(), tree.end());
  }

  if (s.server_info) {
    AVTServerInfo& info = *s.server_info;
    if (!info.face_pup_runtime.empty()) {
      // In facepup mode the weights past the general ones are used in place of the stored
      // face_pup. The min keeps the start inside a list shorter than n, which then gives an empty
      // vector.
      std::vector<float> facepup =
          s.facepup_mode != 0 ? std::vector<float>(weights.begin() + std::min(n, weights.size()), weights.end())
                              : info.face_pup;
      ProcessExpressionFacePup(weights, info.face_pup_runtime, facepup, static_cast<int>(n),
                               scene->process_expression_facepup_power);
    }
    if (!info.eye_transform.empty()) {
      // The end stops at the size of the instance's own expression, so weights appended from the
      // tree don't reach the eyes. With nothing past n an empty list is still passed on.
      const size_t end = std::min(s.extExpression.size(), weights.size());
      UpdateOffsetNodeForEye(end > n ? std::vector<float>(weights.begin() + n, weights.begin() + end)
                                     : std::vector<float>());
    }
  }
  if (scene->log_expression) KLOGI(LOG_MODULE_AVT, "expr_final: {}", VectorToString(weights));
  params.hat_type = scene->avatar_system.GetHatType(scene->avatar_system.FGetInstance(entity));
}

// Reads the expr_params that ComputeBlendshapeParams fills, so that one has to run first in the
// frame.
void Instance::ComputeBlendshape(std::shared_ptr<SceneParams> scene) {
  for (const auto& object : mesh_objects)
    if (object) object->ComputeBlendshape(state->expr_params, this, scene);
  UpdateShareNormal();
}

}  // namespace Controller
