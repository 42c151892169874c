/*
 * Draws a fixed pool of particles, each a textured quad with its own slot in the vertex streams.
 * On an unpaused frame RenderNonFace makes a random number of emission attempts; each one that
 * succeeds takes a slot from the dead list and writes its position, size, birth and velocity into
 * the CPU streams. The emitter then calls updateParticles, which alternates between uploading the
 * streams and retiring expired particles, and draws the whole pool. m_time is the shared clock: it
 * stamps births, decides expiry and goes to the shader as a uniform. CreateGLResouces must finish,
 * setting m_ready, before any of this runs.
 */
#include "modules/avt_components/scene/flower_particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "common/zip_file.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_texture.h"
#include "core/raw_item.h"
#include "modules/avt_components/scene/particle_textures.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr char kVertexFile[] = "complete_shader/vert_particle.glsl";
constexpr char kFragmentFile[] = "complete_shader/frag_particle.glsl";
constexpr int kVerticesPerSlot = 4;
constexpr int kMaxAttempts = 8;
// Added to m_time once per unpaused frame, so the particle clock counts frames, not real time:
// 10000 frames make 1.0.
constexpr double kTimeStep = 0.0001;
// The clock value the pool's first upload runs at, so nothing of it counts as alive.
constexpr double kInitTime = 10.0;
constexpr float kTwoToMinus32 = 2.3283064e-10f;
constexpr int16_t kCorners[kVerticesPerSlot][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// Two triangles that share the diagonal from corner 0 to corner 2.
constexpr uint16_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};
constexpr char kWhite[] = "white";

// Entry i samples texture unit i + 1, as bound in RenderParticles.
const char* const kTextureUniforms[FlowerParticle::kTextureUnits] = {"tex_Particle1", "tex_Particle2", "tex_Particle3",
                                                                     "tex_Particle4", "tex_Particle5"};

// The same value into every vertex of a slot.
template <size_t N>
void WriteSlot(std::vector<float>& stream, int slot, const float (&values)[N]) {
  // With N = 4, slot 3 starts at 3 * 4 * 4 = 48 and fills floats 48 to 63. A slot past the end of
  // the stream is dropped by the next test.
  const size_t first = static_cast<size_t>(slot) * kVerticesPerSlot * N;
  if (first + kVerticesPerSlot * N > stream.size()) return;
  for (size_t v = 0; v < kVerticesPerSlot; ++v) std::memcpy(&stream[first + v * N], values, sizeof values);
}

// out must already hold 16 floats. GLM stores columns first, which is why the uniforms are later
// set without a transpose.
void CopyMatrix(const glm::mat4& m, std::vector<float>& out) { std::memcpy(out.data(), glm::value_ptr(m), 16 * sizeof(float)); }

}  // namespace

// EmitSystem holds no particles: each call goes to the FlowerParticle it was built with, which
// therefore has to outlive it.
void EmitSystem::Init() { m_owner->initParticle(); }

void EmitSystem::Emit(float x, float y, float z, float axisX, float axisY, float axisZ, float minSize, float maxSize) {
  m_owner->createParticle(x, y, z, axisX, axisY, axisZ, minSize, maxSize);
}

void EmitSystem::RenderParticles(const std::vector<float>& view, const std::vector<float>& projection,
                                 const std::vector<std::shared_ptr<GLTexture>>& textures) {
  // Runs before the draw, so an upload made in this frame is already visible in it.
  m_owner->updateParticles();
  m_owner->RenderParticles(view, projection, textures);
}

void EmitSystem::Pause() { m_owner->pauseParticles(); }
void EmitSystem::Resume() { m_owner->resumeParticles(); }

