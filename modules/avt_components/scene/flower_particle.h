// The flower particle effect of an avatar scene (template "flower_particle"); a scene holds one
// at a time. A fixed pool of 500 quads is emitted at random points of a box along a spread
// around one axis, lives a random time on the effect clock and is recycled; one indexed draw
// hands every quad to the controller package's particle shaders, which decide where a particle
// is at a given clock value. Without the controller package the effect stays inert.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "modules/avt_components/scene/particle_system.h"

class DukValue;
class GLTexture;

namespace Controller {

class FlowerParticle;
class SceneParams;

struct Particle {
  int32_t index = 0;
  float spread = 1.0f;
  glm::vec3 position{0.0f};
  glm::vec3 axis{0.0f};
  float birth_time = 0.0f;
  float life_time = 0.0f;
  glm::vec3 velocity{0.0f};
  bool alive = true;
  float random_value = 0.0f;
};

// Forwards to the effect that made it (which outlives it).
class EmitSystem {
 public:
  explicit EmitSystem(FlowerParticle* owner) : m_owner(owner) {}
  void Init();
  void Emit(float x, float y, float z, float axisX, float axisY, float axisZ, float minSize, float maxSize);
  void RenderParticles(const std::vector<float>& view, const std::vector<float>& projection,
                       const std::vector<std::shared_ptr<GLTexture>>& textures);
  void Pause();
  void Resume();
  void Release() {}

  FlowerParticle* m_owner;
};

class FlowerParticle final : ParticleSystem {
 public:
  static constexpr int kMaxParticles = 500;
  static constexpr int kTextureUnits = 5;
  // Uniform random numbers in [0, 1].
  using RandomSource = std::function<float()>;

  // Reads the description; makes no GL call.
  explicit FlowerParticle(DukValue& description);
  ~FlowerParticle() = default;

  void Initilize() override;
  void CreateGLResouces() override;

  // Emission, clock, one update step and the draw; nothing without the controller package.
  void RenderNonFace(std::shared_ptr<SceneParams> scene);
  void initParticle();
  void createParticle(float x, float y, float z, float axisX, float axisY, float axisZ, float minSize, float maxSize);
  void refreshParticle(int slot, float minSize, float maxSize);
  // Odd steps retire expired particles, even steps upload the streams.
  void updateParticles();
  void RenderParticles(const std::vector<float>& view, const std::vector<float>& projection,
                       const std::vector<std::shared_ptr<GLTexture>>& textures);
  void pauseParticles() { m_paused = true; }
  void resumeParticles() { m_paused = false; }
  void updateParticleVerticeSize(int slot, float x, float y, float z, float size);
  void updateParticleLifeTime(int slot, float birth, float random);
  void updateParticleDir(int slot, float x, float y, float z);

  // How many emission attempts a frame with this emission number makes: ceil(n), none for 0.
  static int EmissionAttempts(double n);
  // Tests script the random numbers; null goes back to the effect's own engine.
  void SetRandomSource(RandomSource source) { m_random_source = std::move(source); }
  // The effect's clock reads whole seconds of the avatar scenes' steady clock.
  static int64_t ClockSeconds();

  using ParticleSystem::Buffer;
  using ParticleSystem::m_buffers;
  using ParticleSystem::m_fragment_source;
  using ParticleSystem::m_initialized;
  using ParticleSystem::m_program;
  using ParticleSystem::m_vertex_source;

  int32_t m_vertex_size_location = -1;
  int32_t m_lifetime_location = -1;
  int32_t m_dir_location = -1;
  int32_t m_side_location = -1;
  int32_t m_time_location = -1;
  int32_t m_view_location = -1;
  int32_t m_proj_location = -1;
  int32_t m_tex_locations[kTextureUnits] = {-1, -1, -1, -1, -1};
  std::string m_vertices_size_buffer_name = "buffer_vertices_size";
  std::string m_lifetime_buffer_name = "buffer_lifeTime";
  std::string m_dirs_buffer_name = "buffer_dirs";
  std::string m_sides_buffer_name = "buffer_sides";
  std::string m_indices_buffer_name = "buffer_indices";
  std::vector<float> m_vertices_size;
  std::vector<float> m_lifetimes;
  std::vector<float> m_dirs;
  std::vector<int16_t> m_sides;
  std::vector<uint16_t> m_indices;
  // A double, so a long-running effect keeps its 0.0001 steps.
  double m_time = 0.0;
  int64_t m_last_time = 0;
  int64_t m_now_time = 0;
  int64_t m_elapsed_seconds = 0;
  int32_t m_max_particles = kMaxParticles;
  std::vector<std::shared_ptr<Particle>> m_particles;
  std::vector<std::shared_ptr<Particle>> m_live_particles;
  std::vector<std::shared_ptr<Particle>> m_dead_particles;
  int32_t m_update_step = 0;
  bool m_paused = false;
  float m_emit_probability = 0.05f;
  std::vector<std::shared_ptr<GLTexture>> m_textures;
  glm::vec3 m_min_pos{0.0f};
  glm::vec3 m_max_pos{0.0f};
  float m_min_size = 0.0f;
  float m_max_size = 0.0f;
  glm::vec3 m_emit_dir{0.0f, -1.0f, 0.0f};
  float m_speed = 1.0f;
  std::vector<std::shared_ptr<EmitSystem>> m_emit_systems;
  // Set once CreateGLResouces found the controller package and made the streams and buffers.
  bool m_ready = false;

 private:
  float Random();

  std::mt19937 m_engine;
  RandomSource m_random_source;
  // What units without a texture of their own get: the scene's "white".
  std::shared_ptr<GLTexture> m_white;
  std::vector<float> m_view = std::vector<float>(16, 0.0f);
  std::vector<float> m_projection = std::vector<float>(16, 0.0f);
};

}  // namespace Controller
