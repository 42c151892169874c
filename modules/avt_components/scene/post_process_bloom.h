// The avatar frame's bloom: the parts of the HDR scene image above the scene's threshold are
// drawn into a half-float image, blurred down and back up a pyramid of images with a dual
// Kawase filter, and the blurred image at full frame size is handed to tone mapping. The pass
// lives for one frame; its programs stay in the global data's screen-pass cache and its images
// in the context's named render targets.
#pragma once

#include <cstdint>
#include <memory>

class GLRenderTarget;
class KeloContext;

namespace Controller {

class ControllerGlobalParams;
class SceneParams;

struct BloomPassParam {
  GLRenderTarget* target = nullptr;
  std::shared_ptr<ControllerGlobalParams> global_params;
  std::shared_ptr<SceneParams> scene;
  KeloContext* context = nullptr;
  uint32_t color_tex = 0;
};

class PostProcessBloom {
 public:
  // The bloom blur's own program; the depth-to-alpha blur builds another variant of the same
  // sources, so each variant is cached under a key of its own.
  static constexpr char kBlurProgram[] = "dual_kawase_blur_depth_alpla";
  static constexpr char kBlurVariant[] = "dual_kawase_blur_depth_alpla_bloom";
  static constexpr char kHighlightProgram[] = "get_height_light";
  static constexpr char kScreenQuadProgram[] = "screen_quad";
  static constexpr int kMaxLevels = 16;

  explicit PostProcessBloom(BloomPassParam& param) : m_param(param) {}

  // The texture holding the blurred highlights at full frame size; 0 (no bloom) when a program
  // or a pyramid image could not be had.
  uint32_t UseBloom();
  // The highlights of color_tex in pyramid image 0; 0 when they could not be drawn.
  uint32_t GetHeightLightArea();
  // Blurs down and up the pyramid from source; image 0's texture, 0 when it could not run.
  uint32_t GetDualBlurMap(uint32_t source);
  // A debug view: tex over the whole target.
  void DisplayTarget(uint32_t tex);

  // Pyramid levels the pass uses: the scene's count, at least 1.
  int Levels() const;

 private:
  BloomPassParam m_param;
};

}  // namespace Controller
