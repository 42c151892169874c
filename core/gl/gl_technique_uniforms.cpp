// Technique uniform values, textures and uniform-block uploads.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_technique.h"
#include "core/gl/script_gl_checks.h"
#include "utils/log.h"
#include "utils/str_tool.h"

namespace {

// Floats per array element, for the kinds whose std140 elements may be padded.
int32_t ElementFloats(UnifromType type) {
  // A result of 0 tells CopyIntoBlock that the values go over in one piece.
  switch (type) {
    case UNIFORM_FLOAT_ARRAY: return 1;
    case UNIFORM_VEC2_ARRAY: return 2;
    case UNIFORM_VEC3_ARRAY: return 3;
    case UNIFORM_VEC4_ARRAY: return 4;
    default: return 0;
  }
}

// Copies a uniform's values into a block's bytes at its offset, element by element where
// the block pads array elements, never past the block's end.
void CopyIntoBlock(const TUniformItem& u, const TBlockOffset& at, uint8_t* block, int32_t blockSize) {
  // An offset outside the block or an empty uniform writes nothing; the check also keeps the
  // subtraction below positive.
  if (at.offset < 0 || at.offset >= blockSize || u.count <= 0) return;
  const int32_t element = ElementFloats(u.type);
  const size_t room = static_cast<size_t>(blockSize - at.offset);
  // A float array with stride 16 puts values 1, 2, 3 at bytes 0, 16 and 32. A vec4 array with
  // stride 16 has no padding, as 4 * 4 = 16, and takes the single copy further down.
  if (element > 0 && at.arrayStride > element * 4) {
    const int32_t elements = u.count / element;
    for (int32_t k = 0; k < elements; ++k) {
      const size_t dst = static_cast<size_t>(k) * static_cast<size_t>(at.arrayStride);
      if (dst >= room) break;
      // Cuts the last element at the block's end: with 20 bytes of room, stride 16 and vec2
      // elements, the second starts at 16 and gets min(4, 8) = 4 bytes.
      const size_t bytes = std::min(room - dst, static_cast<size_t>(element) * 4);
      std::memcpy(block + at.offset + dst, u.data.get() + static_cast<size_t>(k) * element, bytes);
    }
    return;
  }
  // Rounds down to whole floats: 10 bytes of room for 4 floats gives min(10, 16) = 10, then 8, so
  // no half-written float ends up in the block.
  const size_t bytes = std::min(room, static_cast<size_t>(u.count) * 4) & ~size_t(3);
  std::memcpy(block + at.offset, u.data.get(), bytes);
}

// Sends a uniform outside blocks to the program in use. Vector and matrix kinds with too few
// floats are skipped instead of read past their end. Array calls want elements, not floats: 7
// floats as vec3 give 7 / 3 = 2 elements and the seventh is ignored.
void UploadPlain(const TUniformItem& u) {
  const float* d = u.data.get();
  const GLint loc = u.location;
  const int32_t n = u.count;
  switch (u.type) {
    case UNIFORM_FLOAT: glUniform1f(loc, d[0]); break;
    case UNIFORM_VEC2: if (n >= 2) glUniform2f(loc, d[0], d[1]); break;
    case UNIFORM_VEC3: if (n >= 3) glUniform3f(loc, d[0], d[1], d[2]); break;
    case UNIFORM_VEC4: if (n >= 4) glUniform4f(loc, d[0], d[1], d[2], d[3]); break;
    case UNIFORM_FLOAT_ARRAY: glUniform1fv(loc, n, d); break;
    case UNIFORM_VEC2_ARRAY: glUniform2fv(loc, n / 2, d); break;
    case UNIFORM_VEC3_ARRAY: glUniform3fv(loc, n / 3, d); break;
    case UNIFORM_VEC4_ARRAY: glUniform4fv(loc, n / 4, d); break;
    case UNIFORM_MAT4: if (n >= 16) glUniformMatrix4fv(loc, 1, GL_FALSE, d); break;
    default: break;
  }
}

}  // namespace

// The value setters below and the map setter end here, so they share one decision about
// UNUSE_UNIFORM_BUFFER.
void GLTechniqueBase::DeclareValues(const std::string& name, UnifromType type, const float* values, int32_t n) {
  DeclareUniform(name, type, values, n, !kelo::UNUSE_UNIFORM_BUFFER, 0);
}

