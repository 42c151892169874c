// The independent floor of the avatar example's frame (BM_AvatarExampleFrame): our own GL, no
// library call in the frame. The example's own geometry (its nine parts, 6,816 triangles, read
// from the body bundle that make_files.py completes, each part with its flat colour image),
// skinned on the GPU to its three bones; one directional light with a 1024x1024 depth map, drawn
// first, that the lit draws read with four-tap PCF; the camera image drawn behind the avatar; the
// input uploaded and the output read back, at 1280x720. It is framed to pass the library frame's
// samples: the camera's distance until its lit draws pass what the frame's lit avatar draws pass,
// the light's extent until its map draws pass what the frame's map draws pass, each within 5 %,
// or the benchmark fails. BM_AvatarMinimalFramePasses prints its passes as the example frame's
// are printed (BM_AvatarExampleFramePasses).
#include <benchmark/benchmark.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <nlohmann/json.hpp>

#include "avatar_example_scene.h"
#include "bench_gl.h"
#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_create_texture.h"
#include "gl_frame_recording.h"

namespace {

namespace fs = std::filesystem;
using kelo::bench::kAvatarHeight;
using kelo::bench::kAvatarWidth;

// Draws a skinned, shadowed avatar with plain GL and tunes its framing so that it rasterises about
// as much as the library's frame. FramedMinimalFrame::Make runs the steps in the order they depend
// on: ReadBody fills a Body, LibraryTargets counts the library frame's samples, MinimalFrame::Make
// uploads the body, and Frame redraws until both counts are close. The camera distance and light
// extent found there stay in the MinimalFrame, and the benchmarks then call Draw with them
// unchanged.
constexpr int kShadowSize = 1024;
// Relative to the target, and applied to the map's and the lit draws' counts separately.
constexpr double kSampleTolerance = 0.05;
// Has to match the length of u_bones in kSkinned, since BeginPass uploads this many matrices.
constexpr int kBones = 3;

// One part of the example's body: its vertices (position, normal, two bones' indices and weights
// of four), its triangles and the colour of its image.
struct Part {
  std::vector<float> vertices;  // 14 floats a vertex
  std::vector<uint32_t> indices;
  std::array<uint8_t, 4> colour{};
};

// The bounds start inside out, so the first vertex sets both corners. With no vertices they stay
// inverted.
struct Body {
  std::vector<Part> parts;
  glm::vec3 lo{1e9f}, hi{-1e9f};
};

// A file that cannot be opened gives an empty vector rather than an error; for the two JSON files
// ReadBody's parse then throws.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The body's avatar.json / avatar.bin as make_files.py writes them: positions and normals as
// normalised 16-bit values (positions over the part's scales), the bone streams as floats, the
// triangles as 16-bit indices of the part's own vertices.
void ReadBody(const fs::path& folder, void* context) {
  // The context has to be a Body pointer: Make passes &body beside this function to AvatarBundle.
  // Parts are appended, so the Body should start empty.
  Body& body = *static_cast<Body*>(context);
  const nlohmann::json header = nlohmann::json::parse(ReadFile(folder / "avatar.json"));
  const nlohmann::json materials = nlohmann::json::parse(ReadFile(folder / "materials.json"));
  const std::vector<uint8_t> blob = ReadFile(folder / "avatar.bin");
  const size_t dyn = header["ofs_vbo_dyn"][0], statics = header["ofs_vbo_static"][0], ebo = header["ofs_ebo"][0];
  // Copying bytes out lets a value start at any offset, with no alignment needed in the blob.
  auto at = [&](size_t offset, auto& value) { std::memcpy(&value, blob.data() + offset, sizeof(value)); };
  for (const nlohmann::json& call : header["drawcalls"]) {
    Part part;
    // Positions and normals come from the dynamic or the static section according to is_dynamic,
    // whereas the bone streams below are always taken from the static one. Each ofs value counts
    // bytes from its section's start.
    const size_t count = call["vert_count"], pn = (call["is_dynamic"] == 1 ? dyn : statics) + size_t(call["ofs_PN"]);
    size_t bones = 0, weights = 0;
    for (const nlohmann::json& stream : call["alt_streams"])
      (stream["name"] == "SKEL0" ? bones : weights) = statics + size_t(stream["ofs"]);
    // One factor serves x, y and z. A stored 32767 becomes the scale itself in a position and 1.0
    // in a normal, so with a scale of 2 the position reads 2.0.
    const float scale = call["scales"][0];
    for (size_t v = 0; v < count; ++v) {
      std::array<int16_t, 6> values;
      // Six 16-bit values make a 12-byte vertex, so vertex 10 starts 120 bytes into the stream.
      at(pn + v * 12, values);
      for (int i = 0; i < 6; ++i) part.vertices.push_back(float(values[i]) / 32767.f * (i < 3 ? scale : 1.f));
      // Reads back the position just pushed, six to four floats from the end. This has to happen
      // before the bone values are appended, which would shift those places.
      const glm::vec3 p(part.vertices[part.vertices.size() - 6], part.vertices[part.vertices.size() - 5],
                        part.vertices[part.vertices.size() - 4]);
      body.lo = glm::min(body.lo, p);
      body.hi = glm::max(body.hi, p);
      // Bones go before weights, which gives floats 6 to 9 and 10 to 13 of the vertex, the layout
      // the attribute pointers in Make describe.
      for (size_t stream : {bones, weights})
        for (int i = 0; i < 4; ++i) {
          float f = 0;
          // Four floats per vertex: for vertex 2, i = 1, the offset is (2 * 4 + 1) * 4 = 36 bytes.
          at(stream + (v * 4 + size_t(i)) * 4, f);
          part.vertices.push_back(f);
        }
    }
    // The header counts triangles, so a count of 100 means 300 indices, or 600 bytes at two bytes
    // each.
    std::vector<uint16_t> indices(call["count"].get<size_t>() * 3);
    std::memcpy(indices.data(), blob.data() + ebo + size_t(call["ofs_ebo"]), indices.size() * 2);
    // Widened to 32 bits because Make adds a vertex base to them when it joins the parts, and the
    // sums may pass 65535.
    part.indices.assign(indices.begin(), indices.end());
    const std::string image = (folder / materials[call["name"].get<std::string>()]["tex_base_color"]).string();
    int w = 0, h = 0, channels = 0;
    // Asking for four channels guarantees four bytes in the first pixel, which is enough for a
    // flat image. If loading fails, the colour stays zero.
    if (unsigned char* pixels = stbi_load(image.c_str(), &w, &h, &channels, 4)) {
      std::memcpy(part.colour.data(), pixels, 4);
      stbi_image_free(pixels);
    }
    body.parts.push_back(std::move(part));
  }
}

// A shader that fails to compile makes the link fail too, so the link status covers both stages
// and the result is 0 in either case.
GLuint Program(const char* vertex, const char* fragment) {
  GLuint program = glCreateProgram();
  for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    // Only marks the shader for deletion; GL keeps it while it is attached to the program.
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  return linked ? program : 0;
}

// Skinned by the bones' matrices; the lit shader also passes the normal and the light-space position.
constexpr char kSkinned[] = R"(#version 330
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_bones;
layout(location = 3) in vec4 a_weights;
uniform mat4 u_bones[3];
uniform mat4 u_view_projection;
uniform mat4 u_light;
out vec3 v_normal;
out vec4 v_light;
void main() {
  mat4 skin = mat4(0.0);
  for (int i = 0; i < 4; ++i) skin += a_weights[i] * u_bones[int(a_bones[i] + 0.5)];
  vec4 p = skin * vec4(a_position, 1.0);
  v_normal = mat3(skin) * a_normal;
  v_light = u_light * p;
  gl_Position = u_view_projection * p;
}
)";
// Writes no colour, since the map's framebuffer has none; the depth comes from rasterisation.
constexpr char kDepthOnly[] = "#version 330\nvoid main() {}\n";
// The four taps sit half a texel from the projected point, and each compares to 0 or 1 with the
// map's nearest filter. Their mean blends the light between half and full: two lit taps of four
// give 0.75. Taking 0.005 off the depth keeps a surface from shadowing itself through rounding.
// The base image is a single texel, so its centre is enough.
constexpr char kLit[] = R"(#version 330
uniform sampler2D u_base;
uniform sampler2DShadow u_shadow;
uniform vec3 u_light_direction;
uniform vec2 u_texel;
in vec3 v_normal;
in vec4 v_light;
out vec4 color;
void main() {
  vec3 s = v_light.xyz / v_light.w * 0.5 + 0.5;
  float lit = texture(u_shadow, vec3(s.xy + vec2(-0.5, -0.5) * u_texel, s.z - 0.005)) +
              texture(u_shadow, vec3(s.xy + vec2(0.5, -0.5) * u_texel, s.z - 0.005)) +
              texture(u_shadow, vec3(s.xy + vec2(-0.5, 0.5) * u_texel, s.z - 0.005)) +
              texture(u_shadow, vec3(s.xy + vec2(0.5, 0.5) * u_texel, s.z - 0.005));
  float d = max(dot(normalize(v_normal), -u_light_direction), 0.0);
  color = vec4(texture(u_base, vec2(0.5)).rgb * d * mix(0.5, 1.0, lit * 0.25), 1.0);
}
)";
// At the far plane, so it passes only where no part of the avatar was drawn.
constexpr char kBehindVS[] = R"(#version 330
out vec2 v_uv;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  v_uv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
)";
// The texture's first row lands at the bottom of the frame, and glReadPixels also starts at the
// bottom, so rows come out in the order they went in.
constexpr char kBehindFS[] = R"(#version 330
uniform sampler2D u_camera;
in vec2 v_uv;
out vec4 color;
void main() { color = texture(u_camera, v_uv); }
)";

