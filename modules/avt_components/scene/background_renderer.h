// The shared renderer of scene backgrounds: the two full-screen programs of flat backgrounds
// ("default" and "USE_POSTPROCESSING"), the program of the cube background, the full-screen quad,
// the unit cube and a cache of shape-layer programs, one per shape and switch combination. It
// holds no state of any one background; every background is drawn through it. Programs are built
// by the first draw that uses them; a GL release gives every GL object back and the renderer
// remakes them on its next use.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "modules/avt_components/scene/background_animation_layer.h"
#include "modules/avt_components/scene/nine_slice_sprite_renderer.h"
#include "modules/avt_components/scene/sprite_renderer.h"

class GLProgramNew;
class GLTexture;

namespace Controller {

class BackgroundRenderer : public SpriteRenderer {
 public:
  static constexpr uint32_t kCubeIndexCount = 36;

  // The five sources of the controller bundle; nothing is compiled here.
  BackgroundRenderer(const std::string& vertexSource, const std::string& fragmentSource,
                     const std::string& vertexSource3D, const std::string& fragmentSource3D,
                     const std::string& animationFragmentSource);
  ~BackgroundRenderer() override;

  // Queues the buffers and vertex arrays for deletion (each name once) and drops the programs;
  // the next draw's EnsureGLResources makes them again from the kept sources.
  void ReleaseGLResources() override;
  // Remakes what a GL release gave back; nothing when everything is there.
  void EnsureGLResources();

  // The program of that shape and switches, made on first request (not built); never null.
  const std::shared_ptr<GLProgramNew>& CheckAndGetAnimShapeProgram(BackgroundAnimationLayer::Shape shape,
                                                                   bool useLookUpTex, bool useColTex, bool useSymmetry,
                                                                   bool useLookupAlpha, bool useProcessSample,
                                                                   bool useBinaryProcess, bool useStraightSample);
  // A 1x1 white texture of the renderer's, bound where a texture a draw needs is missing.
  uint32_t WhiteTexture();

  std::shared_ptr<GLProgramNew> program3D;
  uint32_t quadVAO = 0;
  uint32_t quadVBO = 0;
  std::array<VertexAttribute, 16> quadAttributes;
  uint32_t cubeVAO = 0;
  uint32_t cubeVBO = 0;
  std::array<VertexAttribute, 16> cubeAttributes;
  uint32_t cubeIBO = 0;
  uint32_t cubeIndexCount = kCubeIndexCount;
  std::string vertexShaderSource;
  std::string animationFragmentSource;
  std::map<std::string, std::shared_ptr<GLProgramNew>> animShapePrograms;
  std::unordered_map<std::string, std::shared_ptr<GLProgramNew>> programs;

 private:
  void MakePrograms();
  void MakeGeometry();

  std::string m_fragment_source;
  std::string m_vertex_source_3d;
  std::string m_fragment_source_3d;
  std::shared_ptr<GLTexture> m_white;
  // Reused by every shape request, so a warm frame builds no key text.
  std::string m_key;
};

// Points the attribute locations of the layout's entries in use at buffer, in the vertex array
// bound now, and enables them.
void SetUpVertexLayout(const std::array<VertexAttribute, 16>& attributes, uint32_t buffer);

}  // namespace Controller
