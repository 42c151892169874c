/*
 * Copies dyn_work into the package's array buffer and leaves no array buffer bound.
 */
#include "core/mesh/bs_gl_upload.h"

#include <glad/gl.h>

#include "core/mesh/bs_bulk_data.h"

namespace kelo {

void UploadBlendshapeDynamicVBO(CBSBulkData& data) {
  if (!glad_glGenBuffers || !glad_glBindBuffer || !glad_glBufferData || !glad_glBufferSubData) return;
  const auto bytes = static_cast<GLsizeiptr>(data.dyn_work.size() * sizeof(int16_t));
  if (!data.dynamic_vbo) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    data.dynamic_vbo = name;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // Storage is sized only here; later calls overwrite it from byte 0 and cannot enlarge it, so
    // dyn_work must not grow while this buffer lives.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, data.dynamic_vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.dyn_work.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace kelo
