/*
 * Records the draws, clears, blits, attachments, uploads and read-backs of a frame with the state
 * and client data they use, then replays them whole or pass by pass with times and sample counts.
 * Record swaps glad's function pointers for hooks; each hook notes its call in an ordered list and
 * passes it on to the driver. Replayer turns the entries back into GL calls, and MeterPasses first
 * groups them into passes. The hooks share two globals, so one recording runs at a time. Entries
 * keep GL names, not the objects, so the context and the frame's objects must still exist at
 * replay.
 */
#include "gl_frame_recording.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include <valgrind/callgrind.h>

#include "core/gl/gl_api.h"
#include "support/gl_test.h"

namespace kelo::bench {
namespace {

// Indexed uniform-buffer binding points that are saved and rebound for each draw; a block bound at
// 24 or above is not carried.
constexpr int kBlockBindings = 24;
// Attribute slots scanned per draw. Replayer keeps one bit per slot in an unsigned, so this cannot
// go above 32 without a wider mask.
constexpr int kAttributes = 16;

// A default-block uniform of a program: its location, type and values at the draw.
struct UniformValue {
  GLint location = -1;
  GLenum type = 0;
  // Raw 32-bit words, read as floats or ints according to type. Sixteen are enough for the largest
  // type handled, a 4x4 matrix.
  std::array<uint32_t, 16> bits{};
};

// The texture a sampler saw at the draw. The unit is the sampler uniform's own value, and the
// target follows from the sampler's type.
struct TextureBinding {
  GLuint unit = 0;
  GLenum target = GL_TEXTURE_2D;
  GLint texture = 0;
};

// One enabled vertex array. The offset is in bytes into the buffer; an array from client memory is
// first copied to a buffer of the recording, so after RecordDraw the buffer is not 0.
struct Attribute {
  GLuint index = 0;
  GLint buffer = 0, size = 4, stride = 0;
  GLenum type = GL_FLOAT;
  GLboolean normalized = GL_FALSE, integer = GL_FALSE;
  uintptr_t offset = 0;
  GLuint divisor = 0;
};

// ReadFixedState fills this by position, so the order of the fields must match the order of its
// queries.
struct StencilFace {
  GLint func = GL_ALWAYS, ref = 0, value_mask = 0xFF, write_mask = 0xFF;
  GLint fail = GL_KEEP, zfail = GL_KEEP, zpass = GL_KEEP;
};

// What a draw, clear or blit reads of the fixed-function state.
struct FixedState {
  GLint draw_fbo = 0, read_fbo = 0;
  std::array<GLint, 4> viewport{}, scissor{};
  bool depth_test = false, blend = false, cull = false, stencil = false, scissor_test = false, offset_fill = false;
  GLint depth_func = GL_LESS;
  GLboolean depth_mask = GL_TRUE;
  std::array<GLboolean, 4> colour_mask{};
  StencilFace front, back;
  GLint blend_src_rgb = GL_ONE, blend_dst_rgb = GL_ZERO, blend_src_alpha = GL_ONE, blend_dst_alpha = GL_ZERO;
  GLint blend_eq_rgb = GL_FUNC_ADD, blend_eq_alpha = GL_FUNC_ADD;
  std::array<GLfloat, 4> blend_colour{};
  GLint cull_mode = GL_BACK, front_face = GL_CCW;
  GLfloat offset_factor = 0, offset_units = 0;
};

// All that is needed to issue one draw again. Array draws use first, while indexed draws use type
// and offset, a byte offset into ebo.
struct Draw {
  FixedState fixed;
  GLint program = 0, vao = 0, ebo = 0;
  std::vector<UniformValue> uniforms;
  std::vector<TextureBinding> textures;
  std::array<GLint, kBlockBindings> blocks{};
  std::array<GLint64, kBlockBindings> block_start{}, block_size{};
  std::vector<Attribute> attributes;  // the enabled arrays, which draws from one vertex array may move
  bool elements = false;
  GLenum mode = GL_TRIANGLES, type = GL_UNSIGNED_SHORT;
  GLint first = 0;
  GLsizei count = 0, instances = 1;
  uintptr_t offset = 0;
  GLuint query = 0;            // the samples-passed query around the recorded draw
  uint64_t frame_samples = 0;  // what it read
};

// The fixed state belongs to a clear too, because the scissor box and the colour, depth and
// stencil write masks limit what it touches.
struct Clear {
  FixedState fixed;
  GLbitfield mask = 0;
  std::array<GLfloat, 4> colour{};
  GLdouble depth = 1.0;
  GLint stencil = 0;
};

struct Blit {
  FixedState fixed;
  // The source corners x0, y0, x1, y1, then the destination corners, in the order
  // glBlitFramebuffer takes them.
  std::array<GLint, 8> rects{};
  GLbitfield mask = 0;
  GLenum filter = GL_NEAREST;
};

// A change of attachment, kept by framebuffer name and not by binding point. For a renderbuffer,
// textarget holds the renderbuffer target and level is unused.
struct Attach {
  GLint fbo = 0;
  GLenum attachment = 0, textarget = 0;
  bool renderbuffer = false;
  GLuint name = 0;
  GLint level = 0;
};

struct BufferUpload {
  GLint buffer = 0;
  GLintptr offset = 0;
  GLenum usage = 0;  // 0 for a sub-range
  // With a null pointer the bytes are still sized, since their count is the only record of the
  // buffer's size; replay then passes null in place of them.
  bool null_data = false;
  std::vector<uint8_t> bytes;
};

// Row layout and pixel-buffer binding of one transfer direction, pack or unpack. ReadStore fills
// it by position.
struct PixelStore {
  GLint alignment = 4, row_length = 0, buffer = 0;
};

// The pixels come from one of three places: the unpack buffer at offset, nowhere when null_data is
// set, or the copied bytes. A bound unpack buffer takes precedence, as a null pointer then means
// offset 0.
struct TextureUpload {
  GLenum target = GL_TEXTURE_2D;
  GLint texture = 0, level = 0, internal_format = 0;
  GLint x = 0, y = 0;
  GLsizei width = 0, height = 0;
  GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  bool sub = true, null_data = false;
  uintptr_t offset = 0;  // into the unpack buffer, when one is bound
  PixelStore unpack;
  std::vector<uint8_t> bytes;
};

struct Mipmaps {
  GLenum target = GL_TEXTURE_2D;
  GLint texture = 0;
};

struct ReadPixels {
  GLint fbo = 0;
  std::array<GLint, 4> rect{};
  GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  PixelStore pack;
  uintptr_t offset = 0;
  // Where replay puts the pixels. It stays empty when a pack buffer receives them, and Record
  // itself only sizes it.
  std::vector<uint8_t> out;
};

// A read-only buffer mapping, replayed as a copy of the whole buffer into out.
struct MappedRead {
  GLint buffer = 0;
  std::vector<uint8_t> out;
};

using Op = std::variant<Draw, Clear, Blit, Attach, BufferUpload, TextureUpload, Mipmaps, ReadPixels, MappedRead>;

}  // namespace

struct FrameRecording::Ops {
  // In the order of the calls. Replay depends on it, because a draw may read what an earlier
  // upload or draw wrote.
  std::vector<Op> ops;
  std::vector<GLuint> client_buffers;  // the copies of client-memory arrays the replay draws from
  // Sample queries of the recorded draws, alive only until Record has read their results.
  std::vector<GLuint> queries;
  // Calls that were passed on to the driver but could not be kept for replay.
  size_t unrecorded = 0;
};

namespace {

// The list that the hooks append to. They use it without a null check, so it must be set before
// Swap(true) and cleared only after Swap(false).
FrameRecording::Ops* g_ops = nullptr;

struct Originals {
  PFNGLDRAWARRAYSPROC draw_arrays;
  PFNGLDRAWELEMENTSPROC draw_elements;
  PFNGLDRAWARRAYSINSTANCEDPROC draw_arrays_instanced;
  PFNGLDRAWELEMENTSINSTANCEDPROC draw_elements_instanced;
  PFNGLCLEARPROC clear;
  PFNGLBLITFRAMEBUFFERPROC blit;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;
  PFNGLBUFFERDATAPROC buffer_data;
  PFNGLBUFFERSUBDATAPROC buffer_sub_data;
  PFNGLTEXIMAGE2DPROC tex_image;
  PFNGLTEXSUBIMAGE2DPROC tex_sub_image;
  PFNGLGENERATEMIPMAPPROC generate_mipmap;
  PFNGLREADPIXELSPROC read_pixels;
  PFNGLMAPBUFFERPROC map_buffer;
  PFNGLMAPBUFFERRANGEPROC map_buffer_range;
  PFNGLCOPYTEXSUBIMAGE2DPROC copy_tex_sub_image;
};
// The driver's entry points, saved by Swap(true). Hooks call through these, as the usual gl names
// would lead back into the hooks.
Originals g_gl;

// Only for state of a single integer: a query such as GL_VIEWPORT writes four values and would run
// past v.
GLint Get(GLenum pname) {
  GLint v = 0;
  glGetIntegerv(pname, &v);
  return v;
}

// Asks GL for the state at the moment of the call, so it does not matter which code set it or
// whether that happened before recording began.
FixedState ReadFixedState() {
  FixedState s;
  s.draw_fbo = Get(GL_DRAW_FRAMEBUFFER_BINDING);
  s.read_fbo = Get(GL_READ_FRAMEBUFFER_BINDING);
  glGetIntegerv(GL_VIEWPORT, s.viewport.data());
  glGetIntegerv(GL_SCISSOR_BOX, s.scissor.data());
  s.depth_test = glIsEnabled(GL_DEPTH_TEST);
  s.blend = glIsEnabled(GL_BLEND);
  s.cull = glIsEnabled(GL_CULL_FACE);
  s.stencil = glIsEnabled(GL_STENCIL_TEST);
  s.scissor_test = glIsEnabled(GL_SCISSOR_TEST);
  s.offset_fill = glIsEnabled(GL_POLYGON_OFFSET_FILL);
  s.depth_func = Get(GL_DEPTH_FUNC);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.colour_mask.data());
  // By position, as declared in StencilFace: func, ref, the two masks, then the fail, depth-fail
  // and depth-pass operations.
  s.front = {Get(GL_STENCIL_FUNC), Get(GL_STENCIL_REF), Get(GL_STENCIL_VALUE_MASK), Get(GL_STENCIL_WRITEMASK),
             Get(GL_STENCIL_FAIL), Get(GL_STENCIL_PASS_DEPTH_FAIL), Get(GL_STENCIL_PASS_DEPTH_PASS)};
  s.back = {Get(GL_STENCIL_BACK_FUNC), Get(GL_STENCIL_BACK_REF), Get(GL_STENCIL_BACK_VALUE_MASK),
            Get(GL_STENCIL_BACK_WRITEMASK), Get(GL_STENCIL_BACK_FAIL), Get(GL_STENCIL_BACK_PASS_DEPTH_FAIL),
            Get(GL_STENCIL_BACK_PASS_DEPTH_PASS)};
  s.blend_src_rgb = Get(GL_BLEND_SRC_RGB);
  s.blend_dst_rgb = Get(GL_BLEND_DST_RGB);
  s.blend_src_alpha = Get(GL_BLEND_SRC_ALPHA);
  s.blend_dst_alpha = Get(GL_BLEND_DST_ALPHA);
  s.blend_eq_rgb = Get(GL_BLEND_EQUATION_RGB);
  s.blend_eq_alpha = Get(GL_BLEND_EQUATION_ALPHA);
  glGetFloatv(GL_BLEND_COLOR, s.blend_colour.data());
  s.cull_mode = Get(GL_CULL_FACE_MODE);
  s.front_face = Get(GL_FRONT_FACE);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.offset_factor);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.offset_units);
  return s;
}

