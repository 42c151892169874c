/*
 * Writes a particle's state as a JSON object, either into memory of a caller's rapidjson document
 * or as a self-contained nlohmann value. Both methods list the same keys by hand, so a new field
 * has to be added to each. Inherited state is nested under "Base". A chain's dump includes this
 * object for each of its particles, and neither method changes the particle.
 */
#include "animator/dynamic_bone/dynamic_particle.h"

#include "animator/base/json_value.h"

namespace animator {

rapidjson::Value DynamicParticle::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& a = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  // rapidjson keeps only a reference to a literal key, which is fine as literals live as long as
  // the program. A key built at run time would have to be copied with the allocator.
  out.AddMember("Base", Base::PrintSelf(document, level), a);
  out.AddMember("m_Transform_nodename", to_value(m_Transform_nodename, document), a);
  out.AddMember("isEndLength", to_value(isEndLength, document), a);
  out.AddMember("m_ParentIndex", to_value(m_ParentIndex, document), a);
  out.AddMember("m_ChildrenIndex", to_value(m_ChildrenIndex, document), a);
  out.AddMember("m_Damping", to_value(m_Damping, document), a);
  out.AddMember("m_Elasticity", to_value(m_Elasticity, document), a);
  out.AddMember("m_Stiffness", to_value(m_Stiffness, document), a);
  out.AddMember("m_Inert", to_value(m_Inert, document), a);
  out.AddMember("m_Friction", to_value(m_Friction, document), a);
  out.AddMember("m_TorqueDamping", to_value(m_TorqueDamping, document), a);
  out.AddMember("m_Radius", to_value(m_Radius, document), a);
  out.AddMember("m_BoneLength", to_value(m_BoneLength, document), a);
  out.AddMember("m_isCollide", to_value(m_isCollide, document), a);
  out.AddMember("m_Position", to_value(m_Position, document), a);
  out.AddMember("m_PrevPosition", to_value(m_PrevPosition, document), a);
  out.AddMember("m_Forward", to_value(m_Forward, document), a);
  out.AddMember("m_RestForward", to_value(m_RestForward, document), a);
  out.AddMember("m_LocalForward", to_value(m_LocalForward, document), a);
  out.AddMember("m_EndOffset", to_value(m_EndOffset, document), a);
  out.AddMember("m_InitLocalPosition", to_value(m_InitLocalPosition, document), a);
  out.AddMember("m_InitLocalRotation", to_value(m_InitLocalRotation, document), a);
  // The returned value still points into the document's allocator, so it must not outlive the
  // document.
  return out;
}

nlohmann::json DynamicParticle::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  // nlohmann's dump() throws by default on malformed UTF-8, so the name is passed through
  // valid_utf8 first.
  out["m_Transform_nodename"] = valid_utf8(m_Transform_nodename);
  out["isEndLength"] = isEndLength;
  out["m_ParentIndex"] = m_ParentIndex;
  out["m_ChildrenIndex"] = m_ChildrenIndex;
  out["m_Damping"] = m_Damping;
  out["m_Elasticity"] = m_Elasticity;
  out["m_Stiffness"] = m_Stiffness;
  out["m_Inert"] = m_Inert;
  out["m_Friction"] = m_Friction;
  out["m_TorqueDamping"] = m_TorqueDamping;
  out["m_Radius"] = m_Radius;
  out["m_BoneLength"] = m_BoneLength;
  out["m_isCollide"] = m_isCollide;
  // Vectors and the rotation go through to_value, while the numbers, flags and index list above
  // convert directly.
  out["m_Position"] = to_value(m_Position);
  out["m_PrevPosition"] = to_value(m_PrevPosition);
  out["m_Forward"] = to_value(m_Forward);
  out["m_RestForward"] = to_value(m_RestForward);
  out["m_LocalForward"] = to_value(m_LocalForward);
  out["m_EndOffset"] = to_value(m_EndOffset);
  out["m_InitLocalPosition"] = to_value(m_InitLocalPosition);
  out["m_InitLocalRotation"] = to_value(m_InitLocalRotation);
  return out;
}

}  // namespace animator
