/*
 * Asks a linked program about one uniform block and sets that block's binding point on the way.
 * The queries go from sizes to contents: each length or member count is read first and sizes the
 * buffer that the next call fills. Member properties arrive in parallel arrays that share the
 * order of the index list, so entry m of each describes the same member.
 */
#include "core/gl/gl_uniform_block_layout.h"

#include <algorithm>
#include <cstring>

#include "core/gl/gl_api.h"

namespace {
std::string Trimmed(std::string s) {
  // Cuts at the first NUL, since GL's reported length counts the terminator: a 7-byte buffer
  // holding "Lights" becomes 6 characters.
  s.resize(std::strlen(s.c_str()));
  return s;
}
}  // namespace

UniformBlockLayout ReadUniformBlockLayout(uint32_t program, uint32_t index) {
  UniformBlockLayout layout;
  GLint nameLength = 0;
  glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_NAME_LENGTH, &nameLength);
  std::string blockName(static_cast<size_t>(std::max(nameLength, 1)), '\0');
  glGetActiveUniformBlockName(program, index, nameLength, nullptr, blockName.data());
  layout.name = Trimmed(std::move(blockName));
  // This changes the program's state: block 2 will read from the buffer at binding point 2.
  glUniformBlockBinding(program, glGetUniformBlockIndex(program, layout.name.c_str()), index);

  GLint size = 0, members = 0;
  glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
  layout.size = std::max(size, 0);
  glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &members);
  // A block without members still returns its name and size, and its binding is already made.
  if (members <= 0) return layout;

  std::vector<GLint> signedIndices(static_cast<size_t>(members));
  glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, signedIndices.data());
  // GL writes these indices as signed values but takes them back as unsigned, hence the copy.
  std::vector<GLuint> indices(signedIndices.begin(), signedIndices.end());
  std::vector<GLint> nameLengths(indices.size()), offsets(indices.size()), matrixStrides(indices.size()),
      arrayStrides(indices.size());
  glGetActiveUniformsiv(program, members, indices.data(), GL_UNIFORM_NAME_LENGTH, nameLengths.data());
  glGetActiveUniformsiv(program, members, indices.data(), GL_UNIFORM_OFFSET, offsets.data());
  glGetActiveUniformsiv(program, members, indices.data(), GL_UNIFORM_MATRIX_STRIDE, matrixStrides.data());
  glGetActiveUniformsiv(program, members, indices.data(), GL_UNIFORM_ARRAY_STRIDE, arrayStrides.data());

  layout.members.resize(indices.size());
  for (size_t m = 0; m < indices.size(); ++m) {
    UniformBlockMember& member = layout.members[m];
    std::string name(static_cast<size_t>(std::max(nameLengths[m], 1)), '\0');
    GLint count = 0;
    GLenum type = 0;
    glGetActiveUniform(program, indices[m], nameLengths[m], nullptr, &count, &type, name.data());
    member.name = Trimmed(std::move(name));
    member.type = type;
    member.count = count;
    member.offset = offsets[m];
    member.matrixStride = matrixStrides[m];
    member.arrayStride = arrayStrides[m];
  }
  return layout;
}
