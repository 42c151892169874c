// What every nine-slice sprite layer shares: the program built from the controller bundle's
// nine-slice shaders, the vertex layout of the geometry and the index buffer of the nine quads;
// and the geometry itself, whose corner cells keep the pixel size of the slice borders on the
// output frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "modules/avt_components/scene/sprite_component.h"

class GLProgramNew;

namespace Controller {

// Where one vertex attribute sits in a layer's vertex buffer.
struct VertexAttribute {
  static constexpr uint8_t kPosition = 0;
  static constexpr uint8_t kNormal = 1;
  static constexpr uint8_t kTexCoord0 = 4;
  static constexpr uint8_t kNone = 16;
  // Format codes: 8 + n - 1 is n GL_SHORTs, 24 + n - 1 is n GL_FLOATs (n from 1 to 4).
  static constexpr uint8_t kFloat2 = 25;

  uint8_t semantic = kNone;
  uint32_t offset = 0;
  uint32_t stride = 0;
  uint8_t format = 0;

  // Component count and GL type of a format code; 0 and 0 for a code of no format.
  static int32_t Components(uint8_t format);
  static uint32_t GLType(uint8_t format);
};

class Sprite9Renderer : public SpriteRenderer {
 public:
  static constexpr int32_t kIndexCount = 54;
  static constexpr int32_t kVertexCount = 36;

  // Keeps the sources on the program (built at the first draw) and makes the index buffer.
  Sprite9Renderer(const std::string& vertexSource, const std::string& fragmentSource);
  ~Sprite9Renderer() override;

  // Queues the index buffer for deletion and drops the program; Program and IndexBuffer make
  // them again, so the renderer stays usable after a GL release.
  void ReleaseGLResources() override;

  // The shared program, a new unbuilt one from the kept sources after a GL release.
  const std::shared_ptr<GLProgramNew>& Program();
  // The index buffer of the nine quads, made again after a GL release.
  uint32_t IndexBuffer();

  // A new static vertex buffer (the caller owns it) of the 36 positions in frame units, then
  // their 36 texture coordinates, for a sprite of this size and offset (frame units), slice
  // borders in pixels (x = 0 edge, x = width edge, y = height edge, y = 0 edge) and texture
  // size in pixels; fills attribute records 0 and 4. 0, and nothing made, when the texture or
  // the output frame has no size.
  uint32_t GenerateVBO(const glm::vec2& size, const glm::vec2& offset, const std::vector<float>& slice,
                       float textureWidth, float textureHeight);

  std::shared_ptr<GLProgramNew> m_program;
  std::array<VertexAttribute, 16> m_attributes;
  uint32_t m_index_buffer = 0;
  std::string m_vertex_source;
  std::string m_fragment_source;
};

// The nine quads, positions then texture coordinates, as GenerateVBO uploads them.
struct NineSliceGeometry {
  std::vector<float> positions;  // 36 (x, y)
  std::vector<float> texcoords;  // 36 (u, v)
};
// False when the texture or the frame has no size.
bool BuildNineSliceGeometry(const glm::vec2& size, const glm::vec2& offset, const std::vector<float>& slice,
                            float textureWidth, float textureHeight, float frameWidth, float frameHeight,
                            NineSliceGeometry& out);

}  // namespace Controller
