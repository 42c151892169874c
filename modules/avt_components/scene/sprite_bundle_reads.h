// What the background and nine-slice layers read alike from their bundles: the package images
// (with their "small/" copies) and the members of "globals.json".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class CRawItem;
class GLTexture;

namespace Controller {

class SpriteComponent;

// The package's image of that name with or without mipmaps, clamped, lazy (its GL object is made
// at its first use); null when there is none.
std::shared_ptr<GLTexture> LoadLazyTexture(CRawItem* item, const std::string& name, bool mipmap);

// With use_small the package's "small/" + file first, without mipmaps; otherwise, or when there
// is none, file itself with mipmaps. The texture is lazy; null when neither loads.
std::shared_ptr<GLTexture> LoadSpriteTexture(CRawItem* item, const std::string& file, bool use_small);

// Walks an object's members in name order: a "tex_" member goes to on_texture with its file name
// (a value that is not text raises the JSON reader's error); a number with a fraction or
// exponent and a number list become layer parameters; other text is ignored; any other kind is
// skipped with a warning. Anything but an object has no members.
void ReadSpriteGlobals(const nlohmann::json& globals, SpriteComponent& layer,
                       const std::function<void(const std::string& member, const std::string& file)>& on_texture);

}  // namespace Controller
