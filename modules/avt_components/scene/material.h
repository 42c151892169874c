// The parameter set every avatar renderer hands to a GL program before it draws: shader
// switches, vec4 and float-array uniforms, textures, uniform buffers and the render state the mesh
// renderer applies. Always held by std::shared_ptr.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <tsl/robin_map.h>

class GLProgramNew;

class Material {
 public:
  Material() = default;
  // Queues the material's own block buffers for deletion on the GL thread; no GL call.
  ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Declares every switch on a program not yet built, so its build picks the features they name.
  void updateProgramDefines(GLProgramNew& program);
  // Per draw, once the program exists: its vec4 and array uniforms, textures and named buffers.
  void updateProgram(GLProgramNew& program);
  // A 4x4 matrix as 16 column-major floats, replacing any array of that name.
  void setParameter(const std::string& name, glm::mat4 value);

  bool m_dirty = true;
  uint8_t m_blend_mode = 0;  // 0 opaque, 1 alpha-blended, 2 additive tinted, 3 alpha-masked
  uint8_t m_cull_mode = 2;   // 2 back faces, 1 front faces, 0 none
  std::array<uint32_t, 8> m_blend_states = {0xF1717600u, 0xF4717600u, 0xF4717600u, 0xF4717600u,
                                            0xF4717600u, 0xF4717600u, 0xF4717600u, 0xF4717600u};
  bool m_use_lighting = true;
  bool m_outline = false;
  bool m_cast_shadow = true;
  bool m_depth_to_alpha_mask_in_ar_mode = false;
  bool m_transparency_in_ar_mode = false;
  bool m_enable_depth_write = false;
  tsl::robin_map<std::string, uint32_t> m_textures;
  tsl::robin_map<std::string, glm::vec4> m_defines;
  tsl::robin_map<std::string, glm::vec4> m_vec4_params;
  tsl::robin_map<std::string, std::vector<float>> m_array_params;
  glm::vec4 m_blend_color{0.0f};
  tsl::robin_map<std::string, uint32_t> m_uniform_buffers;
  std::vector<uint8_t> m_block_vs_data;
  std::vector<uint8_t> m_block_fs_data;
  uint32_t m_block_vs_buffer = 0;
  uint32_t m_block_fs_buffer = 0;
};
