// A background layer of an avatar scene, or the background or foreground image of a mesh
// package. From a background bundle it holds the bundle's textures, an optional image sequence
// with its frame clock, the typed values its parameters give, the pan and rotation of its image
// and its procedural shape layers ("materials.json"). It is drawn through the shared background
// renderer: as a textured cube, as shape layers, or flat (a still image with an optional live
// texture over it, or the current frame of the sequence).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "modules/avt_components/scene/background_animation_layer.h"
#include "modules/avt_components/scene/sprite_component.h"

class CRawItem;
class DukValue;
class GLTexture;
class Material;
class GLProgramNew;

namespace Controller {

class BackgroundRenderer;

class BackgroundComponent : public SpriteComponent {
 public:
  // From a bound bundle's description ("UUID", "name", "handle"); the switch picks the "small/"
  // images where the package has them. A "globals.json" or "materials.json" that is not JSON, or a
  // member the reader cannot convert, raises the JSON reader's error. A description naming no
  // item gives an empty background (logged).
  BackgroundComponent(DukValue& description, bool use_low_resolution_tex);
  // One image of a mesh package, with its recolouring mask and average colour (0 to 1).
  BackgroundComponent(CRawItem* item, const std::string& tex_name, bool is_foreground, bool enable_change_color,
                      const std::string& change_mask_name, glm::vec3 average_color);
  ~BackgroundComponent() override;

  int GetType() override { return kBackground; }
  void ResetAnimation() override;
  // The 1-based number of the frame shown over the frame count; 0 without frames.
  float GetAnimationProgress() override;
  void EnableAnimationLoop(bool enable) override { loop = enable; }
  // Moves the sequence clock on; nothing unless this is a sequence with frames and a frame rate.
  void UpdateUVAnimation(double time_step) override;
  // Reads the parameters into the typed fields, picks the main and live textures and rewinds a
  // sequence.
  void UpdateParams() override;
  // Draws as a cube, as shape layers or flat; nothing without a scene or with another kind of
  // renderer.
  void Render(SceneParams* scene, SpriteRenderer* renderer, double time_step) override;
  // Releases the GL objects of the textures and drops the material; the next draw remakes them.
  void ReleaseGLResources() override;

  // Appends prefix + n (digits wide) + suffix from n = the frames there are, until one is missing.
  void LoadSequenceFrame(CRawItem* item, int digits, const std::string& prefix, const std::string& suffix);
  // The pan, rotation and shape layers of "materials.json".
  void ReadMaterials(CRawItem* item);

  // Whether its next draw behind the avatars leaves nothing of what lies under it showing: a flat
  // still image whose texels are all known opaque, over the full frame, through a program that has
  // been built; never a cube, shape layers, a sequence, a mask, a front or stencil-masked layer or
  // a recoloured one. The background shaders are taken to draw the image where the renderer
  // places its quad, with the image's alpha.
  bool HidesWhatIsBehind(const SceneParams& scene, const BackgroundRenderer& renderer) const;

  void BackgroundRender3D(SceneParams* scene, BackgroundRenderer* renderer, double time_step);
  void BackgroundRender2D(SceneParams* scene, BackgroundRenderer* renderer, double time_step);
  void BackgroundRender2DAnimation(SceneParams* scene, BackgroundRenderer* renderer, double time_step);

  // The texture holding frame number n of the sequence and the frame within it; null for none.
  GLTexture* SelectSequenceFrame(int32_t n, int32_t& local_frame) const;

  std::map<std::string, std::shared_ptr<GLTexture>> textures;
  std::vector<std::shared_ptr<GLTexture>> sequence_frames;
  std::shared_ptr<Material> material;
  std::shared_ptr<GLTexture> main_tex;
  bool is_3Dbg = false;
  bool is_sequence_frame = false;
  float fps = 25.0f;
  int32_t frame_count = 0;
  bool loop = true;
  double sequence_time = 0.0;
  int32_t frame_index = 0;
  bool scale_to_screen_aspect = false;
  glm::vec2 tex_live_size{1.0f};
  glm::vec2 tex_live_offset{0.0f};
  glm::vec3 bg_size{1000.0f};
  glm::vec3 bg_offset{0.0f};
  bool enable_change_color = false;
  std::shared_ptr<GLTexture> change_color_mask;
  glm::vec3 average_color{1.0f};
  glm::vec2 panner_speed{0.0f};
  glm::vec2 rotate_origin{0.5f};
  float rotate_speed = 0.0f;
  float anim_clock = 0.0f;
  std::vector<BackgroundAnimationLayer> animation_layers;
  bool has_animation = false;

 private:
  // Loads file by the low-resolution rule and files it under key; nothing when it is missing.
  void LoadTexture(CRawItem* item, const std::string& file, const std::string& key, bool use_small);
  // The texture of that name, loaded once into the cache; null when it cannot be loaded.
  std::shared_ptr<GLTexture> LayerTexture(CRawItem* item, const std::string& name);
  // The quad step shared by the flat draws: crop, colour change, textures, program, draw.
  void DrawQuad(SceneParams& scene, BackgroundRenderer& renderer, GLProgramNew& program, GLTexture& texture,
                int32_t frame);
};

}  // namespace Controller
