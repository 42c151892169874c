// The working values of one material uniform update of a draw call, shared by the update and its
// colour-source step, and the material writes both make.
#pragma once

#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/scene/material.h"

namespace Controller {

class Instance;
class SceneParams;

struct MaterialUniformUpdate {
  // The avatar the material is drawn for, and its scene (null when it has none).
  const Instance* instance = nullptr;
  const SceneParams* scene = nullptr;
  Constants::HeadDrawCallMap drawCallKind = static_cast<Constants::HeadDrawCallMap>(7);
  bool enableChangeColor = false;
  bool useAlphaAsMask = false;
  std::string changeMaskName;
  bool useChangeMask = false;
  glm::vec3 skinRatio{1.0f};
};

// A vector uniform; the next program update uploads the vectors again. A name already set makes
// no text.
inline void SetVectorUniform(Material& material, std::string_view name, glm::vec4 value) {
  AssignByName(material.m_vec4_params, name, value);
  material.m_dirty = true;
}

inline void BindTextureUniform(Material& material, std::string_view sampler, uint32_t texture) {
  AssignByName(material.m_textures, sampler, texture);
}

}  // namespace Controller
