// Shared helpers of the dynamic-bone tests: small skeletons built from bone lists, a controller
// over them, and a spring that counts the simulation steps it is run in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/animation/node_trees.h"
#include "animator/dynamic_bone/dynamic_bone.h"
#include "animator/dynamic_bone/dynamic_bone_collider.h"
#include "animator/dynamic_bone/dynamic_bone_constraint.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"

namespace kelo::test {

struct BoneSpec {
  std::string name;
  std::string parent;  // empty: a top bone
  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};
};

// A tree of those bones (local layout) with its global matrices computed.
std::shared_ptr<animator::NodeTrees> MakeTree(std::vector<BoneSpec> const& bones);
// A straight chain "b0" -> "b1" -> ... of count bones, each `spacing` below its parent along -y,
// the first at `origin`.
std::shared_ptr<animator::NodeTrees> MakeStraightChain(int count, glm::vec3 origin, float spacing);

// A constraint that does nothing but count the simulation steps it is solved in.
class StepCounter : public animator::DynamicBoneConstraintBase {
 public:
  StepCounter() : DynamicBoneConstraintBase("", "") {}
  void SolverConstraint() override { ++steps; }
  bool Collide() override { return false; }
  int steps = 0;
};

// The global translation of a bone.
glm::vec3 BonePosition(animator::NodeTrees& tree, std::string const& name);

}  // namespace kelo::test
