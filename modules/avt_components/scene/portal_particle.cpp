/*
 * Draws a timed portal: one halo picture picked from a sequence by elapsed time, then circles that
 * move between two heights while they change size, turn and fade. RenderNonFace drives it: it
 * initialises on first use, draws nothing once the total time is used up, draws the halo before
 * the circles inside the base class's state scopes, and then advances m_elapsed_time. That clock,
 * with the settings the constructor reads from the script description, decides the halo picture
 * and each circle's pose.
 */
#include "modules/avt_components/scene/portal_particle.h"

#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "common/zip_file.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_texture.h"
#include "core/raw_item.h"
#include "modules/avt_components/scene/particle_textures.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"

namespace Controller {

namespace {

constexpr char kVertexFile[] = "complete_shader/vert_portal.glsl";
constexpr char kFragmentFile[] = "complete_shader/frag_portal.glsl";
constexpr int kQuadVertices = 6;
// A longer step is dropped whole, not cut down to this: 1.5 adds nothing, while 1.0 still counts.
constexpr float kLongestStep = 1.0f;

// One pair per vertex, in the corner order both quads share; v is 0 at y = 1 on the halo and at z
// = 1 on the circle.
constexpr float kTexcoords[12] = {0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0};
constexpr float kHaloQuad[18] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
// Lies flat in the plane y = 0, so the model matrix in RenderCircle has to tilt it and lift it to
// its height.
constexpr float kCircleQuad[18] = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, 1};

float Radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * 3.1415926 / 180.0); }

void BindTexture0(GLTexture& texture) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.GetTexture(0, false));
}

}  // namespace

PortalParticle::PortalParticle(DukValue& description) {
  if (description.is_object()) {
    m_circle_tex = description["circle_tex"].as_shared_ptr<GLTexture>();
    m_hola_tex_arr = ScriptTextures(description, "hola_tex_arr");
    m_circle_pos = description["circle_pos"].asVector<float>();
    m_circle_life_start_time = description["circle_life_start_time"].asVector<float>();
  }
  m_hola_tex_count = static_cast<int32_t>(m_hola_tex_arr.size());
  m_portal_total_time = description["portal_total_time"].as_float(0.0f);
  m_circle_height_min = description["circle_height_min"].as_float(0.0f);
  m_circle_height_max = description["circle_height_max"].as_float(0.0f);
  m_circle_size_min = description["circle_size_min"].as_float(0.0f);
  m_circle_size_max = description["circle_size_max"].as_float(0.0f);
  m_circle_start_angle = Radians(description["circle_start_angle"].as_float(0.0f));
  m_circle_end_angle = Radians(description["circle_end_angle"].as_float(0.0f));
  m_circle_life_time = description["circle_life_time"].as_float(0.0f);
  m_elapsed_time = 0.0f;
}

void PortalParticle::CreateGLResouces() {
  const std::shared_ptr<CRawItem> package = ControllerPackage();
  if (!package || !package->m_archive) return;
  auto text = [&](const char* name) {
    const std::vector<unsigned char> bytes = package->m_archive->ReadAll(name);
    return std::string(bytes.begin(), bytes.end());
  };
  m_vertex_source = text(kVertexFile);
  m_fragment_source = FragmentWithPlatform(text(kFragmentFile));
  CreateShader(m_vertex_source, m_fragment_source);
  while (glGetError() != GL_NO_ERROR) {
  }
  createBuffer(m_texcoord_buffer_name, BufferType::ArrayBuffer, kTexcoords, BufferDataType::Float, 12, GL_STATIC_DRAW);
  createBuffer(m_hola_buffer_name, BufferType::ArrayBuffer, kHaloQuad, BufferDataType::Float, 18, GL_STATIC_DRAW);
  createBuffer(m_circle_buffer_name, BufferType::ArrayBuffer, kCircleQuad, BufferDataType::Float, 18, GL_STATIC_DRAW);
}