// The cast is there because the helper takes a non-const pointer. Clamping on both axes keeps
// shadow taps beyond the map's edge from wrapping to the far side.
GLuint Texture(GLenum internal, int w, int h, const void* pixels, GLenum filter) {
  return glCreateTexture(int(internal), w, h, int(filter), GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, const_cast<void*>(pixels));
}

// Owns its GL objects and needs the same context current from Make to destruction. Make comes
// first and once, then Frame to set the distance and extent, then Draw as often as wanted.
class MinimalFrame {
 public:
  bool Make(const Body& body) {
    m_lit = Program(kSkinned, kLit);
    m_depth = Program(kSkinned, kDepthOnly);
    m_behind = Program(kBehindVS, kBehindFS);
    if (!m_lit || !m_depth || !m_behind) return false;
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    for (const Part& part : body.parts) {
      // Pushed before this part's indices are appended, so the size so far is where the part
      // begins: after 300 indices the byte offset is 1200.
      m_draws.push_back({static_cast<GLsizei>(part.indices.size()), indices.size() * 4,
                         Texture(GL_RGBA8, 1, 1, part.colour.data(), GL_LINEAR)});
      // The number of vertices already joined, at 14 floats each: with 1400 floats in place the
      // base is 100, and the part's index 5 becomes 105.
      const auto base = static_cast<uint32_t>(vertices.size() / 14);
      for (uint32_t i : part.indices) indices.push_back(base + i);
      vertices.insert(vertices.end(), part.vertices.begin(), part.vertices.end());
    }
    glGenBuffers(2, m_buffers);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
    // The vertex array is bound here, so it remembers this index buffer and Draw needs to bind
    // just the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    constexpr GLsizei kStride = 14 * 4;
    // Location, component count and offset in floats. The weights start at float 10, which is byte
    // 40 of the 56-byte vertex.
    for (auto [location, size, offset] : {std::array<int, 3>{0, 3, 0}, {1, 3, 3}, {2, 4, 6}, {3, 4, 10}}) {
      glVertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, kStride,
                            reinterpret_cast<const void*>(uintptr_t(offset) * 4));
      glEnableVertexAttribArray(GLuint(location));
    }
    glBindVertexArray(0);