void Enable(GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); }

// Sets every field, including capabilities that were off, so that an op does not inherit state
// from the op replayed before it.
void ApplyFixedState(const FixedState& s) {
  // Draw and read framebuffers are bound apart because a blit usually has a different one on each
  // side.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(s.draw_fbo));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(s.read_fbo));
  glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
  Enable(GL_DEPTH_TEST, s.depth_test);
  Enable(GL_BLEND, s.blend);
  Enable(GL_CULL_FACE, s.cull);
  Enable(GL_STENCIL_TEST, s.stencil);
  Enable(GL_SCISSOR_TEST, s.scissor_test);
  Enable(GL_POLYGON_OFFSET_FILL, s.offset_fill);
  glDepthFunc(static_cast<GLenum>(s.depth_func));
  glDepthMask(s.depth_mask);
  glColorMask(s.colour_mask[0], s.colour_mask[1], s.colour_mask[2], s.colour_mask[3]);
  auto face = [](GLenum which, const StencilFace& f) {
    glStencilFuncSeparate(which, static_cast<GLenum>(f.func), f.ref, static_cast<GLuint>(f.value_mask));
    glStencilMaskSeparate(which, static_cast<GLuint>(f.write_mask));
    glStencilOpSeparate(which, static_cast<GLenum>(f.fail), static_cast<GLenum>(f.zfail), static_cast<GLenum>(f.zpass));
  };
  face(GL_FRONT, s.front);
  face(GL_BACK, s.back);
  glBlendFuncSeparate(static_cast<GLenum>(s.blend_src_rgb), static_cast<GLenum>(s.blend_dst_rgb),
                      static_cast<GLenum>(s.blend_src_alpha), static_cast<GLenum>(s.blend_dst_alpha));
  glBlendEquationSeparate(static_cast<GLenum>(s.blend_eq_rgb), static_cast<GLenum>(s.blend_eq_alpha));
  glBlendColor(s.blend_colour[0], s.blend_colour[1], s.blend_colour[2], s.blend_colour[3]);
  glCullFace(static_cast<GLenum>(s.cull_mode));
  glFrontFace(static_cast<GLenum>(s.front_face));
  glPolygonOffset(s.offset_factor, s.offset_units);
}