// The base call does its work once, while the lookups repeat on each call. An attribute the
// program does not use gets location -1, which Attribute and DisableAttribute ignore.
void PortalParticle::Initilize() {
  ParticleSystem::Initilize();
  const uint32_t program = ProgramName();
  // Without a program there is nothing to look up; the draws skip for want of it.
  if (program == 0) return;
  glUseProgram(program);
  m_position_location = glGetAttribLocation(program, "position");
  m_texcoord_location = glGetAttribLocation(program, "texcoord");
  m_mvp_location = glGetUniformLocation(program, "mat_mvp");
  m_texture_location = glGetUniformLocation(program, "protal_texture");
  m_scale_factor_location = glGetUniformLocation(program, "scale_factor");
  glUseProgram(0);
}

// With 10 pictures, 1.5 elapsed out of 3.0 gives picture 5. An elapsed time below total keeps the
// result under count, and total must not be 0; RenderNonFace and RenderHola check these.
uint32_t PortalParticle::HaloFrame(int32_t count, float elapsed, float total) {
  return static_cast<uint32_t>(std::floor(static_cast<float>(count) * (elapsed / total)));
}

float PortalParticle::CircleFade(float t) {
  const double td = t;
  if (td < 0.1) return static_cast<float>(td / 0.1);
  if (td > 0.6) {
    const float u = static_cast<float>(static_cast<double>(1.0f - t) / 0.4);
    return 3.0f * u * u - 2.0f * u * u * u;
  }
  return 1.0f;
}

void PortalParticle::RenderNonFace(std::shared_ptr<SceneParams> scene, float deltaTime) {
  if (!m_initialized) Initilize();
  // The negated comparison also stops on a NaN total. Returning here leaves the clock still, so a
  // finished effect stays finished.
  if (!(m_portal_total_time > m_elapsed_time)) return;
  if (scene && ProgramName() != 0) {
    DrawStateScope state;
    VertexArrayScope vertexArray(*this);
    glUseProgram(ProgramName());
    RenderHola();
    // memcpy does not grow a vector, so the three members must already hold 16, 16 and 3 floats.
    std::memcpy(m_view.data(), glm::value_ptr(scene->mat_view), 16 * sizeof(float));
    std::memcpy(m_projection.data(), glm::value_ptr(scene->mat_proj), 16 * sizeof(float));
    std::memcpy(m_camera.data(), glm::value_ptr(scene->render_camera_position), 3 * sizeof(float));
    RenderCircle(m_view, m_projection, m_camera);
    // Done while the effect's vertex array is still bound, because in a core profile the enabled
    // flags belong to it; elsewhere they would stay on for the next draw.
    DisableAttribute(m_position_location);
    DisableAttribute(m_texcoord_location);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
  }
  // The steady scene clock gives no negative step; a long stall adds nothing either.
  if (deltaTime >= 0.0f && deltaTime <= kLongestStep) m_elapsed_time += deltaTime;
}

void PortalParticle::RenderHola() {
  const BufferStruct* quad = Buffer(m_hola_buffer_name);
  const BufferStruct* texcoords = Buffer(m_texcoord_buffer_name);
  const uint32_t program = ProgramName();
  if (!quad || !texcoords || program == 0 || m_hola_tex_count <= 0 || !(m_portal_total_time > 0.0f)) return;
  const uint32_t frame = HaloFrame(m_hola_tex_count, m_elapsed_time, m_portal_total_time);
  // An element that was no texture is null here, and its share of the time shows no halo.
  if (frame >= m_hola_tex_arr.size() || !m_hola_tex_arr[frame]) return;
  glUseProgram(program);
  BindTexture0(*m_hola_tex_arr[frame]);
  glUniform1i(m_texture_location, 0);
  glUniformMatrix4fv(m_mvp_location, 1, GL_FALSE, m_identity_matrix.data());
  glUniform1f(m_scale_factor_location, 1.0f);
  Attribute(m_position_location, quad, 3, GL_FLOAT);
  Attribute(m_texcoord_location, texcoords, 2, GL_FLOAT);
  glDrawArrays(GL_TRIANGLES, 0, kQuadVertices);
  ++kelo::FramePassCounts().draws;
  glUseProgram(0);
}