    m_camera = Texture(GL_RGBA8, kAvatarWidth, kAvatarHeight, nullptr, GL_LINEAR);
    m_colour = Texture(GL_RGBA8, kAvatarWidth, kAvatarHeight, nullptr, GL_LINEAR);
    m_shadow_map = Texture(GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, nullptr, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, m_shadow_map);
    // A sampler2DShadow needs comparison turned on in the texture; otherwise its lookups are
    // undefined. With GL_LEQUAL a tap is lit when the fragment is no farther from the light than
    // the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &m_depth_buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth_buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kAvatarWidth, kAvatarHeight);
    glGenFramebuffers(2, m_framebuffers);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[0]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadow_map, 0);
    // There is no colour attachment to draw to. The setting belongs to the bound framebuffer, so
    // the colour one bound next is not affected.
    glDrawBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[1]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth_buffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    m_centre = 0.5f * (body.lo + body.hi);
    // Half the box's diagonal, the radius of a sphere round it. A box of 1 x 2 x 2 has a diagonal
    // of 3, so the radius is 1.5 and the first camera distance 4.5.
    m_radius = 0.5f * glm::length(body.hi - body.lo);
    m_distance = 3.0f * m_radius;
    m_extent = m_radius;
    return complete;
  }

  // GL ignores the name 0 in these calls, so an object whose Make returned early can be destroyed
  // as well.
  ~MinimalFrame() {
    for (const PartDraw& d : m_draws) glDeleteTextures(1, &d.texture);
    for (GLuint t : {m_camera, m_colour, m_shadow_map}) glDeleteTextures(1, &t);
    glDeleteRenderbuffers(1, &m_depth_buffer);
    glDeleteFramebuffers(2, m_framebuffers);
    glDeleteBuffers(2, m_buffers);
    glDeleteVertexArrays(1, &m_vao);
    for (GLuint p : {m_lit, m_depth, m_behind}) glDeleteProgram(p);
  }

  // Camera distance and light extent until each set of draws passes its target's samples.
  bool Frame(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, uint64_t shadow_target, uint64_t lit_target) {
    // Covered area falls with the square of the distance or extent, so the square root of the
    // count's ratio is the correction. With 40000 samples where 10000 are wanted, the value
    // doubles and the area drops to about a quarter. Perspective and clipping make this
    // approximate, hence the repeated rounds.
    for (int round = 0; round < 12; ++round) {
      uint64_t samples[2] = {0, 0};
      Draw(in, out, samples);
      const bool near = Close(samples[0], shadow_target) && Close(samples[1], lit_target);
      // Returns before any further scaling, so the values that were just measured are the ones
      // kept.
      if (near) return true;
      // A zero count would scale the distance or extent to zero, from which no later round could
      // recover.
      if (samples[0] == 0 || samples[1] == 0) return false;
      m_extent *= std::sqrt(float(samples[0]) / float(shadow_target));
      m_distance *= std::sqrt(float(samples[1]) / float(lit_target));
    }
    return false;
  }

  // One frame; with `samples`, the map draws' and the lit draws' samples go there.
  void Draw(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, uint64_t* samples = nullptr) {
    const glm::vec3 to_light = glm::normalize(glm::vec3(0.0f, 1.0f, 1.0f));  // 45 degrees up, in front
    // The light's eye stands two radii from the centre, so the sphere lies between one and three
    // radii deep, inside the 0 to 4 range whatever the extent. Tuning the extent thus changes the
    // map's scale without clipping depth.
    const glm::mat4 light =
        glm::ortho(-m_extent, m_extent, -m_extent, m_extent, 0.0f, 4.0f * m_radius) *
        glm::lookAt(m_centre + to_light * 2.0f * m_radius, m_centre, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 camera =
        glm::perspective(glm::radians(30.0f), float(kAvatarWidth) / float(kAvatarHeight), 0.1f * m_radius,
                         m_distance + 4.0f * m_radius) *
        glm::lookAt(m_centre + glm::vec3(0.0f, 0.0f, m_distance), m_centre, glm::vec3(0.0f, 1.0f, 0.0f));
    // Identity matrices keep the body in its stored pose, while the vertex shader still does the
    // full skinning work.
    const glm::mat4 bones[kBones] = {glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
    GLuint query = 0;
    // The timed frames pass no samples pointer, so they carry no query and no wait for its result.
    if (samples) glGenQueries(1, &query);

    glBindTexture(GL_TEXTURE_2D, m_camera);
    // Both images must hold width * height * 4 bytes, 3,686,400 at 1280x720, as GL is given bare
    // pointers.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAvatarWidth, kAvatarHeight, GL_RGBA, GL_UNSIGNED_BYTE, in.data());
    glEnable(GL_DEPTH_TEST);
    // The backdrop lies at depth 1.0, equal to the cleared value, so GL_LESS would reject it
    // everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(m_vao);

    // The map has to be drawn before the lit pass samples it. The light's matrix serves as the
    // view here.
    BeginPass(m_framebuffers[0], kShadowSize, kShadowSize, m_depth, bones[0], light);
    Parts(query, samples ? &samples[0] : nullptr, false);

    BeginPass(m_framebuffers[1], kAvatarWidth, kAvatarHeight, m_lit, bones[0], camera);
    // Light space to the map's texture coordinates happens in the shader (x 0.5 + 0.5).
    glUniformMatrix4fv(glGetUniformLocation(m_lit, "u_light"), 1, GL_FALSE, glm::value_ptr(light));
    // The uniform points away from the light; the shader negates it again for the dot product with
    // the normal.
    glUniform3fv(glGetUniformLocation(m_lit, "u_light_direction"), 1, glm::value_ptr(-to_light));
    glUniform2f(glGetUniformLocation(m_lit, "u_texel"), 1.0f / kShadowSize, 1.0f / kShadowSize);
    glUniform1i(glGetUniformLocation(m_lit, "u_base"), 0);
    glUniform1i(glGetUniformLocation(m_lit, "u_shadow"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_shadow_map);
    // Parts binds the colour images on the active unit, and u_base reads unit 0, so leaving unit 1
    // active would replace the shadow map.
    glActiveTexture(GL_TEXTURE0);
    Parts(query, samples ? &samples[1] : nullptr, true);

    glDepthMask(GL_FALSE);
    glUseProgram(m_behind);
    glUniform1i(glGetUniformLocation(m_behind, "u_camera"), 0);
    glBindTexture(GL_TEXTURE_2D, m_camera);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // glClear obeys the depth mask, so writing has to be on again before a depth clear.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);

    // Reading into client memory waits for the drawing to finish, so a timed frame includes its
    // GPU work. The colour framebuffer must still be bound.
    glReadPixels(0, 0, kAvatarWidth, kAvatarHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    if (samples) glDeleteQueries(1, &query);
  }

 private:
  struct PartDraw {
    GLsizei count;
    size_t offset;
    GLuint texture;
  };

  // The skinned parts' target (its depth cleared), program, bones and view.
  static void BeginPass(GLuint framebuffer, int w, int h, GLuint program, const glm::mat4& bones,
                        const glm::mat4& view_projection) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, w, h);
    // Colour is left uncleared, because in the camera pass the backdrop fills the pixels the
    // avatar leaves open.
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    // The reference is to the first of kBones adjacent matrices; GL reads on from it, so a lone
    // matrix must not be passed.
    glUniformMatrix4fv(glGetUniformLocation(program, "u_bones"), kBones, GL_FALSE, glm::value_ptr(bones));
    glUniformMatrix4fv(glGetUniformLocation(program, "u_view_projection"), 1, GL_FALSE, glm::value_ptr(view_projection));
  }

  static bool Close(uint64_t samples, uint64_t target) {
    // Converted to double first, since the unsigned difference would wrap when samples is below
    // target. A target of 10000 accepts 9500 to 10500.
    return std::fabs(double(samples) - double(target)) <= kSampleTolerance * double(target);
  }

  void Parts(GLuint query, uint64_t* samples, bool textured) {
    if (samples) glBeginQuery(GL_SAMPLES_PASSED, query);
    for (const PartDraw& d : m_draws) {
      if (textured) glBindTexture(GL_TEXTURE_2D, d.texture);
      glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(d.offset));
    }
    if (!samples) return;
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 passed = 0;
    // Blocks until the count is ready, which lets the same query object serve the next pass.
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &passed);
    *samples = passed;
  }

  // Index 0 of the buffers holds vertices and 1 indices; framebuffer 0 is the shadow map's and 1
  // the colour image's.
  GLuint m_lit = 0, m_depth = 0, m_behind = 0, m_vao = 0, m_buffers[2] = {}, m_framebuffers[2] = {};
  GLuint m_camera = 0, m_colour = 0, m_shadow_map = 0, m_depth_buffer = 0;
  std::vector<PartDraw> m_draws;
  glm::vec3 m_centre{0.0f};
  float m_radius = 1, m_distance = 1, m_extent = 1;
};

