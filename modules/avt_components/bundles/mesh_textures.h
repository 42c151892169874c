// The textures of a mesh package, shared by every mesh object of its component: each image is
// decoded once per resolution into one of the component's two caches, and the objects hold
// references. GL textures are made on first use (the textures are lazy).
#pragma once

#include <memory>
#include <string>

#include "modules/avt_components/bundles/material_setup.h"

class CRawItem;

namespace Controller {

using TextureCache = std::shared_ptr<MaterialTextureTable>;

// Puts the texture `name` into `textures`, from the cache of its resolution or loaded from the
// package into that cache. A low-resolution request takes "small/" + name into the small cache
// and falls back to the full-resolution texture. Full-resolution textures are mipmapped up to
// `mipmap_levels` levels (0 or less: all). A name that loads in neither form changes nothing.
void LoadTextureFromRawItem(CRawItem* item, const std::string& name, bool use_small, const TextureCache& big_textures,
                            const TextureCache& small_textures, MaterialTextureTable& textures, int mipmap_levels);

}  // namespace Controller
