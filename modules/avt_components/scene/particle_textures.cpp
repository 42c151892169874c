/*
 * Turns script values into native textures and looks up the scene's shared ones by name, giving
 * null wherever there is no texture.
 */
#include "modules/avt_components/scene/particle_textures.h"

#include "core/gl/gl_texture.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "script/dukglue/types.h"

namespace Controller {

std::shared_ptr<GLTexture> ScriptTexture(const DukValue& value) {
  if (!value.is_object() || !value.context()) return nullptr;
  duk_context* ctx = value.context();
  // The reader works on a stack slot, so the value is pushed for it and popped again to leave the
  // script stack balanced.
  value.push();
  std::shared_ptr<GLTexture> texture = dukglue::detail::read_shared_object<GLTexture>(ctx, -1);
  duk_pop(ctx);
  return texture;
}

std::vector<std::shared_ptr<GLTexture>> ScriptTextures(DukValue& description, const std::string& key) {
  std::vector<std::shared_ptr<GLTexture>> textures;
  if (!description.is_object()) return textures;
  // Nulls are kept, so an index here matches the script array's.
  for (const DukValue& element : description[key].asVector<DukValue>()) textures.push_back(ScriptTexture(element));
  return textures;
}

std::shared_ptr<GLTexture> SceneTexture(const SceneParams& scene, const std::string& name) {
  auto it = scene.share_textures.find(name);
  return it == scene.share_textures.end() ? nullptr : it->second;
}

}  // namespace Controller
