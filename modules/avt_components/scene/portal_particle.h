// The portal effect of an avatar scene (template "portal_particle"); a scene holds one at a
// time. For its total time it plays a halo (full-screen texture frames, each shown once) and
// draws textured circles that each live a fixed time from their own start, rising, growing and
// shrinking, tilting towards the camera and fading. It ends for good at its total time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/avt_components/scene/particle_system.h"

class DukValue;
class GLTexture;

namespace Controller {

class SceneParams;

class PortalParticle final : ParticleSystem {
 public:
  // Reads the description; makes no GL call.
  explicit PortalParticle(DukValue& description);
  ~PortalParticle() = default;

  void Initilize() override;
  void CreateGLResouces() override;

  // Draws the halo frame and the live circles of the clock, then advances the clock by the
  // step (a step above one second, or below zero, adds nothing).
  void RenderNonFace(std::shared_ptr<SceneParams> scene, float deltaTime);
  void RenderHola();
  void RenderCircle(const std::vector<float>& view, const std::vector<float>& projection,
                    const std::vector<float>& cameraPosition);

  // A circle's fade at life fraction t: in over the first tenth, out over the last four.
  static float CircleFade(float t);
  // The halo frame shown at the clock, of count frames over the total time.
  static uint32_t HaloFrame(int32_t count, float elapsed, float total);

  using ParticleSystem::Buffer;
  using ParticleSystem::m_buffers;
  using ParticleSystem::m_fragment_source;
  using ParticleSystem::m_initialized;
  using ParticleSystem::m_program;
  using ParticleSystem::m_vertex_source;

  std::string m_texcoord_buffer_name = "texcoords";
  std::string m_hola_buffer_name = "hola_verticeSizes";
  std::string m_circle_buffer_name = "circle_verticeSizes";
  std::shared_ptr<GLTexture> m_circle_tex;
  int32_t m_hola_tex_count = 0;
  std::vector<std::shared_ptr<GLTexture>> m_hola_tex_arr;
  float m_portal_total_time = 0.0f;
  float m_circle_height_min = 0.0f;
  float m_circle_height_max = 0.0f;
  float m_circle_size_min = 0.0f;
  float m_circle_size_max = 0.0f;
  float m_circle_start_angle = 0.0f;
  float m_circle_end_angle = 0.0f;
  std::vector<float> m_circle_pos;
  float m_circle_life_time = 0.0f;
  std::vector<float> m_circle_life_start_time;
  std::vector<float> m_up_axis{0.0f, 1.0f, 0.0f};
  std::vector<float> m_identity_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float m_elapsed_time = 0.0f;
  int32_t m_position_location = -1;
  int32_t m_texcoord_location = -1;
  int32_t m_mvp_location = -1;
  int32_t m_texture_location = -1;
  int32_t m_scale_factor_location = -1;

 private:
  // The frame's copies of the scene's camera, kept so a frame makes no heap copies.
  std::vector<float> m_view = std::vector<float>(16, 0.0f);
  std::vector<float> m_projection = std::vector<float>(16, 0.0f);
  std::vector<float> m_camera = std::vector<float>(3, 0.0f);
};

}  // namespace Controller
