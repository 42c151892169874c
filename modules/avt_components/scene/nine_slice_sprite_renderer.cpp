/*
 * Cuts a sprite into nine quads and holds the shader program and index buffer that draw them.
 * GenerateVBO takes the output frame size, has BuildNineSliceGeometry compute positions and
 * texture coordinates on the CPU, and uploads both into one buffer that the caller then looks
 * after. It also records the layout in m_attributes, which the caller reads when it sets up its
 * vertex array. Program and IndexBuffer make their objects on demand, so both can be called again
 * after ReleaseGLResources.
 */
#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"

#include "core/frame/output_crop.h"
#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_program_new.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr uint8_t kShortFormats = 8;
constexpr uint8_t kFloatFormats = 24;
constexpr uint32_t kVertexStride = 2 * sizeof(float);
constexpr uint32_t kPositionBytes = Sprite9Renderer::kVertexCount * kVertexStride;

// Two triangles per quad, four vertices of its own each.
constexpr std::array<uint16_t, Sprite9Renderer::kIndexCount> kQuadIndices = [] {
  std::array<uint16_t, Sprite9Renderer::kIndexCount> indices{};
  for (uint16_t q = 0; q < 9; ++q) {
    // Quad 1 starts at vertex 4 and gives 4, 5, 6 and 4, 6, 7; the last quad ends at index 35.
    const uint16_t b = static_cast<uint16_t>(4 * q);
    const uint16_t six[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                             b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
    for (int j = 0; j < 6; ++j) indices[6 * q + j] = six[j];
  }
  return indices;
}();

// The corner of a quad at high y and low x first, then down, across and up.
void EmitQuad(float xa, float xb, float ya, float yb, float ua, float ub, float va, float vb, NineSliceGeometry& out) {
  // Both arrays list the corners in the same order, which keeps each position paired with its
  // texture coordinate and fits the index pattern of kQuadIndices.
  const float xy[8] = {xa, yb, xa, ya, xb, ya, xb, yb};
  const float uv[8] = {ua, vb, ua, va, ub, va, ub, vb};
  out.positions.insert(out.positions.end(), xy, xy + 8);
  out.texcoords.insert(out.texcoords.end(), uv, uv + 8);
}

}  // namespace

int32_t VertexAttribute::Components(uint8_t format) {
  // Each range covers one to four components: format 8 gives 1 and format 25 gives 2.
  if (format >= kShortFormats && format < kShortFormats + 4) return format - kShortFormats + 1;
  if (format >= kFloatFormats && format < kFloatFormats + 4) return format - kFloatFormats + 1;
  return 0;
}

uint32_t VertexAttribute::GLType(uint8_t format) {
  if (format >= kShortFormats && format < kShortFormats + 4) return GL_SHORT;
  if (format >= kFloatFormats && format < kFloatFormats + 4) return GL_FLOAT;
  return 0;
}