FlowerParticle::FlowerParticle(DukValue& description) : m_engine(std::random_device{}()) {
  m_textures = ScriptTextures(description, "tex_arr");
  m_min_pos = {description["min_x"].as_float(0.0f), description["min_y"].as_float(0.0f),
               description["min_z"].as_float(0.0f)};
  m_max_pos = {description["max_x"].as_float(0.0f), description["max_y"].as_float(0.0f),
               description["max_z"].as_float(0.0f)};
  m_min_size = description["flower_min_size"].as_float(0.0f);
  m_max_size = description["flower_max_size"].as_float(0.0f);
  const float x = description["dir_x"].as_float(0.0f);
  const float y = description["dir_y"].as_float(-1.0f);
  const float z = description["dir_z"].as_float(0.0f);
  const float length2 = x * x + y * y + z * z;
  // A zero direction has no axis of its own: the default one stands in.
  if (length2 > 0.0f && std::isfinite(length2)) {
    // The axis has to be of unit length, as refreshParticle adds the spread to it: (0, -2, 0)
    // becomes (0, -1, 0). An infinite or NaN length fails the test above and also leaves the
    // default axis.
    const float s = 1.0f / std::sqrt(length2);
    m_emit_dir = {x * s, y * s, z * s};
  }
  m_speed = description["speed"].as_float(1.0f);
}

// Integer division drops the fraction, so two readings less than a second apart usually give the
// same value.
int64_t FlowerParticle::ClockSeconds() { return static_cast<int64_t>(SceneClock().Now() / 1000000u); }

float FlowerParticle::Random() {
  if (m_random_source) return m_random_source();
  // The float product can round up to exactly 1.0 for the largest 32-bit draws, so the range
  // includes both ends.
  return static_cast<float>(m_engine()) * kTwoToMinus32;
}

int FlowerParticle::EmissionAttempts(double n) {
  // Written as a negated test so that NaN also gives 0.
  if (!(n > 0.0)) return 0;
  // Any positive n gives at least one attempt. Three draws summing to 1.5 give n = 1.5 * 0.3333 *
  // 8 = 3.9996, so 4 attempts.
  return std::clamp(static_cast<int>(std::ceil(n)), 1, kMaxAttempts);
}

void FlowerParticle::CreateGLResouces() {
  const std::shared_ptr<CRawItem> package = ControllerPackage();
  // Leaves m_ready false, so Initilize adds no emitter and RenderNonFace returns without drawing.
  if (!package || !package->m_archive) return;
  auto text = [&](const char* name) {
    const std::vector<unsigned char> bytes = package->m_archive->ReadAll(name);
    return std::string(bytes.begin(), bytes.end());
  };
  m_vertex_source = text(kVertexFile);
  m_fragment_source = FragmentWithPlatform(text(kFragmentFile));
  CreateShader(m_vertex_source, m_fragment_source);
  // If the program was not made, the streams below are still built and m_ready is still set;
  // RenderParticles then tests the program and skips the draw.
  if (const uint32_t program = ProgramName(); program != 0) {
    glUseProgram(program);
    m_vertex_size_location = glGetAttribLocation(program, "vertexSize");
    m_lifetime_location = glGetAttribLocation(program, "lifetime");
    m_dir_location = glGetAttribLocation(program, "dir");
    m_side_location = glGetAttribLocation(program, "side");
    m_time_location = glGetUniformLocation(program, "time");
    m_view_location = glGetUniformLocation(program, "viewMat");
    m_proj_location = glGetUniformLocation(program, "projMat");
    for (int i = 0; i < kTextureUnits; ++i) m_tex_locations[i] = glGetUniformLocation(program, kTextureUniforms[i]);
  }

  const size_t slots = static_cast<size_t>(m_max_particles);
  // Floats per slot are the 4 vertices times the components of the attribute: 4 for position and
  // size, 2 for birth and random value, 3 for velocity. The draw's Attribute calls use the same
  // component counts.
  m_vertices_size.assign(slots * 16, 0.0f);
  m_lifetimes.assign(slots * 8, 0.0f);
  m_dirs.assign(slots * 12, 0.0f);
  m_sides.clear();
  m_indices.clear();
  m_sides.reserve(slots * 8);
  m_indices.reserve(slots * 6);
  for (size_t s = 0; s < slots; ++s) {
    for (const auto& corner : kCorners) m_sides.insert(m_sides.end(), corner, corner + 2);
    // Indices are 16 bits wide, so the pool can hold at most 16384 slots: the last one ends at
    // 16383 * 4 + 3 = 65535.
    for (uint16_t i : kQuadIndices) m_indices.push_back(static_cast<uint16_t>(s * kVerticesPerSlot + i));
  }
  // Sizes are given to createBuffer in elements, not bytes.
  auto count = [](const auto& stream) { return static_cast<int>(stream.size()); };
  // The first three streams are uploaded again as particles change; the corner signs and indices
  // never do, hence GL_STATIC_DRAW for those two.
  createBuffer(m_vertices_size_buffer_name, BufferType::ArrayBuffer, m_vertices_size.data(), BufferDataType::Float,
               count(m_vertices_size), GL_STREAM_DRAW);
  createBuffer(m_lifetime_buffer_name, BufferType::ArrayBuffer, m_lifetimes.data(), BufferDataType::Float,
               count(m_lifetimes), GL_STREAM_DRAW);
  createBuffer(m_dirs_buffer_name, BufferType::ArrayBuffer, m_dirs.data(), BufferDataType::Float, count(m_dirs),
               GL_STREAM_DRAW);
  createBuffer(m_sides_buffer_name, BufferType::ArrayBuffer, m_sides.data(), BufferDataType::Short, count(m_sides),
               GL_STATIC_DRAW);
  createBuffer(m_indices_buffer_name, BufferType::IndexBuffer, m_indices.data(), BufferDataType::UnsignedShort,
               count(m_indices), GL_STATIC_DRAW);
  glUseProgram(0);
  m_ready = true;
}