// Decides which uniforms also get a texture binding recorded. A type added here needs a case in
// SamplerTarget as well, or it is taken for a 2D texture.
bool IsSampler(GLenum type) {
  switch (type) {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_2D_ARRAY:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D: return true;
    default: return false;
  }
}

// The default covers the plain, shadow and integer 2D samplers, which all read from GL_TEXTURE_2D.
GLenum SamplerTarget(GLenum type) {
  switch (type) {
    case GL_SAMPLER_CUBE: return GL_TEXTURE_CUBE_MAP;
    case GL_SAMPLER_3D: return GL_TEXTURE_3D;
    case GL_SAMPLER_2D_ARRAY: return GL_TEXTURE_2D_ARRAY;
    default: return GL_TEXTURE_2D;
  }
}

// Gives the query name for the texture bound to a target. It answers for the active unit only, so
// the caller must select the unit first.
GLenum BindingOf(GLenum target) {
  switch (target) {
    case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_2D_ARRAY: return GL_TEXTURE_BINDING_2D_ARRAY;
    default: return GL_TEXTURE_BINDING_2D;
  }
}

// Chooses between glGetUniformfv and glGetUniformiv. Everything not listed is read as ints, so it
// must agree with the types that ApplyUniform sets through f.
bool IsFloatUniform(GLenum type) {
  switch (type) {
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4: return true;
    default: return false;
  }
}

// The program's default-block uniforms, each array element apart, and the textures its
// samplers read.
void ReadUniforms(GLuint program, Draw& d) {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  // The loop below moves the active unit to look up textures, and the frame's own choice is put
  // back at the end; otherwise recording would change what the frame does next.
  GLint active_unit = Get(GL_ACTIVE_TEXTURE);
  for (GLuint i = 0; i < static_cast<GLuint>(count); ++i) {
    char name[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, i, sizeof(name), &length, &size, &type, name);
    GLint block = -1;
    glGetActiveUniformsiv(program, 1, &i, GL_UNIFORM_BLOCK_INDEX, &block);
    // Members of a uniform block have no location of their own. Their values live in buffers,
    // which RecordDraw notes through the block bindings.
    if (block != -1) continue;
    std::string base(name, static_cast<size_t>(length));
    // GL reports an array by its first element, such as "w[0]". The suffix is cut so that for size
    // 3 the loop can ask for "w[0]", "w[1]" and "w[2]" in turn.
    if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0) base.resize(base.size() - 3);
    for (GLint k = 0; k < size; ++k) {
      const std::string element = size > 1 ? base + "[" + std::to_string(k) + "]" : base;
      UniformValue u;
      u.location = glGetUniformLocation(program, element.c_str());
      // Active uniforms without a location, such as built-in ones, cannot be set by glUniform and
      // are skipped.
      if (u.location < 0) continue;
      u.type = type;
      if (IsFloatUniform(type))
        glGetUniformfv(program, u.location, reinterpret_cast<GLfloat*>(u.bits.data()));
      else
        glGetUniformiv(program, u.location, reinterpret_cast<GLint*>(u.bits.data()));
      if (IsSampler(type)) {
        TextureBinding t;
        // The value of a sampler uniform is the number of its texture unit.
        t.unit = u.bits[0];
        t.target = SamplerTarget(type);
        glActiveTexture(GL_TEXTURE0 + t.unit);
        t.texture = Get(BindingOf(t.target));
        d.textures.push_back(t);
      }
      d.uniforms.push_back(u);
    }
  }
  glActiveTexture(static_cast<GLenum>(active_unit));
}

// Writes to the program in use, so Replayer calls glUseProgram first. Matrices go back
// untransposed because glGetUniformfv returned them in GL's column order. The default sets a
// single int, which serves int, bool and sampler uniforms.
void ApplyUniform(const UniformValue& u) {
  const auto* f = reinterpret_cast<const GLfloat*>(u.bits.data());
  const auto* i = reinterpret_cast<const GLint*>(u.bits.data());
  switch (u.type) {
    case GL_FLOAT: glUniform1fv(u.location, 1, f); break;
    case GL_FLOAT_VEC2: glUniform2fv(u.location, 1, f); break;
    case GL_FLOAT_VEC3: glUniform3fv(u.location, 1, f); break;
    case GL_FLOAT_VEC4: glUniform4fv(u.location, 1, f); break;
    case GL_FLOAT_MAT2: glUniformMatrix2fv(u.location, 1, GL_FALSE, f); break;
    case GL_FLOAT_MAT3: glUniformMatrix3fv(u.location, 1, GL_FALSE, f); break;
    case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, 1, GL_FALSE, f); break;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2: glUniform2iv(u.location, 1, i); break;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3: glUniform3iv(u.location, 1, i); break;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4: glUniform4iv(u.location, 1, i); break;
    default: glUniform1iv(u.location, 1, i); break;
  }
}

// Serves both indices and vertex or pixel components; 4 bytes is the answer for floats, 32-bit
// ints and any type not listed.
size_t TypeSize(GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: return 1;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT: return 2;
    default: return 4;
  }
}

size_t Channels(GLenum format) {
  switch (format) {
    case GL_RED:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_RED_INTEGER: return 1;
    case GL_RG:
    case GL_LUMINANCE_ALPHA:
    case GL_DEPTH_STENCIL: return 2;
    case GL_RGB:
    case GL_BGR: return 3;
    default: return 4;
  }
}

// Bytes that GL touches in client memory for an image. Rows are padded to the alignment except the
// last, which ends at its last pixel: 3x2 GL_RGB bytes with alignment 4 have 9-byte rows and a
// pitch of 12, so 12 + 9 = 21 bytes. An empty image gives 0.
size_t ImageBytes(GLsizei w, GLsizei h, GLenum format, GLenum type, const PixelStore& store) {
  if (w <= 0 || h <= 0) return 0;
  const size_t pixel = Channels(format) * TypeSize(type);
  const size_t row = pixel * static_cast<size_t>(store.row_length > 0 ? store.row_length : w);
  const size_t align = static_cast<size_t>(std::max(store.alignment, 1));
  const size_t pitch = (row + align - 1) / align * align;
  return pitch * static_cast<size_t>(h - 1) + pixel * static_cast<size_t>(w);
}

// A copy of client memory in a buffer of the recording's own, so the replay reads nothing of
// the caller's.
GLuint CopyToBuffer(const void* data, size_t bytes) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  // The copy goes through GL_COPY_WRITE_BUFFER, which no draw reads and which is not part of a
  // vertex array. The frame's own binding there is put back below.
  GLint bound = Get(GL_COPY_WRITE_BUFFER_BINDING);
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
  // The saved pointer, not glBufferData, as the hook is installed now and would record this copy
  // as an upload of the frame.
  g_gl.buffer_data(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<GLuint>(bound));
  // The recording owns the buffer from here; its destructor deletes it.
  g_ops->client_buffers.push_back(buffer);
  return buffer;
}

