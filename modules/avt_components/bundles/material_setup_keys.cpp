/*
 * Reads description keys, turns them into four-element parameters and defines, and binds textures
 * to slots for one material. Every typed read goes through one guarded reader, which falls back
 * when a key is absent and, on a value it cannot convert, either falls back with a log entry or
 * rethrows, depending on the lenient flag. Writes replace earlier entries of the same name, so the
 * later of two set-up steps wins. Texture lookups give null for a miss, and binding then turns
 * that null into a scene fallback or 0.
 */
#include "modules/avt_components/bundles/material_setup_keys.h"

#include <algorithm>
#include <exception>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/scene/material.h"
#include "utils/log.h"

namespace Controller {

namespace {

// A missing name and a name stored with a null texture look the same to callers, so both lead to
// the fallback.
std::shared_ptr<GLTexture> Find(const MaterialTextureTable& table, const std::string& name) {
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace

MaterialSetup::MaterialSetup(const std::string& name, const MaterialTextureTable& scene_textures,
                             const MaterialTextureTable& object_textures, const nlohmann::json& description,
                             Material& material, bool lenient)
    : name_(name),
      scene_(scene_textures),
      object_(object_textures),
      description_(description),
      material_(material),
      lenient_(lenient) {}

bool MaterialSetup::Has(const char* key) const { return JsonMember(description_, key) != nullptr; }

// The absent case returns before the try block, so it is never logged. Conversion errors from
// `read` are caught here, which is why the readers below can use throwing accessors freely.
template <class T, class ReadFn>
T MaterialSetup::ReadKey(const char* key, T fallback, ReadFn&& read) {
  const nlohmann::json* value = JsonMember(description_, key);
  if (!value) return fallback;
  try {
    return read(*value);
  } catch (const std::exception& e) {
    if (!lenient_) throw;
    // The same key may be read more than once, as "enable_cutout" is by the default type and again
    // for the render state; it is logged the first time only.
    if (FirstReport(std::string("key ") + key))
      KLOGE(LOG_MODULE_AVT, "{}: material {} key {} is invalid, its default is used: {}", "InitMaterialOld", name_,
            key, e.what());
    return fallback;
  }
}

float MaterialSetup::Scalar(const char* key, float fallback) {
  return ReadKey(key, fallback, [key](const nlohmann::json& v) { return JsonFloatOf(v, key); });
}

// All or nothing: `at` throws for a value that is not an array or has fewer than three elements,
// so [0.2, 0.4] yields the whole fallback, never a mix. Further elements are ignored.
glm::vec3 MaterialSetup::Colour(const char* key, glm::vec3 fallback) {
  return ReadKey(key, fallback, [key](const nlohmann::json& v) {
    return glm::vec3(JsonFloatOf(v.at(0), key), JsonFloatOf(v.at(1), key), JsonFloatOf(v.at(2), key));
  });
}

std::string MaterialSetup::TextureName(const char* key) {
  return ReadKey(key, std::string(), [](const nlohmann::json& v) { return v.get<std::string>(); });
}

void MaterialSetup::ScalarParams(std::initializer_list<ScalarKey> keys) {
  for (const ScalarKey& k : keys) Param(k.key, Scalar(k.key, k.fallback));
}

void MaterialSetup::PackedParam(const std::string& name, std::initializer_list<ScalarKey> keys) {
  glm::vec4 value(0.0f);
  glm::length_t i = 0;
  for (const ScalarKey& k : keys) {
    // A fifth key would be neither read nor written, which keeps the index inside the vector.
    if (i == value.length()) break;
    value[i++] = Scalar(k.key, k.fallback);
  }
  Param(name, value);
}

void MaterialSetup::ColourParam(const char* key, glm::vec3 fallback) { Param(key, glm::vec4(Colour(key, fallback), 0.0f)); }

void MaterialSetup::Param(const std::string& name, glm::vec4 value) {
  material_.m_vec4_params.insert_or_assign(name, value);
  material_.m_dirty = true;
}

void MaterialSetup::Define(const std::string& name, glm::vec4 value) { material_.m_defines.insert_or_assign(name, value); }

std::shared_ptr<GLTexture> MaterialSetup::Object(const std::string& name) const { return Find(object_, name); }
std::shared_ptr<GLTexture> MaterialSetup::Scene(const std::string& name) const { return Find(scene_, name); }
std::shared_ptr<GLTexture> MaterialSetup::ObjectThenScene(const std::string& name) const {
  std::shared_ptr<GLTexture> found = Object(name);
  return found ? found : Scene(name);
}

// Null both when the key is absent and when the object lacks the named texture; the scene table is
// not searched.
std::shared_ptr<GLTexture> MaterialSetup::ChangeMask() {
  return Has("tex_change_mask") ? Object(TextureName("tex_change_mask")) : nullptr;
}

std::shared_ptr<GLTexture> MaterialSetup::Bind(const std::string& slot, std::shared_ptr<GLTexture> texture,
                                               const char* fallback) {
  if (!texture && fallback) texture = Scene(fallback);
  if (!texture) {
    const std::string missing = fallback ? fallback : "";
    if (FirstReport("texture " + missing))
      KLOGE(LOG_MODULE_AVT, "{}: material {} slot {}: the scene has no texture {}, the slot gets none",
            "MaterialSetup::Bind", name_, slot, missing);
    // Written even on failure, so an earlier binding of the slot does not linger.
    material_.m_textures.insert_or_assign(slot, 0u);
    return nullptr;
  }
  material_.m_textures.insert_or_assign(slot, texture->GetTexture(0, false));
  return texture;
}

// The "key " and "texture " prefixes keep a key and a texture of the same name apart in the list.
bool MaterialSetup::FirstReport(const std::string& what) {
  if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return false;
  reported_.push_back(what);
  return true;
}

glm::vec4 WhiteChangeColour() { return glm::vec4(RGB2HSV(glm::vec3(255.0f)), 1.0f); }

}  // namespace Controller