// What the library's example frame passes with its indexed draws: into the square map, and into
// the frame (the avatar's lit parts).
bool LibraryTargets(uint64_t& shadow, uint64_t& lit) {
  std::vector<int> bundles;
  int controller = kelo::bench::MakeAvatarScene(bundles);
  if (controller <= 0) return false;
  std::vector<unsigned char> in = kelo::bench::AvatarInputImage(), out(in.size());
  // Two frames are drawn ahead, so the recorded third one is free of first-frame work.
  for (int id = 1; id <= 2; ++id) kelo::bench::RenderAvatarFrame(out, in, id, &controller, 1);
  kelo::bench::FrameRecording recording;
  recording.Record([&] { kelo::bench::RenderAvatarFrame(out, in, 3, &controller, 1); });
  kelo::bench::EndAvatarScene(controller, bundles);
  shadow = lit = 0;
  for (const auto& d : recording.frame_draws()) {
    // Leaves out draws without an index buffer, so the sums count indexed geometry and not
    // array-drawn passes.
    if (!d.elements) continue;
    if (d.width == kShadowSize && d.height == kShadowSize) shadow += d.samples;
    if (d.width == kAvatarWidth && d.height == kAvatarHeight) lit += d.samples;
  }
  // Frame divides by both sums, so neither may be zero.
  return shadow > 0 && lit > 0;
}