void PortalParticle::RenderCircle(const std::vector<float>& view, const std::vector<float>& projection,
                                  const std::vector<float>& cameraPosition) {
  const BufferStruct* quad = Buffer(m_circle_buffer_name);
  const BufferStruct* texcoords = Buffer(m_texcoord_buffer_name);
  const uint32_t program = ProgramName();
  // Circles need their texture, a base point and a life of some length.
  if (!quad || !texcoords || program == 0 || !m_circle_tex || m_circle_pos.size() < 3 ||
      !(m_circle_life_time > 0.0f) || view.size() < 16 || projection.size() < 16 || cameraPosition.size() < 3)
    return;
  glUseProgram(program);
  Attribute(m_position_location, quad, 3, GL_FLOAT);
  Attribute(m_texcoord_location, texcoords, 2, GL_FLOAT);
  glm::mat4 viewMatrix, projectionMatrix;
  std::memcpy(glm::value_ptr(viewMatrix), view.data(), 16 * sizeof(float));
  std::memcpy(glm::value_ptr(projectionMatrix), projection.data(), 16 * sizeof(float));
  const glm::vec3 camera(cameraPosition[0], cameraPosition[1], cameraPosition[2]);
  const glm::vec3 up(m_up_axis[0], m_up_axis[1], m_up_axis[2]);
  for (const float start : m_circle_life_start_time) {
    // Runs from 0 at the circle's start to 1 at its end: start 1, life 2 and elapsed 2 give 0.5.
    // Circles not yet started or already over fall outside and are skipped; lives may overlap, so
    // several can be drawn in one call.
    const float t = (m_elapsed_time - start) / m_circle_life_time;
    if (!(t >= 0.0f && t <= 1.0f)) continue;
    // At t = 0.5, s is 0.5, so heights 0 to 2 give 1; k is about 0.833, so sizes 1 to 4 give 3.5.
    const float s = smoothstepFacter(t);
    const float height = s * m_circle_height_max + (1.0f - s) * m_circle_height_min;
    const float k = CircleSizeCurveFactor(t);
    const float size = k * m_circle_size_max + (1.0f - k) * m_circle_size_min;
    const float angle = m_circle_start_angle * (1.0f - t) + t * m_circle_end_angle;
    const glm::vec3 centre(m_circle_pos[0], m_circle_pos[1] + height, m_circle_pos[2]);
    const glm::vec3 towards = normalize(camera - centre);
    // Perpendicular to both the direction to the camera and up, so the turn tips the circle along
    // the line of sight. When those two are parallel the cross product is zero, and normalize
    // passes that zero on to rotate.
    const glm::vec3 axis = normalize(crossVectors(towards, up));

    float model[16];
    rotate(angle, axis, model);
    // Scales the 3x3 part alone; the centre goes in afterwards, so size does not move it. Indices
    // 12 to 14 are the translation column in glm's layout.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) model[i] *= size;
    model[12] = centre.x;
    model[13] = centre.y;
    model[14] = centre.z;
    glm::mat4 modelMatrix;
    std::memcpy(glm::value_ptr(modelMatrix), model, sizeof model);
    // (model x view) x projection in the row-by-row layout is this product of GL matrices.
    const glm::mat4 mvp = projectionMatrix * viewMatrix * modelMatrix;

    BindTexture0(*m_circle_tex);
    glUniform1i(m_texture_location, 0);
    glUniformMatrix4fv(m_mvp_location, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniform1f(m_scale_factor_location, CircleFade(t));
    glDrawArrays(GL_TRIANGLES, 0, kQuadVertices);
    ++kelo::FramePassCounts().draws;
  }
  glUseProgram(0);
}

}  // namespace Controller