// Reads the indices from client memory, so it must not be given an offset into an element buffer.
// With no indices it returns 0.
size_t MaxIndex(GLenum type, const void* indices, GLsizei count) {
  size_t top = 0;
  for (GLsizei i = 0; i < count; ++i) {
    size_t v = type == GL_UNSIGNED_BYTE    ? static_cast<const uint8_t*>(indices)[i]
               : type == GL_UNSIGNED_SHORT ? static_cast<const uint16_t*>(indices)[i]
                                           : static_cast<const uint32_t*>(indices)[i];
    top = std::max(top, v);
  }
  return top;
}

// Notes a draw before it is issued. On a draw it cannot carry it raises the unrecorded count and
// returns without adding an entry, which Measured detects by the unchanged size of the list.
void RecordDraw(bool elements, GLenum mode, GLint first, GLsizei count, GLenum type, const void* indices,
                GLsizei instances) {
  Draw d;
  d.fixed = ReadFixedState();
  d.program = Get(GL_CURRENT_PROGRAM);
  d.vao = Get(GL_VERTEX_ARRAY_BINDING);
  d.ebo = Get(GL_ELEMENT_ARRAY_BUFFER_BINDING);
  d.elements = elements;
  d.mode = mode;
  d.first = first;
  d.count = count;
  d.type = type;
  d.instances = instances;
  // With an element buffer bound this pointer is really a byte offset. For client indices it is an
  // address, and it is replaced by 0 once they are copied.
  d.offset = reinterpret_cast<uintptr_t>(indices);
  if (d.program) ReadUniforms(static_cast<GLuint>(d.program), d);
  for (int i = 0; i < kBlockBindings; ++i) {
    const auto at = static_cast<GLuint>(i);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, at, &d.blocks[i]);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, at, &d.block_start[i]);
    // A size of 0 is what GL reports for a buffer bound whole with glBindBufferBase; Replayer
    // tells the two kinds of binding apart by it.
    glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, at, &d.block_size[i]);
  }
  // No element buffer and a real pointer: the indices lie in client memory and may be gone by the
  // time of the replay.
  const bool client_indices = elements && d.ebo == 0 && indices != nullptr;
  if (client_indices) {
    d.ebo = static_cast<GLint>(CopyToBuffer(indices, static_cast<size_t>(count) * TypeSize(type)));
    d.offset = 0;
  }
  {
    // How many vertices a client array must supply. Array draws need first + count; indexed ones
    // need the highest index plus one, so 0, 1, 2, 2, 1, 3 needs 4. It is 0 when the indices sit
    // in a GL buffer and are not read here.
    const size_t vertices = elements ? (client_indices ? MaxIndex(type, indices, count) + 1 : 0)
                                     : static_cast<size_t>(first + count);
    for (GLuint a = 0; a < kAttributes; ++a) {
      GLint on = 0;
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
      if (!on) continue;
      Attribute at;
      at.index = a;
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &at.buffer);
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_SIZE, &at.size);
      // GL returns these attribute parameters as GLint, so each goes through v before it is cast
      // to its own type.
      GLint v = 0;
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_TYPE, &v);
      at.type = static_cast<GLenum>(v);
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &v);
      at.normalized = v ? GL_TRUE : GL_FALSE;
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &v);
      at.integer = v ? GL_TRUE : GL_FALSE;
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &at.stride);
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &v);
      at.divisor = static_cast<GLuint>(v);
      void* pointer = nullptr;
      glGetVertexAttribPointerv(a, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
      at.offset = reinterpret_cast<uintptr_t>(pointer);
      // No buffer means that the attribute's pointer is a client address, whose data must be
      // copied.
      if (at.buffer == 0) {
        if (vertices == 0) {
          ++g_ops->unrecorded;  // client arrays indexed through a buffer: not carried
          return;
        }
        const size_t element = static_cast<size_t>(at.size) * TypeSize(at.type);
        // A stride of 0 means tightly packed elements.
        const size_t stride = at.stride ? static_cast<size_t>(at.stride) : element;
        // The last vertex needs only its element, not a full stride: 4 vertices of two floats with
        // stride 16 take 16 * 3 + 8 = 56 bytes. The copy starts at vertex 0, not at first, so the
        // replayed draw can keep its first. Attributes interleaved in one client array get a copy
        // each.
        at.buffer = static_cast<GLint>(CopyToBuffer(pointer, stride * (vertices - 1) + element));
        at.offset = 0;
      }
      d.attributes.push_back(at);
    }
  }
  g_ops->ops.emplace_back(std::move(d));
}

// The draw under a samples-passed query of the recorded draw, when it was recorded.
template <class Call>
void Measured(size_t ops_before, Call call) {
  // Points at the entry just added, or is null when RecordDraw refused the draw. The draw itself
  // is issued in both cases. The pointer holds during the call because the driver's entry point
  // adds nothing to the list.
  Draw* d = g_ops->ops.size() > ops_before ? std::get_if<Draw>(&g_ops->ops.back()) : nullptr;
  if (d) {
    glGenQueries(1, &d->query);
    g_ops->queries.push_back(d->query);
    // GL allows one active samples-passed query at a time, so the recorded frame must not keep one
    // of its own open around its draws.
    glBeginQuery(GL_SAMPLES_PASSED, d->query);
  }
  call();
  if (d) glEndQuery(GL_SAMPLES_PASSED);
}

// The draw hooks share one pattern: take the size of the list, record, then issue the real draw
// through Measured, which compares the sizes. The size must be taken before RecordDraw.
void HookDrawArrays(GLenum mode, GLint first, GLsizei count) {
  const size_t n = g_ops->ops.size();
  RecordDraw(false, mode, first, count, 0, nullptr, 1);
  Measured(n, [&] { g_gl.draw_arrays(mode, first, count); });
}
void HookDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  const size_t n = g_ops->ops.size();
  RecordDraw(true, mode, 0, count, type, indices, 1);
  Measured(n, [&] { g_gl.draw_elements(mode, count, type, indices); });
}
void HookDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
  const size_t n = g_ops->ops.size();
  RecordDraw(false, mode, first, count, 0, nullptr, instances);
  Measured(n, [&] { g_gl.draw_arrays_instanced(mode, first, count, instances); });
}
void HookDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances) {
  const size_t n = g_ops->ops.size();
  RecordDraw(true, mode, 0, count, type, indices, instances);
  Measured(n, [&] { g_gl.draw_elements_instanced(mode, count, type, indices, instances); });
}

// Clear values are state, not arguments of glClear, so they are read here along with the fixed
// state.
void HookClear(GLbitfield mask) {
  Clear c;
  c.fixed = ReadFixedState();
  c.mask = mask;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, c.colour.data());
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &c.depth);
  c.stencil = Get(GL_STENCIL_CLEAR_VALUE);
  g_ops->ops.emplace_back(c);
  g_gl.clear(mask);
}

