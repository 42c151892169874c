/*
 * Hands a material's name-keyed values to a GL program, either straight as uniforms or through
 * uniform buffers the material owns. updateProgramDefines has to run before the program is built,
 * updateProgram after that and before the draw. The byte images, buffer handles and m_dirty live
 * on between calls, so a draw with nothing changed does not refill the buffers. Code that writes
 * one of the maps directly has to set m_dirty itself, as setParameter does.
 */
#include "modules/avt_components/scene/material.h"

#include <glm/gtc/type_ptr.hpp>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_program_new.h"
#include "utils/kept_key.h"

namespace {

const std::string& kBlockVs = kelo::KeptText("block_vs");
const std::string& kBlockFs = kelo::KeptText("block_fs");

// Bit 1 and bits 24 to 31 of word 0 belong to no recipe.
constexpr uint32_t kKeptBits = 0xFF000002u;

uint32_t RecipeBits(Material::BlendRecipe recipe) {
  switch (recipe) {
    case Material::BlendRecipe::kAlphaBlend: return 0x717601u;
    case Material::BlendRecipe::kAdditiveTinted: return 0x71B601u;
    case Material::BlendRecipe::kAlphaMask: return 0x717600u;
  }
  return 0x717600u;
}

// The byte size of the program's block of that name, 0 when it has none.
uint32_t BlockSize(const GLProgramNew& program, const std::string& name) {
  for (const GLProgramNew::UniformBufferInfo& slot : program.uniformBuffers)
    if (!slot.name.empty() && slot.name == name) return slot.size;
  return 0;
}

uint32_t CreateBuffer(const std::vector<uint8_t>& image) {
  return GLBuffer::createUniformBuffer(image.data(), static_cast<uint32_t>(image.size()), GL_STREAM_DRAW);
}

}  // namespace

Material::~Material() {
  for (uint32_t* buffer : {&m_block_vs_buffer, &m_block_fs_buffer}) {
    if (*buffer != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, *buffer);
    *buffer = 0;
  }
}

std::array<Material::OwnBlock, 2> Material::OwnBlocks() {
  // The entries hold references, so writing block.image or block.buffer in updateProgram changes
  // the material's own members.
  return {OwnBlock{kBlockVs, m_block_vs_data, m_block_vs_buffer}, OwnBlock{kBlockFs, m_block_fs_data, m_block_fs_buffer}};
}

void Material::updateProgramDefines(GLProgramNew& program) {
  for (const auto& [name, value] : m_defines) program.SetFloat4(name, value);
}

void Material::UploadParameters(GLProgramNew& program) const {
  for (const auto& [name, value] : m_vec4_params) program.SetFloat4(name, value);
  for (const auto& [name, values] : m_array_params) {
    const auto count = static_cast<int32_t>(values.size());
    program.SetFloat4Array(name, values.data(), count, count);
  }
}

void Material::updateProgram(GLProgramNew& program) {
  std::array<OwnBlock, 2> blocks = OwnBlocks();
  // The buffers are sized by the first program that has either block, and then kept.
  bool repack = false;
  if (m_block_vs_buffer == 0 && m_block_fs_buffer == 0) {
    for (OwnBlock& block : blocks) {
      const uint32_t size = BlockSize(program, block.name);
      if (size == 0) continue;
      // The image starts as zeros at the size the program reports; repack forces the fill below
      // even when m_dirty is already clear.
      block.image.assign(size, 0);
      block.buffer = CreateBuffer(block.image);
      repack = true;
    }
  }

  // Still no buffer means this program has neither block. m_dirty stays as it is, so a later
  // program with blocks still gets its fill.
  if (m_block_vs_buffer == 0 && m_block_fs_buffer == 0) {
    UploadParameters(program);
  } else {
    // A later program whose block is larger than the image would read past the buffer: grow both.
    for (OwnBlock& block : blocks) {
      if (block.buffer == 0) continue;
      const uint32_t size = BlockSize(program, block.name);
      if (size <= block.image.size()) continue;
      // resize keeps the bytes already there and zeroes the new tail. The old buffer is queued
      // before its handle is overwritten, or the handle would be lost.
      block.image.resize(size, 0);
      kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, block.buffer);
      block.buffer = CreateBuffer(block.image);
      repack = true;
    }
    if (m_dirty || repack) {
      m_dirty = false;
      // The program gets the values first, then the CPU image, and the GL buffer is written last
      // from that image.
      UploadParameters(program);
      for (OwnBlock& block : blocks) {
        if (block.buffer == 0) continue;
        program.updateUniformBuffer(block.name, block.image);
        GLBuffer::updateUniformBuffer(block.buffer, 0, static_cast<uint32_t>(block.image.size()), block.image.data());
      }
    }
    for (const OwnBlock& block : blocks) program.SetUniformBuffer(block.name, static_cast<int32_t>(block.buffer));
  }

  for (const auto& [name, texture] : m_textures) program.SetTexture(name, texture);
  for (const auto& [name, buffer] : m_uniform_buffers) program.SetUniformBuffer(name, static_cast<int32_t>(buffer));
}

void Material::setParameter(const std::string& name, glm::mat4 value) {
  const float* v = glm::value_ptr(value);
  m_array_params.insert_or_assign(name, std::vector<float>(v, v + 16));
  m_dirty = true;
}

void Material::applyBlendRecipe(BlendRecipe recipe) {
  m_blend_mode = static_cast<uint8_t>(recipe);
  // Bits outside the recipe survive: the default 0xF1717600 masked with 0xFF000002 leaves
  // 0xF1000000, and kAlphaBlend's 0x717601 makes it 0xF1717601.
  m_blend_states[0] = (m_blend_states[0] & kKeptBits) | RecipeBits(recipe);
}