bool BuildNineSliceGeometry(const glm::vec2& size, const glm::vec2& offset, const std::vector<float>& slice,
                            float textureWidth, float textureHeight, float frameWidth, float frameHeight,
                            NineSliceGeometry& out) {
  // Every border and texture coordinate is divided by one of these.
  if (!(textureWidth > 0.f && textureHeight > 0.f && frameWidth > 0.f && frameHeight > 0.f)) return false;
  // Borders come in the order left, right, top, bottom, in pixels; entries absent from a short
  // list count as 0.
  auto border = [&](size_t i) { return i < slice.size() ? slice[i] : 0.f; };
  const float b0 = border(0), b1 = border(1), b2 = border(2), b3 = border(3);

  // Borders that do not fit share the sprite in proportion and the middle cell collapses;
  // borders summing to 0 always fit.
  float xL = b0 / frameWidth, x2 = xL + ((size.x - b0 / frameWidth) - b1 / frameWidth);
  // Size is a share of the frame. With size.x 0.5, a frame 1000 wide and borders 100 and 50, xL is
  // 0.1 and x2 is 0.45. With size.x 0.1 the borders want 150 pixels of 100, so both edges land at
  // 0.1 * 100 / 150, about 0.067.
  if (const float sum = b0 + b1; sum > 0.f && sum > size.x * frameWidth) x2 = xL = size.x * b0 / sum;
  float yB = b3 / frameHeight, yT = size.y - b2 / frameHeight;
  // y runs upward, so the top border's share is taken off size.y: with size.y 0.02, height 1000,
  // top 30 and bottom 10, both edges land at 0.005.
  if (const float sum = b2 + b3; sum > 0.f && sum > size.y * frameHeight) yB = yT = size.y - size.y * b2 / sum;

  // Texture borders ignore the fitting above, so a sprite too small for its borders still shows
  // them whole, squeezed.
  const float uL = b0 / textureWidth, uR = (textureWidth - b1) / textureWidth;
  const float vT = (textureHeight - b2) / textureHeight, vB = b3 / textureHeight;

  const float xs[4] = {0.f, xL, x2, size.x};
  const float us[4] = {0.f, uL, uR, 1.f};
  // Rows from the top: (yT, Sy), (yB, yT), (0, yB).
  const float ys[4] = {size.y, yT, yB, 0.f};
  const float vs[4] = {1.f, vT, vB, 0.f};

  out.positions.clear();
  out.texcoords.clear();
  out.positions.reserve(2 * Sprite9Renderer::kVertexCount);
  out.texcoords.reserve(2 * Sprite9Renderer::kVertexCount);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      EmitQuad(xs[col], xs[col + 1], ys[row + 1], ys[row], us[col], us[col + 1], vs[row + 1], vs[row], out);
    }
  }
  for (size_t i = 0; i < out.positions.size(); i += 2) {
    // The offset is in the same units as size and leaves the texture coordinates alone.
    out.positions[i] += offset.x;
    out.positions[i + 1] += offset.y;
  }
  return true;
}

Sprite9Renderer::Sprite9Renderer(const std::string& vertexSource, const std::string& fragmentSource)
    : m_vertex_source(vertexSource), m_fragment_source(fragmentSource) {
  Program();
  IndexBuffer();
}

Sprite9Renderer::~Sprite9Renderer() { ReleaseGLResources(); }

void Sprite9Renderer::ReleaseGLResources() {
  if (m_index_buffer != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, m_index_buffer);
  m_index_buffer = 0;
  m_program.reset();
}

const std::shared_ptr<GLProgramNew>& Sprite9Renderer::Program() {
  if (!m_program) {
    m_program = std::make_shared<GLProgramNew>();
    m_program->SetVertexShader(m_vertex_source);
    // Only the sources are handed over here; the drawing code builds the program when it finds its
    // handle 0.
    m_program->SetFragmentShader(m_fragment_source);
  }
  return m_program;
}

uint32_t Sprite9Renderer::IndexBuffer() {
  if (m_index_buffer == 0) {
    m_index_buffer = GLBuffer::createIndexBuffer(kQuadIndices.data(), sizeof kQuadIndices, GL_STATIC_DRAW);
  }
  return m_index_buffer;
}

uint32_t Sprite9Renderer::GenerateVBO(const glm::vec2& size, const glm::vec2& offset, const std::vector<float>& slice,
                                      float textureWidth, float textureHeight) {
  // Border pixels are converted with the frame size of this moment, so the vertices suit that
  // size.
  const std::array<int, 2> frame = OutputFrameSize();
  NineSliceGeometry geometry;
  if (!BuildNineSliceGeometry(size, offset, slice, textureWidth, textureHeight, static_cast<float>(frame[0]),
                              static_cast<float>(frame[1]), geometry)) {
    KLOGW(LOG_MODULE_AVT, "{}: no geometry for texture {}x{} on frame {}x{}", "GenerateVBO", textureWidth,
          textureHeight, frame[0], frame[1]);
    return 0;
  }
  const uint32_t buffer =
      GLBuffer::createSubArrayBuffer({std::move(geometry.positions), std::move(geometry.texcoords)}, GL_STATIC_DRAW);
  // Positions fill the front of the buffer and texture coordinates follow, hence kPositionBytes as
  // the second offset.
  m_attributes[0] = {VertexAttribute::kPosition, 0, kVertexStride, VertexAttribute::kFloat2};
  m_attributes[4] = {VertexAttribute::kTexCoord0, kPositionBytes, kVertexStride, VertexAttribute::kFloat2};
  return buffer;
}

}  // namespace Controller