void HookBlit(GLint x0, GLint y0, GLint x1, GLint y1, GLint u0, GLint v0, GLint u1, GLint v1, GLbitfield mask,
              GLenum filter) {
  Blit b;
  b.fixed = ReadFixedState();
  b.rects = {x0, y0, x1, y1, u0, v0, u1, v1};
  b.mask = mask;
  b.filter = filter;
  g_ops->ops.emplace_back(b);
  g_gl.blit(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter);
}

// GL_FRAMEBUFFER as a target means the draw binding, so only GL_READ_FRAMEBUFFER needs the other
// query.
GLint FramebufferFor(GLenum target) {
  return Get(target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING : GL_DRAW_FRAMEBUFFER_BINDING);
}

void HookFramebufferTexture(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
  g_ops->ops.emplace_back(Attach{FramebufferFor(target), attachment, textarget, false, texture, level});
  g_gl.framebuffer_texture(target, attachment, textarget, texture, level);
}

// The renderbuffer target takes the textarget slot of Attach, and the flag tells Replayer which
// call to make.
void HookFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rb_target, GLuint renderbuffer) {
  g_ops->ops.emplace_back(Attach{FramebufferFor(target), attachment, rb_target, true, renderbuffer, 0});
  g_gl.framebuffer_renderbuffer(target, attachment, rb_target, renderbuffer);
}

// Finds the name of the buffer behind a target, so that replay need not use the same target. It
// returns -1 for a target it does not know, which is distinct from 0 for no buffer.
GLint BufferBound(GLenum target) {
  switch (target) {
    case GL_ARRAY_BUFFER: return Get(GL_ARRAY_BUFFER_BINDING);
    case GL_ELEMENT_ARRAY_BUFFER: return Get(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    case GL_UNIFORM_BUFFER: return Get(GL_UNIFORM_BUFFER_BINDING);
    case GL_PIXEL_PACK_BUFFER: return Get(GL_PIXEL_PACK_BUFFER_BINDING);
    case GL_PIXEL_UNPACK_BUFFER: return Get(GL_PIXEL_UNPACK_BUFFER_BINDING);
    case GL_COPY_READ_BUFFER: return Get(GL_COPY_READ_BUFFER_BINDING);
    case GL_COPY_WRITE_BUFFER: return Get(GL_COPY_WRITE_BUFFER_BINDING);
    case GL_TEXTURE_BUFFER: return Get(GL_TEXTURE_BUFFER_BINDING);
    default: return -1;
  }
}

// Copies the data at once, since the caller may reuse or free it after the call. A usage of 0
// marks a sub-range update; glBufferData always comes with a real usage value.
void RecordBufferUpload(GLenum target, GLintptr offset, GLsizeiptr size, const void* data, GLenum usage) {
  BufferUpload u;
  u.buffer = BufferBound(target);
  if (u.buffer < 0) {
    ++g_ops->unrecorded;
    return;
  }
  u.offset = offset;
  u.usage = usage;
  u.null_data = data == nullptr;
  if (data) u.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  else u.bytes.resize(static_cast<size_t>(size));
  g_ops->ops.emplace_back(std::move(u));
}

void HookBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  RecordBufferUpload(target, 0, size, data, usage);
  g_gl.buffer_data(target, size, data, usage);
}
void HookBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  RecordBufferUpload(target, offset, size, data, 0);
  g_gl.buffer_sub_data(target, offset, size, data);
}

// The braces are evaluated by position: alignment, row length, then the pixel buffer of that
// direction.
PixelStore ReadStore(bool pack) {
  return pack ? PixelStore{Get(GL_PACK_ALIGNMENT), Get(GL_PACK_ROW_LENGTH), Get(GL_PIXEL_PACK_BUFFER_BINDING)}
              : PixelStore{Get(GL_UNPACK_ALIGNMENT), Get(GL_UNPACK_ROW_LENGTH), Get(GL_PIXEL_UNPACK_BUFFER_BINDING)};
}

// A 2D level specified whole (sub false) or in part; other targets are not carried.
void RecordTextureUpload(GLenum target, bool sub, GLint level, GLint internal, GLint x, GLint y, GLsizei w, GLsizei h,
                         GLenum format, GLenum type, const void* data) {
  if (target != GL_TEXTURE_2D) {
    ++g_ops->unrecorded;
    return;
  }
  TextureUpload u;
  u.sub = sub;
  u.level = level;
  u.internal_format = internal;
  u.x = x;
  u.y = y;
  u.width = w;
  u.height = h;
  u.format = format;
  u.type = type;
  // The texture is looked up on the unit active now. The unit itself is not kept, because replay
  // does all its uploads on unit 0.
  u.texture = Get(BindingOf(u.target));
  u.unpack = ReadStore(false);
  u.null_data = data == nullptr;
  // With an unpack buffer bound, data is an offset into it, so there are no client bytes to copy.
  if (u.unpack.buffer != 0) {
    u.offset = reinterpret_cast<uintptr_t>(data);
  } else if (data) {
    // The same unpack alignment and row length are set again at replay, so the bytes are kept with
    // their padding as they lie in memory.
    const size_t bytes = ImageBytes(u.width, u.height, u.format, u.type, u.unpack);
    u.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
  }
  g_ops->ops.emplace_back(std::move(u));
}

// The border is not recorded; Replayer passes 0, the only value that modern GL accepts.
void HookTexImage(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                  GLenum type, const void* data) {
  RecordTextureUpload(target, false, level, internal, 0, 0, w, h, format, type, data);
  g_gl.tex_image(target, level, internal, w, h, border, format, type, data);
}

void HookTexSubImage(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                     const void* data) {
  RecordTextureUpload(target, true, level, 0, x, y, w, h, format, type, data);
  g_gl.tex_sub_image(target, level, x, y, w, h, format, type, data);
}

void HookGenerateMipmap(GLenum target) {
  g_ops->ops.emplace_back(Mipmaps{target, Get(BindingOf(target))});
  g_gl.generate_mipmap(target);
}

// Sizes the destination now, so a timed replay does not allocate. The frame's own pixels go only
// to the caller; out receives data when the op is replayed.
void HookReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* data) {
  ReadPixels r;
  r.fbo = Get(GL_READ_FRAMEBUFFER_BINDING);
  r.rect = {x, y, w, h};
  r.format = format;
  r.type = type;
  r.pack = ReadStore(true);
  r.offset = reinterpret_cast<uintptr_t>(data);
  if (r.pack.buffer == 0) r.out.resize(ImageBytes(w, h, format, type, r.pack));
  g_ops->ops.emplace_back(std::move(r));
  g_gl.read_pixels(x, y, w, h, format, type, data);
}

void* HookMapBuffer(GLenum target, GLenum access) {
  // Only a read-only mapping can be repeated as a copy out of the buffer. What the frame writes
  // through other mappings happens after this call, where the hook does not see it, so those are
  // only counted.
  if (access == GL_READ_ONLY) {
    MappedRead m;
    m.buffer = BufferBound(target);
    GLint size = 0;
    // The whole buffer is kept because glMapBuffer maps all of it.
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    m.out.resize(static_cast<size_t>(size));
    g_ops->ops.emplace_back(std::move(m));
  } else {
    ++g_ops->unrecorded;
  }
  return g_gl.map_buffer(target, access);
}