void GLTechniqueBase::SetFloat(const std::string& name, float v) { DeclareValues(name, UNIFORM_FLOAT, &v, 1); }
// Passes the address of the first component and relies on glm keeping the components next to each
// other, as do the setters for three and four.
void GLTechniqueBase::SetFloat2(const std::string& name, const glm::vec2& v) {
  DeclareValues(name, UNIFORM_VEC2, &v.x, 2);
}
void GLTechniqueBase::SetFloat3(const std::string& name, const glm::vec3& v) {
  DeclareValues(name, UNIFORM_VEC3, &v.x, 3);
}
void GLTechniqueBase::SetFloat4(const std::string& name, const glm::vec4& v) {
  DeclareValues(name, UNIFORM_VEC4, &v.x, 4);
}
void GLTechniqueBase::SetFloatArray(const std::string& name, const std::vector<float>& v) {
  DeclareValues(name, UNIFORM_FLOAT_ARRAY, v.data(), static_cast<int32_t>(v.size()));
}
void GLTechniqueBase::SetFloat2Array(const std::string& name, const std::vector<float>& v) {
  DeclareValues(name, UNIFORM_VEC2_ARRAY, v.data(), static_cast<int32_t>(v.size()));
}
void GLTechniqueBase::SetFloat3Array(const std::string& name, const std::vector<float>& v) {
  DeclareValues(name, UNIFORM_VEC3_ARRAY, v.data(), static_cast<int32_t>(v.size()));
}
void GLTechniqueBase::SetFloat4Array(const std::string& name, const std::vector<float>& v) {
  DeclareValues(name, UNIFORM_VEC4_ARRAY, v.data(), static_cast<int32_t>(v.size()));
}
// Unlike the overload taking a vector, this declares vec4 elements. The count is still in floats,
// so 8 stands for two elements; a null pointer is declared with a count of 0.
void GLTechniqueBase::SetFloatArray(const std::string& name, const float* values, int32_t n) {
  DeclareValues(name, UNIFORM_VEC4_ARRAY, values, values ? n : 0);
}
void GLTechniqueBase::SetMatrix(const std::string& name, const std::vector<float>& v) {
  DeclareValues(name, UNIFORM_MAT4, v.data(), static_cast<int32_t>(v.size()));
}

// Runs during the draw. Units are handed out in queue order from 0, which ResetPerDraw restores,
// and the sampler receives the unit number rather than the texture name.
void GLTechniqueBase::BindTexture(uint32_t target, uint32_t texture, int32_t location) {
  GLHostState::ActivateTextureUnit(nextTextureUnit);
  glBindTexture(target, texture);
  glUniform1i(location, static_cast<GLint>(nextTextureUnit));
  ++nextTextureUnit;
}

// Queues the texture and leaves GL untouched until the draw. The check comes before an entry is
// taken, so a refusal adds nothing to the queue.
void GLTechniqueBase::SetTexture(const std::string& name, const std::string& samplerType, uint32_t target,
                                 uint32_t texture) {
  // Whatever the uniform map or argument, a script's call samples only what the item may.
  try {
    kelo::NeedPassTexture(texture, name.c_str());
  } catch (...) {
    // A refusal gives up the whole pending draw, since attributes and uniforms set so far would
    // otherwise show up in the technique's next one.
    DiscardPendingDraw();
    throw;
  }
  TDeclItem& d = NextDecl();
  d.decl.clear();
  // The sampler's text goes into decl alone; declGLES3 is left empty for textures.
  if (program == 0) d.decl.append("uniform ").append(samplerType).append(" ").append(name).append(";\n");
  d.declGLES3.clear();
  d.name.assign(name);
  d.apply = [this, target, texture](int32_t location) { BindTexture(target, texture, location); };
  d.textureTarget = target;
  d.texture = texture;
}

void GLTechniqueBase::SetTexture2D(const std::string& name, uint32_t texture) {
  SetTexture(name, "sampler2D", GL_TEXTURE_2D, texture);
}
void GLTechniqueBase::SetTextureCube(const std::string& name, uint32_t texture) {
  SetTexture(name, "samplerCube", GL_TEXTURE_CUBE_MAP, texture);
}
void GLTechniqueBase::SetTextureOES(const std::string& name, uint32_t texture) {
  // Needed just for the build, because samplerExternalOES does not compile without the extension
  // being enabled.
  if (program == 0) extensions = "#extension GL_OES_EGL_image_external : enable\n";
  SetTexture(name, "samplerExternalOES", 0x8D65, texture);
}

