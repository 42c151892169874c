// The avatar frame's depth of field: a circle of confusion per pixel from the scene depth by a
// thin-lens model, then a prefilter, a bokeh blur of the scene's kernel size, a post-filter and
// a combine of blur and sharp image by the circle of confusion into the frame's target; a debug
// switch shows the circle of confusion instead. The pass lives for one frame; its programs stay
// in the global data's screen-pass cache and its images in the context's render targets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class GLRenderTarget;
class KeloContext;

namespace Controller {

class ControllerGlobalParams;
class SceneParams;

struct DOFPassParam {
  GLRenderTarget* target = nullptr;
  std::shared_ptr<ControllerGlobalParams> global_params;
  std::shared_ptr<SceneParams> scene;
  KeloContext* context = nullptr;
  uint32_t color_tex = 0;
  uint32_t depth_tex = 0;
};

class PostProcessDOF {
 public:
  // Why a frame's pass did not run, logged once per scene until it runs again.
  enum SkipReason : int32_t { kRuns = 0, kNoDepth = 1, kLens = 2, kNoPass = 3, kNoProgram = 4 };

  explicit PostProcessDOF(DOFPassParam& param) : m_param(param) {}

  // Runs the passes. When the scene's lens settings divide by zero, there is no depth texture or
  // a stage's program does not build (logged once), the sharp image is drawn into the target unblurred instead, so the frame the
  // tone mapping left for the pass still reaches the screen.
  void UseDOF();
  int CoCCalculation();
  void DebufDOFTarget(int coc);
  int Prefilter(int coc);
  int FragBlur(int image);
  int FragPostBlur(int image);
  void FragCombine(int dof, int coc);
  float ComputeFocalLengthFromFov() const;

  // The kernel define the blur program is built with: 0 small, 1 medium, 3 very large, any
  // other value large.
  static const char* KernelDefine(int32_t kernel);
  // The cache key of the blur program of that kernel.
  static const std::string& BlurProgramKey(int32_t kernel);
  // f^2 / (2 (s - f) N film height).
  static float LensCoefficient(float focal_length, float focus_distance, float aperture);

  const float film_height = 24.576f;

 private:
  // Builds the pass's program under key from frag_dof with defines in front on first use.
  bool Ready(const std::string& key, const char* defines) const;
  // The named image at the target's size, or null.
  std::shared_ptr<GLRenderTarget> Image(const std::string& name, int format) const;
  SkipReason Check() const;
  // Whether every program this frame's stages draw with is built.
  bool StagesReady() const;
  // The colour image into the target as it is.
  void PassThrough();

  DOFPassParam m_param;
};

}  // namespace Controller