void FlowerParticle::Initilize() {
  ParticleSystem::Initilize();
  // A second call finds the emitter in place and returns, so the pool is filled once.
  if (!m_ready || !m_emit_systems.empty()) return;
  m_emit_systems.push_back(std::make_shared<EmitSystem>(this));
  m_emit_systems.back()->Init();
  m_time = 0.0;
  m_last_time = ClockSeconds();
  m_now_time = ClockSeconds();
  m_elapsed_seconds = m_now_time - m_last_time;
}

void FlowerParticle::initParticle() {
  const size_t slots = static_cast<size_t>(m_max_particles);
  m_particles.reserve(slots);
  m_live_particles.reserve(slots);
  m_dead_particles.reserve(slots);
  for (int slot = 0; slot < m_max_particles; ++slot) {
    auto p = std::make_shared<Particle>();
    // The index ties a particle to its place in m_particles and in every stream and does not
    // change after this. The live and dead lists hold pointers to the same objects.
    p->index = slot;
    // All slots begin in the live list, while createParticle takes from the dead list only. A slot
    // can be used for emission once updateParticles has retired it.
    m_live_particles.push_back(p);
    m_particles.push_back(std::move(p));
  }
  m_time = kInitTime;
  updateParticles();
  m_time = 0.0;
}

void FlowerParticle::RenderNonFace(std::shared_ptr<SceneParams> scene) {
  if (!m_initialized) Initilize();
  if (!m_ready || !scene) return;
  if (!m_paused) {
    // The sum of three draws makes middling attempt counts more common than very low or very high
    // ones.
    const float u1 = Random(), u2 = Random(), u3 = Random();
    const double n = static_cast<double>(u1 + u2 + u3) * 0.3333 * kMaxAttempts;
    const int attempts = EmissionAttempts(n);
    for (int i = 0; i < attempts; ++i) {
      // The strict comparison makes a probability of 0 reject every draw from the engine.
      if (!(m_emit_probability > Random())) continue;
      // Drawn into locals first because C++ leaves the evaluation order of call arguments open;
      // this keeps x, y and z on a fixed sequence of random numbers.
      const float ux = Random(), uy = Random(), uz = Random();
      // front() relies on Initilize having added the emitter, which it does once m_ready is set.
      m_emit_systems.front()->Emit(lerp(m_min_pos.x, m_max_pos.x, ux), lerp(m_min_pos.y, m_max_pos.y, uy),
                                   lerp(m_min_pos.z, m_max_pos.z, uz), m_emit_dir.x, m_emit_dir.y, m_emit_dir.z,
                                   m_min_size, m_max_size);
    }
    // Advanced after the emission, so a particle born in this frame is already one step old at the
    // time sent to the shader.
    m_time += kTimeStep;
    m_now_time = ClockSeconds();
    // Also computed after the emission, so refreshParticle works with the elapsed seconds of the
    // frame before.
    m_elapsed_seconds = m_now_time - m_last_time;
  }
  if (scene->mat_mvp_override_enable) {
    CopyMatrix(scene->mat_view_override, m_view);
    CopyMatrix(scene->mat_proj_override, m_projection);
  } else {
    CopyMatrix(scene->mat_view, m_view);
    CopyMatrix(scene->mat_proj, m_projection);
  }
  // Stands in for each texture slot the script left empty; fetched once and kept.
  if (!m_white) m_white = SceneTexture(*scene, kWhite);
  for (const auto& emitter : m_emit_systems) emitter->RenderParticles(m_view, m_projection, m_textures);
  // While paused the last time is left as it is, as are m_time and the other clock values.
  if (!m_paused) m_last_time = m_now_time;
}

