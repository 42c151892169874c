/*
 * Blurs a frame by how far each pixel lies from the focus distance and writes the result into the
 * target. UseDOF first settles whether the whole chain can run and otherwise copies the colour
 * image across unchanged. Each stage draws one image and hands its texture name to the next as an
 * int, with 0 for a stage that could not draw. The stages take turns between two shared images, so
 * their order matters: none may sample the image it is drawing into. Each stage also repeats the
 * checks, so it can be called by itself.
 */
#include "modules/avt_components/scene/post_process_dof.h"

#include <array>
#include <cmath>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_shader_prelude.h"
#include "core/kelo_context.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/screen_pass.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {

namespace {

const std::string& kCoCProgram = kelo::KeptText("screen_dof_coccal");
const std::string& kPrefilterProgram = kelo::KeptText("screen_dof_prefilter");
const std::string& kPostBlurProgram = kelo::KeptText("screen_dof_fragpostblur");
const std::string& kCombineProgram = kelo::KeptText("screen_dof_fragcombine");
const std::string& kDebugProgram = kelo::KeptText("screen_dofDebug");
const std::string& kScreenQuadProgram = kelo::KeptText("screen_quad");
const std::string& kCoCImage = kelo::KeptText("CoCCalculation");
// The two working images, equal in size and format. Prefilter writes ping, FragBlur reads ping and
// writes pong, and FragPostBlur reads pong and writes ping again.
const std::string& kPingImage = kelo::KeptText("screen_common_rgba16fping");
const std::string& kPongImage = kelo::KeptText("screen_common_rgba16fpong");

// One blur size in the forms its users need: the bare define, the cache key, and the full text put
// into the shader. Key and defines must change together, because a program already cached under a
// key is not rebuilt for new defines.
struct Kernel {
  const char* define;
  std::string key;
  std::string defines;  // of the blur program: its pass, then the kernel
};
// Indexed 0 small, 1 medium, 2 large, 3 very large; the blur program is keyed by its kernel, so
// a new kernel size reaches the screen.
const auto& kKernels = *new std::array<Kernel, 4>{{
    {"#define KERNEL_SMALL\n", "screen_dof_fragblur_KERNEL_SMALL", "#define FragBlurPass\n#define KERNEL_SMALL\n"},
    {"#define KERNEL_MEDIUM\n", "screen_dof_fragblur_KERNEL_MEDIUM", "#define FragBlurPass\n#define KERNEL_MEDIUM\n"},
    {"#define KERNEL_LARGE\n", "screen_dof_fragblur_KERNEL_LARGE", "#define FragBlurPass\n#define KERNEL_LARGE\n"},
    {"#define KERNEL_VERYLARGE\n", "screen_dof_fragblur_KERNEL_VERYLARGE", "#define FragBlurPass\n#define KERNEL_VERYLARGE\n"},
}};
constexpr int32_t kLargeKernel = 2;

// Any size outside 0 to 3 falls back to large, so -1 and 7 both pick index 2 and the array is
// never read out of bounds.
const Kernel& KernelOf(int32_t size) { return kKernels[size >= 0 && size <= 3 ? size : kLargeKernel]; }

// The step from one pixel to the next in texture coordinates: 1920x1080 gives about 0.00052 and
// 0.00093. Width and height must not be 0.
std::array<float, 2> TexelSize(const GLRenderTarget& image) {
  return {1.0f / static_cast<float>(image.width), 1.0f / static_cast<float>(image.height)};
}

}  // namespace

const char* PostProcessDOF::KernelDefine(int32_t kernel) { return KernelOf(kernel).define; }

const std::string& PostProcessDOF::BlurProgramKey(int32_t kernel) { return KernelOf(kernel).key; }

float PostProcessDOF::LensCoefficient(float focal_length, float focus_distance, float aperture) {
  // 24.576 repeats the value of film_height, which a static method cannot read, so the two must be
  // kept equal. For focal length 2, distance 10 and aperture 4 the denominator is 2 * 8 * 4 *
  // 24.576 = 1572.864, and the result is 4 / 1572.864, about 0.00254. A distance equal to the
  // focal length, or an aperture of 0, makes the denominator 0; Check looks for the non-finite
  // result.
  const float denominator = 2.0f * (focus_distance - focal_length) * aperture * 24.576f;
  const double f = focal_length;
  return static_cast<float>(f * f / static_cast<double>(denominator));
}

float PostProcessDOF::ComputeFocalLengthFromFov() const {
  const float fov = m_param.scene ? m_param.scene->render_fov : 0.0f;
  // Half the film height over the tangent of half the angle, with the angle turned from degrees to
  // radians. A fov of 90 gives 12.288 / tan 45°, about 12.288; a fov of 0, also used when there is
  // no scene, gives infinity.
  return 0.5f * film_height / std::tan(fov * 0.5f * 3.1415925f / 180.0f);
}