// Counted as unrecorded whatever the access flags are, reads included; the frame still gets its
// mapping.
void* HookMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
  ++g_ops->unrecorded;
  return g_gl.map_buffer_range(target, offset, length, access);
}

void HookCopyTexSubImage(GLenum target, GLint level, GLint x, GLint y, GLint sx, GLint sy, GLsizei w, GLsizei h) {
  ++g_ops->unrecorded;
  g_gl.copy_tex_sub_image(target, level, x, y, sx, sy, w, h);
}

// The gl names of glad are macros for these pointer variables, so changing a variable redirects
// the callers that go through glad. Install and remove must alternate: a second install would save
// the hooks as the originals, and each would then call itself. A new hook needs a field in
// Originals and a line here.
void Swap(bool install) {
  auto swap = [install](auto& slot, auto& original, auto hook) {
    if (install) {
      original = slot;
      slot = hook;
    } else {
      slot = original;
    }
  };
  swap(glad_glDrawArrays, g_gl.draw_arrays, HookDrawArrays);
  swap(glad_glDrawElements, g_gl.draw_elements, HookDrawElements);
  swap(glad_glDrawArraysInstanced, g_gl.draw_arrays_instanced, HookDrawArraysInstanced);
  swap(glad_glDrawElementsInstanced, g_gl.draw_elements_instanced, HookDrawElementsInstanced);
  swap(glad_glClear, g_gl.clear, HookClear);
  swap(glad_glBlitFramebuffer, g_gl.blit, HookBlit);
  swap(glad_glFramebufferTexture2D, g_gl.framebuffer_texture, HookFramebufferTexture);
  swap(glad_glFramebufferRenderbuffer, g_gl.framebuffer_renderbuffer, HookFramebufferRenderbuffer);
  swap(glad_glBufferData, g_gl.buffer_data, HookBufferData);
  swap(glad_glBufferSubData, g_gl.buffer_sub_data, HookBufferSubData);
  swap(glad_glTexImage2D, g_gl.tex_image, HookTexImage);
  swap(glad_glTexSubImage2D, g_gl.tex_sub_image, HookTexSubImage);
  swap(glad_glGenerateMipmap, g_gl.generate_mipmap, HookGenerateMipmap);
  swap(glad_glReadPixels, g_gl.read_pixels, HookReadPixels);
  swap(glad_glMapBuffer, g_gl.map_buffer, HookMapBuffer);
  swap(glad_glMapBufferRange, g_gl.map_buffer_range, HookMapBufferRange);
  swap(glad_glCopyTexSubImage2D, g_gl.copy_tex_sub_image, HookCopyTexSubImage);
}

void BindTextureOnUnit(GLuint unit, GLenum target, GLint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(target, static_cast<GLuint>(texture));
}

// Issues each kind of op again. The read-backs take their op by non-const reference because they
// write into its buffer, so std::visit must be given ops that can be changed.
struct Replayer {
  void operator()(const Draw& d) const {
    ApplyFixedState(d.fixed);
    // Before the uniforms, as glUniform acts on the program in use.
    glUseProgram(static_cast<GLuint>(d.program));
    for (const UniformValue& u : d.uniforms) ApplyUniform(u);
    for (const TextureBinding& t : d.textures) BindTextureOnUnit(t.unit, t.target, t.texture);
    glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < kBlockBindings; ++i) {
      // Points with no buffer at the draw are left alone, so they may still hold the binding of an
      // earlier op.
      if (!d.blocks[i]) continue;
      const auto at = static_cast<GLuint>(i);
      if (d.block_size[i] > 0)
        glBindBufferRange(GL_UNIFORM_BUFFER, at, static_cast<GLuint>(d.blocks[i]),
                          static_cast<GLintptr>(d.block_start[i]), static_cast<GLsizeiptr>(d.block_size[i]));
      else
        glBindBufferBase(GL_UNIFORM_BUFFER, at, static_cast<GLuint>(d.blocks[i]));
    }
    // Must precede the attributes and the element buffer, since both are stored in the vertex
    // array that is bound.
    glBindVertexArray(static_cast<GLuint>(d.vao));
    {
      unsigned enabled = 0;
      // One bit per enabled slot: attributes 0 and 2 give 1 + 4 = 5. Slots outside the mask are
      // switched off, because another draw from the same vertex array may have left them on.
      for (const Attribute& a : d.attributes) enabled |= 1u << a.index;
      for (GLuint a = 0; a < kAttributes; ++a)
        if (!(enabled & (1u << a))) glDisableVertexAttribArray(a);
      for (const Attribute& a : d.attributes) {
        // glVertexAttribPointer takes over the buffer bound to GL_ARRAY_BUFFER at the time of the
        // call, so each attribute binds its own first.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
        const void* pointer = reinterpret_cast<const void*>(a.offset);
        if (a.integer)
          glVertexAttribIPointer(a.index, a.size, a.type, a.stride, pointer);
        else
          glVertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride, pointer);
        glVertexAttribDivisor(a.index, a.divisor);
        glEnableVertexAttribArray(a.index);
      }
      glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // Bound anew for each draw, as the indices may come from a copy of client memory that the
    // frame's vertex array does not know.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(d.ebo));
    const void* offset = reinterpret_cast<const void*>(d.offset);
    if (d.elements && d.instances > 1)
      glDrawElementsInstanced(d.mode, d.count, d.type, offset, d.instances);
    else if (d.elements)
      glDrawElements(d.mode, d.count, d.type, offset);
    else if (d.instances > 1)
      glDrawArraysInstanced(d.mode, d.first, d.count, d.instances);
    else
      glDrawArrays(d.mode, d.first, d.count);

  }
  void operator()(const Clear& c) const {
    ApplyFixedState(c.fixed);
    glClearColor(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
    glClearDepth(c.depth);
    glClearStencil(c.stencil);
    glClear(c.mask);
  }
  void operator()(const Blit& b) const {
    ApplyFixedState(b.fixed);
    glBlitFramebuffer(b.rects[0], b.rects[1], b.rects[2], b.rects[3], b.rects[4], b.rects[5], b.rects[6], b.rects[7],
                      b.mask, b.filter);
  }
  // Repeats the change so that later ops meet the attachments they had in the frame. One
  // framebuffer may be given several textures in turn within a frame.
  void operator()(const Attach& a) const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(a.fbo));
    if (a.renderbuffer)
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, a.attachment, a.textarget, a.name);
    else
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, a.attachment, a.textarget, a.name, a.level);
  }
  void operator()(const BufferUpload& u) const {
    // The copy target is used for every upload; binding to GL_ELEMENT_ARRAY_BUFFER would alter the
    // vertex array that happens to be bound.
    glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<GLuint>(u.buffer));
    const void* data = u.null_data ? nullptr : u.bytes.data();
    const auto size = static_cast<GLsizeiptr>(u.bytes.size());
    // A usage means that the storage is specified anew; without one, only the range at offset is
    // written.
    if (u.usage)
      glBufferData(GL_COPY_WRITE_BUFFER, size, data, u.usage);
    else
      glBufferSubData(GL_COPY_WRITE_BUFFER, u.offset, size, data);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  }
  void operator()(const TextureUpload& u) const {
    BindTextureOnUnit(0, u.target, u.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, u.unpack.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, u.unpack.row_length);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(u.unpack.buffer));
    // The order of the tests matters: with an unpack buffer bound a null pointer is a valid offset
    // of 0 and must not be taken for missing data.
    const void* data = u.unpack.buffer ? reinterpret_cast<const void*>(u.offset)
                       : u.null_data   ? nullptr
                                       : u.bytes.data();
    if (u.sub)
      glTexSubImage2D(u.target, u.level, u.x, u.y, u.width, u.height, u.format, u.type, data);
    else
      glTexImage2D(u.target, u.level, u.internal_format, u.width, u.height, 0, u.format, u.type, data);
    // Leaves no unpack buffer bound, so that a later upload from client memory does not read its
    // pointer as an offset.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  void operator()(const Mipmaps& m) const {
    BindTextureOnUnit(0, m.target, m.texture);
    glGenerateMipmap(m.target);
  }
  void operator()(ReadPixels& r) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(r.fbo));
    glPixelStorei(GL_PACK_ALIGNMENT, r.pack.alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, r.pack.row_length);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(r.pack.buffer));
    void* out = r.pack.buffer ? reinterpret_cast<void*>(r.offset) : r.out.data();
    glReadPixels(r.rect[0], r.rect[1], r.rect[2], r.rect[3], r.format, r.type, out);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  // Maps through the pack target whatever target the frame used, since the op names the buffer.
  // The buffer must be at least as large as when it was recorded. If the mapping fails, out keeps
  // its earlier contents.
  void operator()(MappedRead& m) const {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(m.buffer));
    if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
      std::memcpy(m.out.data(), mapped, m.out.size());
      glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
};

}  // namespace