void FlowerParticle::createParticle(float x, float y, float z, float axisX, float axisY, float axisZ, float minSize,
                                    float maxSize) {
  // With every slot live the new particle is dropped; no living one is replaced.
  if (m_dead_particles.empty()) {
    KLOGE(LOG_MODULE_AVT, "can't create particle");
    return;
  }
  std::shared_ptr<Particle> p = m_dead_particles.back();
  // Position, axis and random value have to be set before refreshParticle, which reads them back
  // from the pool by slot.
  p->position = {x, y, z};
  p->axis = {axisX, axisY, axisZ};
  p->random_value = Random();
  refreshParticle(p->index, minSize, maxSize);
  m_dead_particles.pop_back();
  m_live_particles.push_back(std::move(p));
}

void FlowerParticle::refreshParticle(int slot, float minSize, float maxSize) {
  if (slot < 0 || static_cast<size_t>(slot) >= m_particles.size()) return;
  Particle& p = *m_particles[static_cast<size_t>(slot)];
  const float u1 = Random(), u2 = Random(), u3 = Random();
  // The mean of the three draws, between 0 and 0.999. It drives size, speed and life together, so
  // larger particles also fly faster and last longer when the maximum size is above the minimum.
  const double m = static_cast<double>(u1 + u2 + u3) * 0.333;
  const float size = lerp(minSize, maxSize, static_cast<float>(m));
  updateParticleVerticeSize(slot, p.position.x, p.position.y, p.position.z, size);

  const glm::vec3 a = p.axis;
  // Picks a helper axis that is not close to parallel with a, since the cross product of parallel
  // vectors is zero and gives no direction. For a = (0, -1, 0) the helper is the x axis, so c lies
  // along z and d along x.
  const glm::vec3 h = std::fabs(static_cast<double>(a.x)) > 0.9 ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 c = crossVectors(h, a);
  const glm::vec3 d = crossVectors(a, c);
  const float k = p.spread;
  // Each offset runs from -k / 2 to k / 2 across the axis. It reuses u1 and u2 from the size, so
  // direction and size are not independent.
  glm::vec3 v = normalize(a + k * (u1 - 0.5f) * c + k * (u2 - 0.5f) * d);
  // Scales the speed by 0.5 to about 1.5.
  v *= static_cast<float>(static_cast<double>(m_speed) * (0.5 + m));
  p.velocity = v;
  p.birth_time = static_cast<float>(m_time);
  // The steady clock never goes back, so the elapsed seconds are 0 or more.
  const int64_t elapsed = m_elapsed_seconds > 0 ? m_elapsed_seconds : 1;
  m_elapsed_seconds = elapsed;
  // With m = 0.5 and one elapsed second the life is 1.5, or about 15000 frames at kTimeStep; with
  // three elapsed seconds it is 0.5. The lower bound of 1 on elapsed prevents a division by zero.
  p.life_time = static_cast<float>((m + 1.0) / static_cast<double>(elapsed));
  // The stream gets the birth time and the random value. The life time stays on the CPU, where
  // updateParticles uses it to retire the slot.
  updateParticleLifeTime(slot, p.birth_time, p.random_value);
  updateParticleDir(slot, v.x, v.y, v.z);
  p.alive = true;
}

