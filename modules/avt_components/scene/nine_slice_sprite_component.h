// A nine-slice sprite layer of an avatar scene: an image cut into a 3 x 3 grid whose corners keep
// their pixel size on screen while the edges and the centre stretch, for frames, bubbles and
// panels drawn at any size. The bundle's "globals.json" gives its textures and first parameters;
// the scene's settings change them later. The layer owns its geometry (one vertex buffer and
// vertex array) and its package textures; the program and the index buffer are the shared
// renderer's.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "modules/avt_components/scene/sprite_component.h"

class CRawItem;
class DukValue;
class GLTexture;
class Material;
namespace CVeraRUD {
class CZipFile;
}

namespace Controller {

class Sprite9Renderer;

class Sprite9Component : public SpriteComponent {
 public:
  // From a bound bundle's description ("UUID", "name", "handle"); the switch picks the "small/"
  // images where the package has them. A "globals.json" or "materials.json" that is not JSON,
  // or a "tex_" member or list element of the wrong kind, raises the JSON reader's error.
  Sprite9Component(DukValue& description, bool use_low_resolution_tex);
  // A layer of one package texture and no parameters, named "background".
  Sprite9Component(CRawItem* item, const std::string& texture_name, bool foreground, bool flag, const std::string& text,
                   const std::vector<float>& values);
  // Gives its geometry back to the context's deletion lists.
  ~Sprite9Component() override;

  int GetType() override { return kSprite9; }
  // Reads m_params into the size, offset, slice and flags; the package's "tex_live" (when it has
  // one) becomes the live texture again; the geometry is rebuilt at the next draw.
  void UpdateParams() override;
  // Builds the geometry when there is none and draws the live texture; nothing without a scene,
  // or with a renderer of another kind. time is unused: the layer has no animation.
  void Render(SceneParams* scene, SpriteRenderer* renderer, double time) override;
  // Releases the package textures' GL objects, the geometry and the material; the next draw
  // makes them again.
  void ReleaseGLResources() override;

  // Queues the vertex buffer and vertex array for deletion.
  void ReleaseVBO();
  // Reads the package's "materials.json", of which nothing is kept.
  void ReadMaterials(CRawItem* item);
  // The draw with the material's blend set, no geometry built and culling left alone.
  void _render(SceneParams* scene, Sprite9Renderer* renderer, double time);
  // The draw step: the live texture and the mask switch to the program, then the nine quads.
  void _renderStatic(SceneParams* scene, Sprite9Renderer* renderer);

  std::map<std::string, std::shared_ptr<GLTexture>> m_tex_map;
  std::shared_ptr<Material> m_material;
  glm::vec2 m_size{1.0f, 1.0f};
  glm::vec2 m_offset{0.0f, 0.0f};
  std::vector<float> m_slice{0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t m_vao = 0;
  uint32_t m_vbo = 0;
  // The archive the textures and settings came from, kept with the layer rather than the item.
  std::shared_ptr<CVeraRUD::CZipFile> m_package;

 private:
  void LoadTextures(CRawItem* item, const std::string& member, const std::string& file, bool use_small);
  void BuildGeometry(Sprite9Renderer& renderer);
};

}  // namespace Controller
