// Program per-draw work: block contents from the declared values, textures by sampler name,
// caller-owned uniform buffers, instancing and the draw call.
#include <algorithm>
#include <cstring>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_diagnostics.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_state.h"
#include "utils/log.h"

namespace {

// Copies a member's declared floats into block bytes, one run per array element or matrix
// column at the block's own stride, never past the end of the bytes.
void CopyMember(const GLProgramNew::UniformInfo& member, const std::vector<float>& values, uint8_t* bytes,
                size_t length) {
  // For a mat3 with stride 16, floats 0, 3 and 6 of the declared values start the runs at bytes 0,
  // 16 and 32 after the member's offset.
  for (uint32_t k = 0; k < member.runs; ++k) {
    const size_t first = static_cast<size_t>(k) * member.runFloats;
    if (first >= values.size()) return;
    const size_t dst = member.offset + static_cast<size_t>(k) * member.runStride;
    if (dst >= length) return;
    // Too few declared values shorten the last run; the bytes after it keep what they held.
    const size_t floats = std::min<size_t>(member.runFloats, values.size() - first);
    // Rounded down to whole floats: with 10 bytes left, 8 are copied.
    const size_t n = std::min(floats * 4, length - dst) & ~size_t(3);
    std::memcpy(bytes + dst, values.data() + first, n);
  }
}

void RecordError(GLenum e) {
  if (e == 0) return;
  kelo::RecordGLError(e);
  KLOGE(LOG_MODULE_PIPE, "glGetError:{}", kelo::gluGetErrorString(static_cast<int32_t>(e)));
}

GLenum TextureTarget(uint8_t samplerType) {
  switch (samplerType) {
    case GLProgramNew::kSampler2D:
    case GLProgramNew::kSampler2DShadow: return GL_TEXTURE_2D;
    case GLProgramNew::kSampler3D: return GL_TEXTURE_3D;
    case GLProgramNew::kSamplerCube: return GL_TEXTURE_CUBE_MAP;
    default: return 0;  // a sampler array gets its unit, no texture
  }
}

}  // namespace

// The texture stays set for later draws until it is replaced. A name that matches no sampler has
// no effect.
void GLProgramNew::SetTexture(const std::string& sampler, uint32_t texture) { textures[sampler] = texture; }

// Works once the program is built, as block names are filled in then; unknown names are ignored.
// Passing 0 hands the block back to the program's own buffer.
void GLProgramNew::SetUniformBuffer(const std::string& block, int32_t buffer) {
  for (UniformBufferInfo& slot : uniformBuffers) {
    // Unused slots have an empty name, which must not match an empty argument.
    if (slot.name.empty() || slot.name != block) continue;
    slot.externalBuffer = static_cast<uint32_t>(buffer);
    return;
  }
}

// Writes the declared values into the caller's bytes instead of a GL buffer. Members without a
// declared value keep the bytes already there, and a vector shorter than the block is left
// untouched.
void GLProgramNew::updateUniformBuffer(const std::string& block, std::vector<uint8_t>& bytes) const {
  const UniformBufferInfo* slot = nullptr;
  for (const UniformBufferInfo& s : uniformBuffers)
    if (!s.name.empty() && s.name == block) slot = &s;
  if (!slot) return;
  if (bytes.size() < slot->size) {
    KLOGW(LOG_MODULE_PIPE, "buffer size is too small to update");
    return;
  }
  for (const UniformInfo& member : blockUniforms) {
    if (member.blockIndex != slot->blockIndex) continue;
    auto it = uniforms.find(member.name);
    if (it != uniforms.end()) CopyMember(member, it->second.values, bytes.data(), bytes.size());
  }
}

void GLProgramNew::SetVAO(uint32_t vao) { glBindVertexArray(vao); }

// First copies declared values into the staging bytes, then binds a buffer for each block and
// uploads the owned ones. Staging survives between draws.
void GLProgramNew::StageBlocks() {
  for (const UniformInfo& member : blockUniforms) {
    if (member.blockIndex >= blockStaging.size()) continue;
    auto it = uniforms.find(member.name);
    if (it == uniforms.end()) continue;
    std::vector<uint8_t>& staging = blockStaging[member.blockIndex];
    CopyMember(member, it->second.values, staging.data(), staging.size());
  }
  for (size_t i = 0; i < kMaxBlocks && i < blockStaging.size(); ++i) {
    const UniformBufferInfo& slot = uniformBuffers[i];
    // A caller's buffer takes precedence, and the staged values for that block are not uploaded.
    if (slot.externalBuffer != 0) {
      glBindBufferBase(GL_UNIFORM_BUFFER, slot.bindingPoint, slot.externalBuffer);
      continue;
    }
    if (slot.size == 0 || slot.buffer == 0) continue;
    glBindBufferBase(GL_UNIFORM_BUFFER, slot.bindingPoint, slot.buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, slot.buffer);
    // Replaces the whole store, so draws already issued keep the contents they were given.
    glBufferData(GL_UNIFORM_BUFFER, slot.size, blockStaging[i].data(), GL_STREAM_DRAW);
  }
}

void GLProgramNew::BindTextures() const {
  for (const SamplerInfo& s : samplers) {
    auto it = textures.find(s.name);
    // The unit keeps whatever was bound to it before.
    if (it == textures.end()) continue;
    GLHostState::ActivateTextureUnit(static_cast<uint32_t>(s.unit));
    // Sets the uniform of the program in use, so glUseProgram has to come first.
    glUniform1i(s.location, s.unit);
    if (GLenum target = TextureTarget(s.type)) glBindTexture(target, it->second);
  }
  glActiveTexture(GL_TEXTURE0);
}

bool GLProgramNew::DrawElements(uint32_t indexBuffer, uint32_t indexType, uint32_t mode, int32_t count,
                                const void* indices) {
  if (program == 0) return false;
  // Must precede the binding below: the owed draw sets its own program, buffers and textures,
  // which would replace this draw's.
  kelo::PayOwedDraw();
  glUseProgram(program);
  StageBlocks();
  BindTextures();
  // Takes out an earlier error so that it is not blamed on this draw; it does not affect the
  // return value.
  RecordError(glGetError());

  // Counts of 0 and 1 both give one plain draw.
  const bool instanced = instanceCount >= 2;
  const GLsizei instances = static_cast<GLsizei>(instanceCount);
  bool missing = false;
  ++kelo::FramePassCounts().draws;
  // Without an index buffer, indexType and indices are ignored and count vertices are drawn from
  // the first.
  if (indexBuffer == 0) {
    if (!instanced)
      glDrawArrays(mode, 0, count);
    else if (!(missing = !glad_glDrawArraysInstanced))
      glDrawArraysInstanced(mode, 0, count, instances);
  } else {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    if (!instanced)
      glDrawElements(mode, count, indexType, indices);
    else if (!(missing = !glad_glDrawElementsInstanced))
      glDrawElementsInstanced(mode, count, indexType, indices, instances);
  }
  // A missing instanced entry point means nothing was drawn, so it is reported as an invalid
  // operation and the call returns false.
  const GLenum e = missing ? GL_INVALID_OPERATION : glGetError();
  RecordError(e);
  glUseProgram(0);
  return e == 0;
}