void FlowerParticle::updateParticles() {
  if (m_paused) return;
  // An odd step retires and makes the step even; an even step uploads and sets it back to 1, so
  // the two alternate. A particle emitted on a retiring frame therefore reaches GL with the next
  // frame's upload.
  if (m_update_step % 2 != 0) {
    for (size_t i = m_live_particles.size(); i-- > 0;) {
      Particle& p = *m_live_particles[i];
      if (static_cast<double>(p.birth_time + p.life_time) <= m_time) {
        p.alive = false;
        // Handed to the dead list while the pointer is still in place; the erase below then
        // removes everything marked not alive in one pass.
        m_dead_particles.push_back(m_live_particles[i]);
      }
    }
    m_live_particles.erase(std::remove_if(m_live_particles.begin(), m_live_particles.end(),
                                          [](const std::shared_ptr<Particle>& p) { return !p->alive; }),
                           m_live_particles.end());
    ++m_update_step;
    return;
  }
  // Whole streams are sent, not just the changed slots.
  updateBufferToGLWithData(m_vertices_size_buffer_name, m_vertices_size.data());
  updateBufferToGLWithData(m_lifetime_buffer_name, m_lifetimes.data());
  updateBufferToGLWithData(m_dirs_buffer_name, m_dirs.data());
  m_update_step = 1;
}

void FlowerParticle::RenderParticles(const std::vector<float>& view, const std::vector<float>& projection,
                                     const std::vector<std::shared_ptr<GLTexture>>& textures) {
  const uint32_t program = ProgramName();
  // Without a program of its own the draw would run whatever program is current.
  if (program == 0 || view.size() < 16 || projection.size() < 16) return;
  DrawStateScope state;
  VertexArrayScope vertexArray(*this);
  glUseProgram(program);
  // Textures go on units 1 to 5, leaving unit 0 out. The sampler uniforms below use the same i +
  // 1, so the two loops have to change together.
  for (int i = 0; i < kTextureUnits; ++i) {
    const size_t index = static_cast<size_t>(i);
    GLTexture* texture = index < textures.size() && textures[index] ? textures[index].get() : m_white.get();
    GLHostState::ActivateTextureUnit(static_cast<uint32_t>(i + 1));
    glBindTexture(GL_TEXTURE_2D, texture ? texture->GetTexture(0, false) : 0u);
  }
  glUniform1f(m_time_location, static_cast<float>(m_time));
  glUniformMatrix4fv(m_view_location, 1, GL_FALSE, view.data());
  glUniformMatrix4fv(m_proj_location, 1, GL_FALSE, projection.data());
  for (int i = 0; i < kTextureUnits; ++i) glUniform1i(m_tex_locations[i], i + 1);

  Attribute(m_vertex_size_location, Buffer(m_vertices_size_buffer_name), 4, GL_FLOAT);
  Attribute(m_lifetime_location, Buffer(m_lifetime_buffer_name), 2, GL_FLOAT);
  Attribute(m_dir_location, Buffer(m_dirs_buffer_name), 3, GL_FLOAT);
  Attribute(m_side_location, Buffer(m_sides_buffer_name), 2, GL_SHORT);
  const BufferStruct* indices = Buffer(m_indices_buffer_name);
  if (indices) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer_id);
    // Draws every slot, live or dead, at six indices each. Retiring a particle does not change its
    // stream values.
    glDrawElements(GL_TRIANGLES, 6 * m_max_particles, GL_UNSIGNED_SHORT, nullptr);
    ++kelo::FramePassCounts().draws;
  }

  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (int32_t location : {m_vertex_size_location, m_lifetime_location, m_dir_location, m_side_location})
    DisableAttribute(location);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  // Undoes the bindings from the highest unit down, after which unit 0 is made active again for
  // later code.
  for (int i = kTextureUnits; i >= 1; --i) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
}

void FlowerParticle::updateParticleVerticeSize(int slot, float x, float y, float z, float size) {
  // The check is needed here because m_particles is indexed directly; the two writers below touch
  // only a stream, where WriteSlot tests the end.
  if (slot < 0 || static_cast<size_t>(slot) >= m_particles.size()) return;
  m_particles[static_cast<size_t>(slot)]->position = {x, y, z};
  const float values[4] = {x, y, z, size};
  WriteSlot(m_vertices_size, slot, values);
}

void FlowerParticle::updateParticleLifeTime(int slot, float birth, float random) {
  const float values[2] = {birth, random};
  // Changes the CPU copy only; GL sees it at the next upload in updateParticles.
  WriteSlot(m_lifetimes, slot, values);
}

void FlowerParticle::updateParticleDir(int slot, float x, float y, float z) {
  const float values[3] = {x, y, z};
  WriteSlot(m_dirs, slot, values);
}

}  // namespace Controller
