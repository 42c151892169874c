#include "modules/avt_components/scene/material.h"

#include <glm/gtc/type_ptr.hpp>

#include "core/gl/context_seam.h"
#include "core/gl/gl_program_new.h"

Material::~Material() {
  for (uint32_t* buffer : {&m_block_vs_buffer, &m_block_fs_buffer}) {
    if (*buffer != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, *buffer);
    *buffer = 0;
  }
}

void Material::updateProgramDefines(GLProgramNew& program) {
  for (const auto& [name, value] : m_defines) program.SetFloat4(name, value);
}

void Material::updateProgram(GLProgramNew& program) {
  // The program keeps the values it was given and stages them into its own blocks when it draws.
  for (const auto& [name, value] : m_vec4_params) program.SetFloat4(name, value);
  for (const auto& [name, values] : m_array_params) {
    const auto count = static_cast<int32_t>(values.size());
    program.SetFloat4Array(name, values.data(), count, count);
  }
  for (const auto& [name, texture] : m_textures) program.SetTexture(name, texture);
  for (const auto& [name, buffer] : m_uniform_buffers) program.SetUniformBuffer(name, static_cast<int32_t>(buffer));
}

void Material::setParameter(const std::string& name, glm::mat4 value) {
  const float* v = glm::value_ptr(value);
  m_array_params.insert_or_assign(name, std::vector<float>(v, v + 16));
  m_dirty = true;
}
