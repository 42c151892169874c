// A face-detail bundle (template "face_detail") as a component of the avatar controller: one layer
// the instance paints into its head texture (a detail placed in a rectangle of it, or the pupil,
// eyebrow or eyelash layer), with its colour shift and its textures. The component draws nothing:
// binding turns its numbers into the typed fields the head-texture composition reads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "modules/avt_components/instance/component.h"

class CRawItem;
class GLTexture;

namespace Controller {

class FaceDetailComponent : public Component {
 public:
  // Reads globals.json of the description's "handle" (nothing when it names no live item) and
  // loads its "tex_" images, the "small/" variants first when use_small is set. A file that is not
  // JSON, or a value of the wrong shape, raises the JSON library's error: no component is made.
  FaceDetailComponent(DukValue& description, bool use_small);
  ~FaceDetailComponent() override;

  // Takes the scene's average colour, builds the typed fields and hands them to the instance;
  // then the binding is recorded.
  void Bind(Instance* instance, const std::shared_ptr<SceneParams>& scene);
  // Undone only when the binding existed.
  void Unbind(Instance* instance, const std::shared_ptr<SceneParams>& scene);
  // The typed fields from the textures and numbers (globals.json or run-time overrides).
  void Update();
  // state 0 (unbinding) clears the instance's pupil, eyebrow or eyelash layer, whichever this is;
  // any state asks the instance to compose its head texture again.
  void UpdateInstaceState(Instance* instance, int state);
  // The colour texture becomes the group image of the draw-call key; true when it changed.
  bool UpdateTextureColorFromGroup(const std::string& key, bool use_small);
  // Every texture drops its GL object and stays, to be made again on next use.
  void ReleaseGLResources() override;

  // The item whose package holds the bundle; kept weakly, since its handle's slot may be reused.
  int32_t m_handle = 0;
  std::weak_ptr<CRawItem> m_item;

  std::map<std::string, std::shared_ptr<GLTexture>> m_textures;
  std::map<std::string, std::vector<float>> m_params;
  std::map<std::string, std::string> m_name_group;
  std::shared_ptr<GLTexture> m_mask_tex;
  std::shared_ptr<GLTexture> m_color_tex;
  std::string m_color_tex_name;
  int32_t m_mipmap_levels = -1;
  bool m_blend_color_set = false;
  int32_t m_color_change_type = 0;
  glm::vec3 m_scene_avg_color{1.0f};
  glm::vec3 m_average_color{1.0f};
  glm::vec3 m_hsv_max{1.0f};
  // (offset_x / total_size, offset_y / total_size, total_size / size_x, total_size / size_y)
  glm::vec4 m_offset_size{0.0f, 0.0f, 1.0f, 1.0f};
  // (blend_weight, is_blend_alpha, is_beauty, alpha_smoothstep)
  glm::vec4 m_texture_blend_weight{1.0f, 0.0f, 1.0f, 1.5f};
  float m_is_eyebrow = 0.0f;
  float m_ignore_eyebrow = 0.0f;
  float m_is_pupil = 0.0f;
  float m_is_eyelash = 0.0f;
  float m_is_beauty = 1.0f;
  bool m_color_match_skin = false;
  bool m_use_tex_group = false;
  glm::vec3 m_blend_color{1.0f};

 private:
  struct Candidate {
    std::shared_ptr<GLTexture> texture;  // null when neither variant loads
    std::string path;
    bool small = false;
  };
  // The package image at path, its "small/" variant (without mipmaps) first when use_small is
  // set; a variant whose path is m_color_tex_name is m_color_tex, not loaded again.
  Candidate LoadVariant(CRawItem* item, const std::string& path, bool use_small, bool reuse_color) const;
};

}  // namespace Controller
