/*
 * Loads the images of sprite layers and sorts the members of their globals into textures and float
 * parameters. Both image loaders hand out lazy textures, and the globals reader leaves texture
 * loading to its callback.
 */
#include "modules/avt_components/scene/sprite_bundle_reads.h"

#include "core/gl/gl_texture.h"
#include "core/mesh/mesh_json.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr int kNoMipmap = 0;
constexpr int kMipmap = 1;
constexpr int kWrapClamp = 0;
constexpr int kAllMipLevels = -1;
constexpr char kTexturePrefix[] = "tex_";
constexpr char kSmallFolder[] = "small/";

// Searching backwards from position 0 can match only at the start: "tex_a" passes, "my_tex_a" does
// not.
bool IsTextureMember(const std::string& name) { return name.rfind(kTexturePrefix, 0) == 0; }

}  // namespace

std::shared_ptr<GLTexture> LoadLazyTexture(CRawItem* item, const std::string& name, bool mipmap) {
  std::shared_ptr<GLTexture> texture =
      LoadTextureReal(item, name, mipmap ? kMipmap : kNoMipmap, kWrapClamp, kAllMipLevels);
  if (texture) texture->setLazy();
  return texture;
}

std::shared_ptr<GLTexture> LoadSpriteTexture(CRawItem* item, const std::string& file, bool use_small) {
  std::shared_ptr<GLTexture> texture;
  // The assignment inside the condition lets a missing small copy leave the pointer null and fall
  // through to the full-size file.
  if (use_small && (texture = LoadLazyTexture(item, kSmallFolder + file, false))) {
    KLOGI(LOG_MODULE_AVT, "BackgroundComponent::BackgroundComponent: load small tex {}", file);
  } else if ((texture = LoadLazyTexture(item, file, true))) {
    KLOGI(LOG_MODULE_AVT, "BackgroundComponent::BackgroundComponent: load big tex {}", file);
  }
  return texture;
}

void ReadSpriteGlobals(const nlohmann::json& globals, SpriteComponent& layer,
                       const std::function<void(const std::string& member, const std::string& file)>& on_texture) {
  if (!globals.is_object()) return;
  // An object's members come in name order.
  for (const auto& [member, value] : globals.items()) {
    // The name is tested before the kind of value, so a "tex_" member never becomes a parameter.
    if (IsTextureMember(member)) {
      on_texture(member, value.get<std::string>());
    } else if (value.is_number_float()) {
      // A single number is stored as a list of one: 1.0 becomes {1.0f}, while 1 is an integer to
      // the JSON reader and ends in the warning.
      layer.SetParam(member, {value.get<float>()});
    } else if (value.is_array()) {
      layer.SetParam(member, kelo::NewJsonGetVector<float>(globals, member));
    } else if (!value.is_string()) {
      KLOGW(LOG_MODULE_AVT,
            "BackgroundComponent::BackgroundComponent: globals.json is invalid, memeber {} type is invalid", member);
    }
  }
}

}  // namespace Controller