PostProcessDOF::SkipReason PostProcessDOF::Check() const {
  const DOFPassParam& p = m_param;
  // This must come first, since the later tests read the scene. It is also the one outcome for
  // which PassThrough may not be called, as that method uses the target and the post processor
  // unchecked.
  if (!p.target || !p.global_params || !p.global_params->post_processor || !p.scene || !p.context) return kNoPass;
  if (p.depth_tex == 0) return kNoDepth;
  const SceneParams& s = *p.scene;
  const float lens = LensCoefficient(s.dof_focal_length, s.dof_focus_distance, s.dof_aperture);
  // The reciprocal is tested as well as zero because a tiny value overflows too: 1 / 1e-39 is
  // beyond the float range and becomes infinity. _RcpMaxCoC is later set from this same division.
  if (!std::isfinite(lens) || s.dof_max_coc == 0.0f || !std::isfinite(1.0f / s.dof_max_coc)) return kLens;
  return kRuns;
}

// Asks only for the programs of the path this frame takes: the debug view needs two, the full
// chain five. Call it only after Check has returned kRuns, because it reads the scene and the
// global parameters without testing them.
bool PostProcessDOF::StagesReady() const {
  if (!Ready(kCoCProgram, "#define CoCCalculationPass\n")) return false;
  if (m_param.scene->enable_dof_debug != 0) return Ready(kDebugProgram, "#define DebugDof\n");
  const Kernel& kernel = KernelOf(m_param.scene->dof_kernel_size);
  return Ready(kPrefilterProgram, "#define PrefilterPass\n") && Ready(kernel.key, kernel.defines.c_str()) &&
         Ready(kPostBlurProgram, "#define PostBlurPass\n") && Ready(kCombineProgram, "#define FragCombinePass\n");
}

void PostProcessDOF::UseDOF() {
  SkipReason reason = Check();
  // Without its programs the combine would draw nothing and the frame would be lost.
  if (reason == kRuns && !StagesReady()) reason = kNoProgram;
  if (reason != kRuns) {
    // The last reason is kept in the scene because this object lasts only one frame. The same
    // reason on the next frame stays silent, while a change from one reason to another is logged
    // again.
    if (m_param.scene && m_param.scene->dof_skipped_reason != reason) {
      m_param.scene->dof_skipped_reason = reason;
      if (reason == kNoDepth)
        KLOGE(LOG_MODULE_AVT, "PostProcessDOF::UseDOF: the scene has no depth texture, depth of field skipped");
      else if (reason == kNoProgram)
        KLOGE(LOG_MODULE_AVT, "PostProcessDOF::UseDOF: its programs do not build, depth of field skipped");
      else
        KLOGE(LOG_MODULE_AVT,
              "PostProcessDOF::UseDOF: focal length {}, focus distance {}, max CoC {}, aperture {} give no lens, depth "
              "of field skipped",
              m_param.scene->dof_focal_length, m_param.scene->dof_focus_distance, m_param.scene->dof_max_coc,
              m_param.scene->dof_aperture);
    }
    if (reason != kNoPass) PassThrough();
    return;
  }
  // Clearing the reason lets a later failure be logged anew.
  m_param.scene->dof_skipped_reason = kRuns;
  const int coc = CoCCalculation();
  if (m_param.scene->enable_dof_debug != 0) {
    DebufDOFTarget(coc);
    return;
  }
  // The calls run from the inside out: prefilter, blur, post-filter, combine. The circle of
  // confusion image is needed at both ends, by the prefilter and by the combine.
  FragCombine(FragPostBlur(FragBlur(Prefilter(coc))), coc);
}

void PostProcessDOF::PassThrough() {
  PostProcessor& passes = *m_param.global_params->post_processor;
  if (!EnsureScreenPass(passes, kScreenQuadProgram, m_param.global_params->quad_vs, m_param.global_params->quad_fs))
    return;
  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_color"].assign({TextureValue(m_param.color_tex, 0.5f)});
  DrawScreenPass(passes, kScreenQuadProgram, *m_param.target, uniforms);
}

bool PostProcessDOF::Ready(const std::string& key, const char* defines) const {
  PostProcessor& passes = *m_param.global_params->post_processor;
  // Looking up the key first avoids assembling the shader text on every frame. All stages share
  // the frag_dof source, and the define selects which one is compiled. A program that failed to
  // build also stays cached, so it is not compiled again each frame.
  if (passes.m_programs.count(key) == 0)
    passes.CreateShader(key, m_param.global_params->quad_vs,
                        kelo::InsertAfterVersionLine(m_param.global_params->frag_dof, defines));
  return ScreenPassReady(passes, key);
}

std::shared_ptr<GLRenderTarget> PostProcessDOF::Image(const std::string& name, int format) const {
  return m_param.context->CheckAndCreateRTT(name, m_param.target->width, m_param.target->height, 0, 0, false, format);
}

