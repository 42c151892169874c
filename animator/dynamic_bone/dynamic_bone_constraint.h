// Constraints between two dynamic-bone particles named by their bones, in one chain or in two
// chains of one controller. The spring pulls them toward their bones' present distance and may
// keep the segment between them out of colliders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "animator/base/base.h"
#include "animator/dynamic_bone/dynamic_bone_types.h"

namespace animator {

class DynamicBoneController;

class DynamicBoneConstraintBase : public Base {
 public:
  DynamicBoneConstraintBase(std::string a, std::string b);

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  virtual void SolverConstraint() = 0;
  virtual bool Collide() = 0;

  // Both join the same two bone names, in either order.
  bool CheckSame(DynamicBoneConstraintBase const& other) const;
  bool CheckSame(DynamicBoneConstraintBase const* other) const { return CheckSame(*other); }
  bool CheckSame(std::shared_ptr<DynamicBoneConstraintBase> const& other) const { return CheckSame(*other); }

  bool AddCollider(unsigned int uid);
  bool RemoveCollider(unsigned int uid);
  void ClearColliders() { m_Colliders.clear(); }

  DynamicBoneController* dynamicBoneController = nullptr;
  std::string pA;
  std::string pB;
  bool isCollider = false;
  float colliderRadius = 0;
  UidSet m_Colliders = MakeDynamicBoneTable<UidSet>();
  bool isInCollide = false;
};

class DynamicBoneConstraintSpring : public DynamicBoneConstraintBase {
 public:
  // The elasticity is a factor like the chains' and is clamped to [0, 1]: above about 2 the
  // solve overshoots further every step.
  DynamicBoneConstraintSpring(std::string a, std::string b, float elasticity);

  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;
  void SolverConstraint() override;
  bool Collide() override;

  float m_Elasticity;
};

}  // namespace animator