FrameRecording::FrameRecording() : m_ops(std::make_unique<Ops>()) {}

// Needs the GL context current, as it deletes the copies of client arrays that replayed draws read
// from.
FrameRecording::~FrameRecording() {
  if (!m_ops->client_buffers.empty())
    glDeleteBuffers(static_cast<GLsizei>(m_ops->client_buffers.size()), m_ops->client_buffers.data());
}

// Runs the frame once with the hooks in place. The frame must return normally, because the hooks
// are removed by the statement after it. The query results are fetched only at the end: asking for
// one waits for the GPU, and inside the frame that would stall each draw.
void FrameRecording::Record(const std::function<void()>& frame) {
  g_ops = m_ops.get();
  Swap(true);
  frame();
  Swap(false);
  g_ops = nullptr;
  for (Op& op : m_ops->ops) {
    Draw* d = std::get_if<Draw>(&op);
    if (!d || !d->query) continue;
    GLuint64 samples = 0;
    glGetQueryObjectui64v(d->query, GL_QUERY_RESULT, &samples);
    d->frame_samples = samples;
  }
  if (!m_ops->queries.empty()) glDeleteQueries(static_cast<GLsizei>(m_ops->queries.size()), m_ops->queries.data());
  m_ops->queries.clear();
}

uint64_t FrameRecording::frame_samples() const {
  uint64_t total = 0;
  for (const Op& op : m_ops->ops)
    if (const Draw* d = std::get_if<Draw>(&op)) total += d->frame_samples;
  return total;
}

// Runs the ops in their recorded order and leaves the GL state as the last of them set it; nothing
// is restored.
void FrameRecording::Replay() {
  for (Op& op : m_ops->ops) std::visit(Replayer{}, op);
}

// The size given for each draw is that of its viewport, elements 2 and 3, and not that of the
// target it draws into.
std::vector<FrameRecording::DrawSamples> FrameRecording::frame_draws() const {
  std::vector<DrawSamples> draws;
  for (const Op& op : m_ops->ops)
    if (const Draw* d = std::get_if<Draw>(&op))
      draws.push_back({d->fixed.viewport[2], d->fixed.viewport[3], d->elements, d->frame_samples});
  return draws;
}

size_t FrameRecording::draws() const {
  return static_cast<size_t>(
      std::count_if(m_ops->ops.begin(), m_ops->ops.end(), [](const Op& op) { return std::holds_alternative<Draw>(op); }));
}

size_t FrameRecording::uploads() const {
  return static_cast<size_t>(std::count_if(m_ops->ops.begin(), m_ops->ops.end(), [](const Op& op) {
    return std::holds_alternative<BufferUpload>(op) || std::holds_alternative<TextureUpload>(op);
  }));
}

size_t FrameRecording::unrecorded() const { return m_ops->unrecorded; }

// Searches from the end for the latest read-back. When the frame reads into a pack buffer and then
// maps it, the mapping is the later op and supplies the bytes; a read into a pack buffer with no
// mapping after it gives null. The bytes are those of the last replay, and the pointer refers to
// memory of the recording.
const std::vector<uint8_t>* FrameRecording::last_read_back() const {
  for (auto it = m_ops->ops.rbegin(); it != m_ops->ops.rend(); ++it) {
    if (const ReadPixels* r = std::get_if<ReadPixels>(&*it)) return r->pack.buffer ? nullptr : &r->out;
    if (const MappedRead* m = std::get_if<MappedRead>(&*it)) return &m->out;
  }
  return nullptr;
}

namespace {

// The size and format of what a framebuffer draws into: its first colour attachment, or its
// depth attachment when it has no colour.
void DescribeTarget(FrameRecording::Pass& pass) {
  // The default framebuffer has no texture or renderbuffer to ask, so the current viewport stands
  // in for its size and the format is left unset.
  if (pass.target == 0) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    pass.width = viewport[2];
    pass.height = viewport[3];
    return;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, pass.target);
  for (GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}) {
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // Nothing attached here, so the depth attachment is tried next. The loop stops at the first
    // attachment found.
    if (type == GL_NONE) continue;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint format = 0;
    if (type == GL_TEXTURE) {
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &pass.width);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &pass.height);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
      glBindTexture(GL_TEXTURE_2D, 0);
    } else {
      glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
      glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &pass.width);
      glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &pass.height);
      glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    pass.format = static_cast<unsigned>(format);
    break;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// Where each pass of the recording starts, and what it is.
struct PassSpan {
  // Indices into the op list, with end one past the last op of the pass.
  size_t begin = 0, end = 0;
  bool alone = false;  // takes no later op of its kind
  FrameRecording::Pass pass;
};