int PostProcessDOF::CoCCalculation() {
  if (Check() != kRuns || !Ready(kCoCProgram, "#define CoCCalculationPass\n")) return 0;
  // A single float channel is enough, as one value is stored per pixel.
  const std::shared_ptr<GLRenderTarget> image = Image(kCoCImage, GL_R32F);
  if (!image) return 0;
  const SceneParams& s = *m_param.scene;
  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_depth"].assign({TextureValue(m_param.depth_tex)});
  // The planes the depth was drawn with, not the stored ones: those may be out of order.
  uniforms["cam_near"].assign({s.projection_planes.near_plane});
  uniforms["cam_far"].assign({s.projection_planes.far_plane});
  // The shader gets a tenth of the scene's distance, so 5 becomes 0.5, while the lens coefficient
  // below is worked out from the undivided distance.
  uniforms["_Distance"].assign({s.dof_focus_distance / 10.0f});
  uniforms["_LensCoeff"].assign({LensCoefficient(s.dof_focal_length, s.dof_focus_distance, s.dof_aperture)});
  uniforms["_RcpMaxCoC"].assign({1.0f / s.dof_max_coc});
  DrawScreenPass(*m_param.global_params->post_processor, kCoCProgram, *image, uniforms);
  // Texture names travel between stages as int; the receiving stage casts back to unsigned, which
  // restores the same name.
  return static_cast<int>(image->getTex());
}

// Draws straight into the target in place of the prefilter, blur and combine stages, so no further
// stage may follow it in the frame.
void PostProcessDOF::DebufDOFTarget(int coc) {
  if (Check() != kRuns || !Ready(kDebugProgram, "#define DebugDof\n")) return;
  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_color"].assign({TextureValue(static_cast<uint32_t>(coc))});
  uniforms["_MaxCoC"].assign({m_param.scene->dof_max_coc});
  DrawScreenPass(*m_param.global_params->post_processor, kDebugProgram, *m_param.target, uniforms);
}

int PostProcessDOF::Prefilter(int coc) {
  if (Check() != kRuns || !Ready(kPrefilterProgram, "#define PrefilterPass\n")) return 0;
  const std::shared_ptr<GLRenderTarget> image = Image(kPingImage, GL_RGBA16F);
  if (!image) return 0;
  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_color"].assign({TextureValue(m_param.color_tex)});
  uniforms["tex_CoC"].assign({TextureValue(static_cast<uint32_t>(coc))});
  uniforms["_MaxCoC"].assign({m_param.scene->dof_max_coc});
  const auto texel = TexelSize(*image);
  uniforms["TexelSize"].assign(texel.begin(), texel.end());
  DrawScreenPass(*m_param.global_params->post_processor, kPrefilterProgram, *image, uniforms);
  return static_cast<int>(image->getTex());
}

int PostProcessDOF::FragBlur(int source) {
  if (Check() != kRuns) return 0;
  const Kernel& kernel = KernelOf(m_param.scene->dof_kernel_size);
  if (!Ready(kernel.key, kernel.defines.c_str())) return 0;
  // Pong, because source is normally the ping image that Prefilter has just drawn.
  const std::shared_ptr<GLRenderTarget> image = Image(kPongImage, GL_RGBA16F);
  if (!image) return 0;
  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_main"].assign({TextureValue(static_cast<uint32_t>(source))});
  const auto texel = TexelSize(*image);
  uniforms["TexelSize"].assign(texel.begin(), texel.end());
  uniforms["_MaxCoC"].assign({m_param.scene->dof_max_coc});
  // Height over width, so 1920x1080 gives 0.5625.
  uniforms["_RcpAspect"].assign({static_cast<float>(image->height) / static_cast<float>(image->width)});
  DrawScreenPass(*m_param.global_params->post_processor, kernel.key, *image, uniforms);
  return static_cast<int>(image->getTex());
}

int PostProcessDOF::FragPostBlur(int source) {
  if (Check() != kRuns || !Ready(kPostBlurProgram, "#define PostBlurPass\n")) return 0;
  // Ping can be reused here: the prefiltered colour in it was needed only by FragBlur, which has
  // already drawn.
  const std::shared_ptr<GLRenderTarget> image = Image(kPingImage, GL_RGBA16F);
  if (!image) return 0;
  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_main"].assign({TextureValue(static_cast<uint32_t>(source))});
  const auto texel = TexelSize(*image);
  uniforms["TexelSize"].assign(texel.begin(), texel.end());
  DrawScreenPass(*m_param.global_params->post_processor, kPostBlurProgram, *image, uniforms);
  return static_cast<int>(image->getTex());
}

void PostProcessDOF::FragCombine(int dof, int coc) {
  if (Check() != kRuns || !Ready(kCombineProgram, "#define FragCombinePass\n")) return;
  static auto& uniforms = *new PostProcessor::Uniforms();
  uniforms["tex_DOF"].assign({TextureValue(static_cast<uint32_t>(dof))});
  uniforms["tex_CoC"].assign({TextureValue(static_cast<uint32_t>(coc))});
  // The sharp image is read again here while the target is drawn, so color_tex must not be the
  // target's own texture; GL leaves reading and writing the same image undefined.
  uniforms["tex_color"].assign({TextureValue(m_param.color_tex)});
  uniforms["_MaxCoC"].assign({m_param.scene->dof_max_coc});
  const auto texel = TexelSize(*m_param.target);
  uniforms["TexelSize"].assign(texel.begin(), texel.end());
  DrawScreenPass(*m_param.global_params->post_processor, kCombineProgram, *m_param.target, uniforms);
}

}  // namespace Controller