// Picks a type from the name's prefix first and from the number of values second. "arrvec3_a" with
// 6 floats is an array of two vec3, while "tint" with 4 floats is a vec4. Names are passed on
// whole, so the shader must use the prefix too.
void GLTechniqueBase::SetUniformMapV2(const std::map<std::string, std::vector<float>>& values) {
  struct ArrayPrefix {
    const char* prefix;
    UnifromType type;
  };
  // The closing underscore keeps the prefixes apart: "arrfloat_" does not match "arrfloat2_x", so
  // the order of the table does not matter.
  static const ArrayPrefix kArrays[] = {
      {"arrfloat_", UNIFORM_FLOAT_ARRAY}, {"arrvec1_", UNIFORM_FLOAT_ARRAY}, {"arrfloat2_", UNIFORM_VEC2_ARRAY},
      {"arrvec2_", UNIFORM_VEC2_ARRAY},   {"arrfloat3_", UNIFORM_VEC3_ARRAY}, {"arrvec3_", UNIFORM_VEC3_ARRAY},
      {"arrfloat4_", UNIFORM_VEC4_ARRAY},
  };
  for (const auto& [name, v] : values) {
    const int32_t n = static_cast<int32_t>(v.size());
    if (StrTool::StartWith(name, "tex_")) {
      if (v.empty()) continue;  // no texture name given
      // The texture name arrives as a float and is rounded to the nearest integer: 6.9999 becomes
      // 7, where a bare cast would give 6.
      const uint32_t texture = static_cast<uint32_t>(std::floor(v[0] + 0.5f));
      if (StrTool::StartWith(name, "tex_cube"))
        SetTextureCube(name, texture);
      else
        SetTexture2D(name, texture);
      continue;
    }
    bool array = false;
    for (const ArrayPrefix& a : kArrays) {
      if (!StrTool::StartWith(name, a.prefix)) continue;
      DeclareValues(name, a.type, v.data(), n);
      array = true;
      break;
    }
    // Empty arrays have been declared by now with a count of 0; other names without values are
    // skipped.
    if (array || n == 0) continue;
    switch (n) {
      case 2: DeclareValues(name, UNIFORM_VEC2, v.data(), 2); break;
      case 3: DeclareValues(name, UNIFORM_VEC3, v.data(), 3); break;
      case 4: DeclareValues(name, UNIFORM_VEC4, v.data(), 4); break;
      case 16: DeclareValues(name, UNIFORM_MAT4, v.data(), 16); break;
      // Any other length, such as 1 or 5, declares a single float from the first value.
      default: DeclareValues(name, UNIFORM_FLOAT, v.data(), 1); break;
    }
  }
}

// Needs the program in use, since glUniform calls act on the current one. Block uniforms are
// written into the block's CPU copy, which is then uploaded whole; bytes of uniforms not set for
// this draw stay as they were.
void GLTechniqueBase::setUniforms() {
  for (auto& ub : uniformBuffers) {
    glBindBufferBase(GL_UNIFORM_BUFFER, ub->bindingPoint, ub->buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, ub->buffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, ub->bindingPoint, ub->buffer);
    for (const auto& [name, u] : uniforms) {
      if (!u.active || !u.inBlock) continue;
      // Offsets are looked up by block index, so a uniform found in several blocks is written to
      // each of them.
      auto at = u.blockOffsets.find(static_cast<int32_t>(ub->blockIndex));
      if (at != u.blockOffsets.end()) CopyIntoBlock(u, at->second, ub->data.get(), ub->size);
    }
    // Gives the buffer a fresh store, so earlier draws still waiting on the GPU keep the contents
    // they were issued with.
    glBufferData(GL_UNIFORM_BUFFER, ub->size, ub->data.get(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
  }
  for (const auto& [name, u] : uniforms) {
    // A location of -1 means the program has no such uniform.
    if (!u.active || u.inBlock || !u.data || u.location == -1 || u.type > UNIFORM_MAT4) continue;
    UploadPlain(u);
  }
}

// Values are kept. A plain uniform not set again is not uploaded, and the program goes on using
// what it last received.
void GLTechniqueBase::InActiveAllUniforms() {
  for (auto& [name, u] : uniforms) {
    u.active = false;
    u.declaredSinceDraw = false;
  }
}

// Takes the lowest free number: with 0, 1 and 3 in use the answer is 2. It stays taken until
// RecycleBindingPoint gives it back.
uint32_t GLTechniqueBase::GetBindingPoint() {
  uint32_t n = 0;
  while (binding_point_used_map.count(n)) ++n;
  binding_point_used_map[n] = 1;
  KLOGD(LOG_MODULE_PIPE, "alloc binding point {0}", n);
  return n;
}

// A point not in use is ignored, so recycling the same one twice in a row changes nothing.
void GLTechniqueBase::RecycleBindingPoint(uint32_t point) {
  auto it = binding_point_used_map.find(point);
  if (it == binding_point_used_map.end()) return;
  KLOGD(LOG_MODULE_PIPE, "recycle binding point {0}", point);
  binding_point_used_map.erase(it);
}