// Cuts the op list into consecutive spans that together cover every op once, so that replaying the
// spans in order equals Replay. For a clear and two mesh draws on framebuffer 5, then a blit, it
// gives a mesh pass with one clear and two draws, followed by a blit pass.
std::vector<PassSpan> SplitPasses(const std::vector<Op>& ops) {
  std::vector<PassSpan> spans;
  auto add = [&](size_t i, const char* what, GLint target, bool alone) -> FrameRecording::Pass& {
    const auto t = static_cast<unsigned>(target);
    PassSpan* last = spans.empty() ? nullptr : &spans.back();
    // An op joins the last pass when both have the same kind and target and neither must stand
    // alone.
    const bool join = last && !alone && !last->alone && last->pass.what == what && last->pass.target == t;
    // Clears join the draws that follow them on the same target.
    const bool after_clear = last && last->pass.what == "clear" && what != std::string("clear") &&
                             what != std::string("blit") && last->pass.target == t && t != 0;
    // The clear's span takes the name of the op that follows and keeps its start and its count of
    // clears. Target 0 is left out: uploads and read-backs are filed under 0 too, and would
    // otherwise swallow a clear of the default framebuffer.
    if (after_clear) {
      last->pass.what = what;
      last->alone = alone;
    } else if (!join) {
      last = &spans.emplace_back();
      last->begin = i;
      last->alone = alone;
      last->pass.what = what;
      last->pass.target = t;
    }
    last->end = i + 1;
    return last->pass;
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    if (const Draw* d = std::get_if<Draw>(&op)) {
      // A draw with no vertex array bound counts as a quad and forms a pass by itself; draws from
      // a vertex array run together as a mesh pass while the target stays the same.
      const bool quad = d->vao == 0;
      FrameRecording::Pass& pass = add(i, quad ? "quad" : "mesh", d->fixed.draw_fbo, quad);
      ++pass.draws;
      pass.frame_samples += d->frame_samples;
    } else if (const Clear* c = std::get_if<Clear>(&op)) {
      ++add(i, "clear", c->fixed.draw_fbo, false).clears;
    } else if (const Blit* b = std::get_if<Blit>(&op)) {
      add(i, "blit", b->fixed.draw_fbo, true);
    } else if (std::holds_alternative<Attach>(op)) {
      // A change of attachment extends whatever pass came before it. Only at the very start does
      // it need a pass of its own.
      if (spans.empty()) add(i, "attach", 0, false);
      else spans.back().end = i + 1;
    } else if (std::holds_alternative<ReadPixels>(op) || std::holds_alternative<MappedRead>(op)) {
      add(i, "read-back", 0, false);
    } else if (!spans.empty() && spans.back().pass.what == "mesh") {
      spans.back().end = i + 1;  // uploads between the draws of a pass stay in it
    } else {
      // Uploads and mipmap builds outside a mesh pass are gathered under target 0.
      add(i, "upload", 0, false);
    }
  }
  return spans;
}

}  // namespace

// Replays all passes in order in every repetition, so each pass finds the inputs that the earlier
// ones made. The first repetition counts samples, the last one is metered by callgrind, and the
// time reported is the median over all of them.
std::vector<FrameRecording::Pass> FrameRecording::MeterPasses(int repetitions) {
  std::vector<PassSpan> spans = SplitPasses(m_ops->ops);
  std::vector<std::vector<double>> times(spans.size());
  GLuint query = 0;
  glGenQueries(1, &query);
  Replay();  // llvmpipe builds the replay's shader variants here, not in the first pass metered
  glFinish();
  // Started after the warm-up, so shader building stays out of the counts. Outside valgrind these
  // macros do nothing.
  CALLGRIND_START_INSTRUMENTATION;
  for (int r = 0; r < repetitions; ++r) {
    for (size_t s = 0; s < spans.size(); ++s) {
      // Waits for the work of the previous pass, which would otherwise be charged to this one.
      glFinish();
      // With 5 repetitions this is r = 4; with a single one it is also the repetition that holds
      // the query.
      const bool counted = r + 1 == repetitions;
      if (counted) CALLGRIND_ZERO_STATS;
      const auto start = std::chrono::steady_clock::now();
      if (r == 0) glBeginQuery(GL_SAMPLES_PASSED, query);
      for (size_t i = spans[s].begin; i < spans[s].end; ++i) std::visit(Replayer{}, m_ops->ops[i]);
      if (r == 0) glEndQuery(GL_SAMPLES_PASSED);
      glFinish();
      times[s].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      const std::string label = "pass " + std::to_string(s) + " " + spans[s].pass.what;
      // Writes the counts gathered since the zeroing above under a label such as "pass 3 mesh",
      // which gives one profile per pass.
      if (counted) CALLGRIND_DUMP_STATS_AT(label.c_str());
      if (r == 0) {
        GLuint64 samples = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
        spans[s].pass.samples = samples;
      }
    }
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  glDeleteQueries(1, &query);
  std::vector<Pass> passes;
  for (size_t s = 0; s < spans.size(); ++s) {
    auto median = [](std::vector<double>& v) {
      // Puts the middle value in its place without a full sort. For an even count it is the upper
      // of the two: 1, 2, 3, 4 gives 3. With no repetitions the list is empty and the time is 0.
      std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
      return v.empty() ? 0.0 : v[v.size() / 2];
    };
    spans[s].pass.ms = median(times[s]);

    // Only after the timing, as it binds framebuffers and textures of its own.
    DescribeTarget(spans[s].pass);
    passes.push_back(spans[s].pass);
  }
  return passes;
}

// Two sample columns stand side by side: what the draws passed in the recorded frame and what the
// whole pass passed in the replay. A difference between them shows that the replay did not draw
// the same as the frame.
void PrintPasses(const std::string& title, const std::vector<FrameRecording::Pass>& passes) {
  std::printf("\n%s\n%-4s %-10s %6s %11s %7s %6s %6s %12s %12s %9s\n", title.c_str(), "#", "pass", "target", "size",
              "format", "draws", "clears", "frame smp", "replay smp", "ms");
  double total = 0;
  uint64_t samples = 0, frame_samples = 0;
  for (size_t i = 0; i < passes.size(); ++i) {
    const FrameRecording::Pass& p = passes[i];
    const std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
    std::printf("%-4zu %-10s %6u %11s %#7x %6d %6d %12llu %12llu %9.3f\n", i, p.what.c_str(), p.target, size.c_str(),
                p.format, p.draws, p.clears, static_cast<unsigned long long>(p.frame_samples),
                static_cast<unsigned long long>(p.samples), p.ms);
    total += p.ms;
    samples += p.samples;
    frame_samples += p.frame_samples;
  }
  std::printf("%-4s %-10s %6s %11s %7s %6s %6s %12llu %12llu %9.3f\n\n", "", "total", "", "", "", "", "",
              static_cast<unsigned long long>(frame_samples), static_cast<unsigned long long>(samples), total);
  // Pushes the table out at once, so that it keeps its place among output written by other means.
  std::fflush(stdout);
}

uint64_t SamplesPassed(const std::function<void()>& work) { return kelo::test::SamplesPassed(work); }

}  // namespace kelo::bench
