/*
 * Turns a texture name into a shared texture, asking the caches before the package. A
 * low-resolution request tries the small cache and then the "small/" entry; if both fail, it goes
 * on to the full-resolution cache and entry. A loaded texture goes into the caller's table and, if
 * there is one, the cache of its resolution, so the next request for it ends at the cache.
 */
#include "modules/avt_components/bundles/mesh_textures.h"

#include "core/gl/gl_texture.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr int kNoMipmap = 0;
constexpr int kMipmapped = 1;
constexpr int kClampToEdge = 0;

// The cached texture of that name into `textures`; false when the cache has none.
bool FromCache(const TextureCache& cache, const std::string& name, MaterialTextureTable& textures) {
  if (!cache) return false;
  auto it = cache->find(name);
  // A null entry counts as a miss, so the package is tried again.
  if (it == cache->end() || !it->second) return false;
  textures[name] = it->second;
  return true;
}

// A texture loaded from the package entry, made lazy, into the cache and `textures`.
bool Load(CRawItem* item, const std::string& entry, const std::string& name, int mipmap, int levels,
          const TextureCache& cache, MaterialTextureTable& textures) {
  std::shared_ptr<GLTexture> texture = LoadTextureReal(item, entry, mipmap, kClampToEdge, levels);
  // A failed load leaves both tables untouched, so no null texture is stored.
  if (!texture) return false;
  texture->setLazy();
  // Stored under the plain name, not the entry path: "small/a.png" is kept as "a.png", the key
  // FromCache looks up.
  if (cache) (*cache)[name] = texture;
  textures[name] = std::move(texture);
  return true;
}

}  // namespace

void LoadTextureFromRawItem(CRawItem* item, const std::string& name, bool use_small, const TextureCache& big_textures,
                            const TextureCache& small_textures, MaterialTextureTable& textures, int mipmap_levels) {
  if (name.empty()) return;
  if (use_small) {
    if (FromCache(small_textures, name, textures)) {
      KLOGI(LOG_MODULE_AVT, "MeshComponentObject::MeshComponentObject: skip load small tex {}", name);
      return;
    }
    if (Load(item, "small/" + name, name, kNoMipmap, -1, small_textures, textures)) {
      KLOGI(LOG_MODULE_AVT, "MeshComponentObject::MeshComponentObject: load small tex {}", name);
      return;
    }
  }
  if (FromCache(big_textures, name, textures)) {
    KLOGI(LOG_MODULE_AVT, "MeshComponentObject::MeshComponentObject: skip load big tex {}", name);
    return;
  }
  if (Load(item, name, name, kMipmapped, mipmap_levels, big_textures, textures))
    KLOGI(LOG_MODULE_AVT, "MeshComponentObject::MeshComponentObject: load big tex {}", name);
}

}  // namespace Controller