struct FramedMinimalFrame {
  Body body;
  MinimalFrame frame;
  // The output takes its size from the input, which therefore has to be declared first.
  std::vector<uint8_t> in = kelo::bench::AvatarInputImage(), out = std::vector<uint8_t>(in.size());
  uint64_t shadow_target = 0, lit_target = 0;

  // Empty when made, else why not.
  std::string Make() {
    if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) return "no GL context or no set-up";
    kelo::bench::QuietLog quiet;
    if (kelo::bench::AvatarBundle("body", ReadBody, &body).empty() || body.parts.empty())
      return "the example's body was not made";
    if (!LibraryTargets(shadow_target, lit_target)) return "the avatar example's frame drew no avatar";
    if (!frame.Make(body)) return "the minimal frame's GL objects were not made";
    if (!frame.Frame(in, out, shadow_target, lit_target))
      return "the minimal frame cannot be framed to pass the example frame's samples";
    return {};
  }
};

void BM_AvatarMinimalFrame_1280x720(benchmark::State& state) {
  FramedMinimalFrame minimal;
  const std::string error = minimal.Make();
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) minimal.frame.Draw(minimal.in, minimal.out);
  // These are the library frame's counts that were aimed at; the minimal frame's own may differ by
  // the tolerance.
  state.counters["map_samples"] = double(minimal.shadow_target);
  state.counters["lit_samples"] = double(minimal.lit_target);
  state.counters["parts"] = double(minimal.body.parts.size());
}
BENCHMARK(BM_AvatarMinimalFrame_1280x720)->Unit(benchmark::kMicrosecond);

void BM_AvatarMinimalFramePasses(benchmark::State& state) {
  FramedMinimalFrame minimal;
  const std::string error = minimal.Make();
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  kelo::bench::FrameRecording recording;
  // One frame is recorded before the loop, and the timed part replays that recording.
  recording.Record([&] { minimal.frame.Draw(minimal.in, minimal.out); });
  std::vector<kelo::bench::FrameRecording::Pass> passes;
  for (auto _ : state) passes = recording.MeterPasses(int(state.range(0)));
  kelo::bench::PrintPasses("avatar minimal frame, replayed pass by pass", passes);
}
BENCHMARK(BM_AvatarMinimalFramePasses)->Arg(2)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
