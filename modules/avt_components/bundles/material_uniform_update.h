// The working values of one material uniform update of a draw call, shared by the update and its
// colour-source step, and the material writes both make.
#pragma once

#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/scene/material.h"

namespace Controller {

struct MaterialUniformUpdate {
  Constants::HeadDrawCallMap drawCallKind = static_cast<Constants::HeadDrawCallMap>(7);
  bool enableChangeColor = false;
  bool useAlphaAsMask = false;
  std::string changeMaskName;
  bool useChangeMask = false;
  glm::vec3 skinRatio{1.0f};
};

// A vector uniform; the next program update uploads the vectors again.
inline void SetVectorUniform(Material& material, const std::string& name, glm::vec4 value) {
  material.m_vec4_params.insert_or_assign(name, value);
  material.m_dirty = true;
}

inline void BindTextureUniform(Material& material, const std::string& sampler, uint32_t texture) {
  material.m_textures.insert_or_assign(sampler, texture);
}

}  // namespace Controller
