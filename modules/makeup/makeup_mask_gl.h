// What the face-mask draws share: the GL state they give back, their techniques found by the
// full shader texts, and the managed buffers they upload into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GLRenderTarget;
class GLTechnique;
class GLTechniqueBase;

namespace kelo::makeup {

// Saves the bound framebuffer, the current render target, the viewport, blending and culling,
// turns blending and culling off, and puts all of it back when it ends. The depth test is left as
// the draw leaves it (off).
class MaskDrawScope {
 public:
  MaskDrawScope();
  ~MaskDrawScope();
  MaskDrawScope(const MaskDrawScope&) = delete;
  MaskDrawScope& operator=(const MaskDrawScope&) = delete;

 private:
  int framebuffer_ = 0;
  int viewport_[4] = {};
  bool blend_ = false;
  bool cull_ = false;
  GLRenderTarget* current_ = nullptr;
};

// The calling item's mask technique of a kind and its texts (made empty when missing, for the
// caller to give its texts): found again only for these very texts.
GLTechnique& MaskTechnique(const char* kind, std::string_view first, const std::string* second = nullptr);

struct MaskBuffers {
  uint32_t vbo = 0;
  uint32_t ebo = 0;
};
// The vertex data and the triangle list into "face_mask_vbo_key" and "face_mask_ebo_key".
MaskBuffers UploadMaskBuffers(const std::vector<float>& vertices, const std::vector<unsigned short>& indices);

// Binds the viewport (0, 0, width, height) with the depth test off, and clears colour to
// (r, g, b, a), depth to 1 and stencil.
void ClearMaskTarget(int width, int height, const float rgba[4]);

// The uploaded triangle list drawn with the technique.
void DrawMaskTriangles(GLTechnique& technique, const MaskBuffers& buffers, size_t indexCount);

// False, logged, when the technique's program did not build (its draw drew nothing).
bool ProgramBuilt(const GLTechniqueBase& technique, const char* who);

}  // namespace kelo::makeup
