// A light package as the binding reads it: light.json's numeric and text parameters, its
// image-based lighting (nine spherical-harmonics coefficients and a specular environment texture),
// its light-mask and colour lookup textures, and the light animation of light.bin. It lives only
// for the binding call: the scene's light system copies it into a light component.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

#include "modules/avt_components/bundles/base_bundle.h"
#include "modules/avt_components/bundles/light_animation.h"

class CRawItem;
class DukValue;
class GLTexture;

namespace Controller {

class LightBundle : public BaseBundle {
 public:
  // Reads the bundle's "handle" and "name", then the package of the item with that handle; a
  // handle that names no item gives an empty bundle, logged.
  explicit LightBundle(DukValue& bundle);
  // Reads the item's package; no item gives an empty bundle.
  explicit LightBundle(CRawItem* item);

  // The bundle of a bound light item, or null (logged) when its light.json or light.bin is
  // malformed: the binding then adds no light.
  static std::shared_ptr<LightBundle> Create(DukValue& bundle);

  std::unordered_map<std::string, std::vector<float>> floatParams;
  std::unordered_map<std::string, std::string> stringParams;
  std::vector<glm::vec4> sh;  // nine (r, g, b, 0), or none
  std::shared_ptr<GLTexture> ibl_specular;
  LightAnimation lightAnimation;
  std::shared_ptr<GLTexture> tex_mask;
  std::shared_ptr<GLTexture> tex_lut;

 private:
  void ReadPackage(CRawItem* item);
};

}  // namespace Controller
