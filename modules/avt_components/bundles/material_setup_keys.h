// One material set-up in progress: its description keys read by kind, its writes into the
// material, and its texture slots bound from the object's and the scene's tables.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/material_setup.h"

namespace Controller {

class MaterialSetup {
 public:
  // Lenient: a key of the wrong JSON type is logged once and takes its default; otherwise the
  // JSON library's error leaves the reader.
  MaterialSetup(const std::string& name, const MaterialTextureTable& scene_textures,
                const MaterialTextureTable& object_textures, const nlohmann::json& description, Material& material,
                bool lenient);

  const std::string& name() const { return name_; }
  Material& material() { return material_; }

  bool Has(const char* key) const;
  // Numbers and booleans (true 1, false 0).
  float Scalar(const char* key, float fallback);
  bool Flag(const char* key) { return Scalar(key, 0.0f) > 0.5f; }
  // Elements 0, 1 and 2 of an array, each a scalar.
  glm::vec3 Colour(const char* key, glm::vec3 fallback);
  // A string; empty when absent.
  std::string TextureName(const char* key);

  struct ScalarKey {
    const char* key;
    float fallback;
  };
  // Each key as the parameter of its own name, (v, 0, 0, 0), in order.
  void ScalarParams(std::initializer_list<ScalarKey> keys);
  // Up to four keys, read in order, as the elements of one parameter; the rest are 0.
  void PackedParam(const std::string& name, std::initializer_list<ScalarKey> keys);
  // (r, g, b, 0).
  void ColourParam(const char* key, glm::vec3 fallback);

  // Insert-or-assign; a parameter also marks the material's uniforms changed.
  void Param(const std::string& name, glm::vec4 value);
  void Param(const std::string& name, float value) { Param(name, glm::vec4(value, 0.0f, 0.0f, 0.0f)); }
  void Define(const std::string& name, glm::vec4 value);

  // The texture of that exact name, null when the table lacks it or holds no texture under it.
  std::shared_ptr<GLTexture> Object(const std::string& name) const;
  std::shared_ptr<GLTexture> Scene(const std::string& name) const;
  std::shared_ptr<GLTexture> ObjectThenScene(const std::string& name) const;
  // The object's change mask, when the description names one the object holds.
  std::shared_ptr<GLTexture> ChangeMask();

  // Binds `texture`, or the scene's `fallback` when it is null, to the slot and returns it; with
  // neither the slot gets 0 (logged once per missing name) and null is returned.
  std::shared_ptr<GLTexture> Bind(const std::string& slot, std::shared_ptr<GLTexture> texture, const char* fallback);
  // The slot of the key's name, from the object texture the key names.
  void ObjectSlot(const char* key, const char* fallback) { Bind(key, Object(TextureName(key)), fallback); }

 private:
  template <class T, class ReadFn>
  T ReadKey(const char* key, T fallback, ReadFn&& read);
  // True the first time this set-up meets the problem.
  bool FirstReport(const std::string& what);

  const std::string& name_;
  const MaterialTextureTable& scene_;
  const MaterialTextureTable& object_;
  const nlohmann::json& description_;
  Material& material_;
  bool lenient_;
  std::vector<std::string> reported_;
};

// The set-up of each material type, over one set-up in progress.
void SetUpCommon(MaterialSetup& setup);
void SetUpDefault(MaterialSetup& setup);
void SetUpNuvraHead(MaterialSetup& setup);
void SetUpNuvraBody(MaterialSetup& setup);
void SetUpHair(MaterialSetup& setup);
void SetUpKoval(MaterialSetup& setup);
void SetUpCartoon(MaterialSetup& setup);

// (0, 0, 1, 1): white's hue, saturation and value, at intensity 1.
glm::vec4 WhiteChangeColour();

}  // namespace Controller
