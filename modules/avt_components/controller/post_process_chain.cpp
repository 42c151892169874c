#include "modules/avt_components/controller/post_process_chain.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_create_texture.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/avt_components/behaviour/transition_names.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/controller/cartoon_bloom.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/controller/frame_states.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/post_process_bloom.h"
#include "modules/avt_components/scene/post_process_dof.h"
#include "modules/avt_components/scene/post_processor.h"
#include "modules/avt_components/scene/render_target.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/screen_pass.h"
#include "utils/kept_key.h"

namespace Controller {
namespace {

namespace fs = frame_states;

constexpr uint8_t kReflectionStencil = 8;
constexpr uint8_t kBackgroundStencil = 0;

// Bits of the tone map's define text, in the order its lines come.
enum ToneDefine : unsigned { kBloomOn = 1, kLutOn = 2, kAcesOn = 4, kToneDefineCombinations = 8 };

const std::string& kLinearDefines = kelo::KeptText("#define USE_LINEAR_TO_SRGB\n");
const std::string& kFixedAlphaDefines = kelo::KeptText("#define USE_LINEAR_TO_SRGB\n#define USE_FIXED_ALPHA\n");
const std::string& kLinearCopy = kelo::KeptText(kLinearDefines + "screen_quad");
const std::string& kFixedAlphaCopy = kelo::KeptText(kFixedAlphaDefines + "screen_quad");
const std::string& kShowShadow = kelo::KeptText("show_shadow");
const std::string& kToneMapTarget = kelo::KeptText("toneMap");

// The define text of each combination, and the program name it gives.
const auto& kToneDefines = *new std::array<std::string, kToneDefineCombinations>([] {
  std::array<std::string, kToneDefineCombinations> texts;
  for (unsigned bits = 0; bits < kToneDefineCombinations; ++bits) {
    if (bits & kBloomOn) texts[bits] += "#define ENABLE_BLOOM\n";
    if (bits & kLutOn) texts[bits] += "#define ENABLE_LUT\n";
    if (bits & kAcesOn) texts[bits] += "#define TONE_MAPPING_ACES\n";
  }
  return texts;
}());
const auto& kToneMapNames = *new std::array<std::string, kToneDefineCombinations>([] {
  std::array<std::string, kToneDefineCombinations> names;
  for (unsigned bits = 0; bits < kToneDefineCombinations; ++bits) names[bits] = kToneDefines[bits] + "screen_tone_map";
  return names;
}());

// Depth and depth writes off throughout; the stencil selects which marks a pass writes over.
DepthStencilState AllTestsOff() { return fs::DepthState(false, false, false, kAlways, 0, 0xFF); }
DepthStencilState StencilSelect(CompareFunc func, uint8_t ref) {
  return fs::DepthState(false, false, true, func, ref, 0);
}

// The sources are joined only when the program is built, so a warm frame copies no text.
void EnsureProgram(PostProcessor& passes, const std::string& name, const std::string& vertex,
                   const std::string& defines, const std::string& fragment) {
  if (passes.m_programs.count(name) == 0) passes.CreateShader(name, vertex, defines + fragment);
}

// A uniform map whose values the frame rewrites in place: the keys are made once.
struct UniformMap {
  std::vector<float>& Slot(const char* name, size_t count) { return map[name] = std::vector<float>(count); }
  PostProcessor::Uniforms map;
};

struct ToneMapUniforms : UniformMap {
  std::vector<float>& color = Slot("tex_color", 1);
  std::vector<float>& bloom = Slot("tex_bloom", 1);
  std::vector<float>& bloom_color = Slot("bloom_color", 4);
  std::vector<float>& lut = Slot("tex_lut", 1);
  std::vector<float>& lut_size = Slot("lut_size", 1);
  std::vector<float>& viewport_size = Slot("viewport_size", 4);
  std::vector<float>& vignette = Slot("vignette", 4);
  std::vector<float>& exposure = Slot("exposure", 4);
  std::vector<float>& scale = Slot("scale", 4);
  std::vector<float>& bias = Slot("bias", 4);
  std::vector<float>& saturation = Slot("saturation", 4);
};

struct CopyUniforms : UniformMap {
  std::vector<float>& color = Slot("tex_color", 1);
};

struct FixedAlphaUniforms : CopyUniforms {
  std::vector<float>& alpha = Slot("fixed_alpha", 1);
};

// A record that wraps a framebuffer made elsewhere and owns nothing.
std::shared_ptr<RenderTarget>& Wrap(std::shared_ptr<RenderTarget>& record, const GLRenderTarget& target) {
  if (!record) record = std::make_shared<RenderTarget>();
  record->m_fbo = target.getFBO();
  record->m_width = target.width;
  record->m_height = target.height;
  record->m_texture = 0;
  record->m_created = false;
  return record;
}

void Quad4(std::vector<float>& slot, float v) { slot.assign({v, v, v, 1.0f}); }

// The scene's depth-stencil texture at this size, made again when the size changes; 0 when the
// context cannot make it.
uint32_t SceneDepthStencilTexture(SceneParams& s, int width, int height) {
  if (s.dof_depth_stencil != 0 && s.dof_depth_stencil_width == width && s.dof_depth_stencil_height == height)
    return s.dof_depth_stencil;
  if (s.dof_depth_stencil != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kTexture, s.dof_depth_stencil);
  const uint32_t texture =
      glCreateTexture(GL_DEPTH24_STENCIL8, width, height, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, nullptr);
  s.dof_depth_stencil = texture;
  s.dof_depth_stencil_width = width;
  s.dof_depth_stencil_height = height;
  return texture;
}

// "toneMap" while the chain draws into it for depth of field: it starts from the frame's colour,
// so pixels no pass writes keep what the frame had, and carries the frame's depth-stencil marks,
// so the passes select there as they would on the frame. The marks are the texture the scene was
// drawn over, or, for a multisampled frame, its buffer resolved into the scene's texture, which
// depth of field then reads.
class ToneMapTarget {
 public:
  ToneMapTarget(SceneParams& s, GLRenderTarget* tone_map, const GLRenderTarget& frame, uint32_t depth_texture)
      : m_tone_map(tone_map), m_depth(depth_texture) {
    if (!m_tone_map) return;
    const bool resolve = m_depth == 0 && frame.getRboDepth() != 0;
    if (resolve) m_depth = SceneDepthStencilTexture(s, frame.width, frame.height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_tone_map->getFBO());
    if (m_depth != 0) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, m_depth, 0);
    GLbitfield copied = resolve ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0;
    // A multisampled frame resolves only into its own colour format.
    if (frame.samples < 2 || frame.format == GL_RGBA8) copied |= GL_COLOR_BUFFER_BIT;
    if (copied != 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.getFBO());
      glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, m_tone_map->width, m_tone_map->height, copied,
                        GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, m_tone_map->getFBO());
    }
  }
  ~ToneMapTarget() {
    if (!m_tone_map || m_depth == 0) return;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, m_tone_map->getFBO());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  }
  ToneMapTarget(const ToneMapTarget&) = delete;
  ToneMapTarget& operator=(const ToneMapTarget&) = delete;
  // The depth texture depth of field reads; 0 when the frame has none.
  uint32_t depth() const { return m_depth; }

 private:
  GLRenderTarget* m_tone_map;
  uint32_t m_depth;
};

// The HDR image into the frame: tone map over the avatar, linear copies over the rest, then
// depth of field.
void RunScreenChain(const std::shared_ptr<SceneParams>& scene, const std::shared_ptr<ControllerGlobalParams>& globals,
                    const ControllerManager::FrameHandOver& hand_over) {
  SceneParams& s = *scene;
  ControllerGlobalParams& g = *globals;
  if (!g.post_processor) return;
  PostProcessor& passes = *g.post_processor;
  GLRenderTarget& frame = *hand_over.output;
  const std::shared_ptr<SceneLights> lights = s.light_system.m_current_lights;
  const SceneLights::PostSettings post = lights ? lights->post : SceneLights::PostSettings{};

  fs::Apply(fs::OpaqueBlend());
  fs::Apply(AllTestsOff());

  const uint32_t white = SceneWhiteTexture(s);
  unsigned defines = 0;
  uint32_t bloom = 0;
  if (s.enable_bloom != 0) {
    BloomPassParam param{&frame, globals, scene, &g_context, hand_over.hdr_texture};
    bloom = PostProcessBloom(param).UseBloom();
  }
  // A bloom that could not run counts as bloom off.
  if (bloom != 0) defines |= kBloomOn;
  else bloom = white;
  GLTexture* lut = lights && lights->lut ? lights->lut.get() : nullptr;
  if (lut) defines |= kLutOn;
  else lut = s.share_textures["white"].get();
  if (post.tone_mapping == 1) defines |= kAcesOn;

  const std::string& tone_map_program = kToneMapNames[defines];
  EnsureProgram(passes, tone_map_program, g.quad_vs, kToneDefines[defines], g.frag_tone);
  EnsureProgram(passes, kLinearCopy, g.quad_vs, kLinearDefines, g.quad_fs);
  EnsureProgram(passes, kFixedAlphaCopy, g.quad_vs, kFixedAlphaDefines, g.quad_fs);

  std::shared_ptr<GLRenderTarget> tone_map;
  if (s.enable_dof != 0) {
    tone_map = g_context.CheckAndCreateRTT(kToneMapTarget, frame.width, frame.height, 0, 0, false, GL_RGBA8);
    if (tone_map) tone_map->bind();
  }
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static std::shared_ptr<RenderTarget>& output = *new std::shared_ptr<RenderTarget>;
  Wrap(output, tone_map ? *tone_map : frame);

  static auto& tone = *new ToneMapUniforms();
  tone.color[0] = TextureValue(hand_over.hdr_texture);
  tone.bloom[0] = TextureValue(bloom);
  tone.bloom_color.assign({s.bloom_intensity, s.bloom_intensity, s.bloom_intensity, 1.0f});
  tone.lut[0] = TextureValue(lut ? lut->GetTexture(0, false) : 0);
  tone.lut_size[0] = lut ? static_cast<float>(lut->getHeight()) : 0.0f;
  const float width = static_cast<float>(output->m_width), height = static_cast<float>(output->m_height);
  tone.viewport_size.assign({width, height, 1.0f / width, 1.0f / height});
  tone.vignette.assign({post.vignette.x, post.vignette.y, post.vignette.z, post.vignette_softness});
  Quad4(tone.exposure, post.exposure);
  Quad4(tone.scale, post.contrast);
  Quad4(tone.bias, post.contrast_bias);
  Quad4(tone.saturation, post.saturation);

  uint32_t depth = 0;
  {
    ToneMapTarget marks(s, tone_map.get(), frame, hand_over.depth_texture);
    depth = marks.depth();
    fs::Apply(StencilSelect(kEqual, fs::kAvatarStencil));
    passes.PostProcessing(tone_map_program, output, tone.map, false);

    // The copies carry the name half a unit up, so the float-to-name conversion cannot round it
    // down to the name below.
    static auto& copy = *new CopyUniforms();
    static auto& fixed = *new FixedAlphaUniforms();
    copy.color[0] = fixed.color[0] = TextureValue(hand_over.hdr_texture, 0.5f);
    if (hand_over.background_drawn || s.m_hdr_use_rgba16f) {
      fs::Apply(StencilSelect(kNotEqual, fs::kAvatarStencil));
      passes.PostProcessing(kLinearCopy, output, copy.map, false);
    } else {
      if (s.enable_ground_reflection && s.render_mode == 0) {
        fs::Apply(StencilSelect(kEqual, kReflectionStencil));
        passes.PostProcessing(kLinearCopy, output, copy.map, false);
      }
      if (s.gl_clear) {
        fixed.alpha[0] = s.gl_clear_color.a;
        fs::Apply(StencilSelect(kEqual, kBackgroundStencil));
        passes.PostProcessing(kFixedAlphaCopy, output, fixed.map, false);
      }
    }
    fs::Apply(AllTestsOff());
  }

  if (tone_map) {
    DOFPassParam param{&frame, globals, scene, &g_context, GLState::GetCurRttTex(), depth};
    PostProcessDOF(param).UseDOF();
    // The frame, which depth of field wrote, is what the rest of the frame draws into.
    frame.bind();
  }
  output->m_fbo = 0;
}

// The shadow map's depth texture compares against a reference for the shadow lookups, and a plain
// sampler reading it then gives no depth (llvmpipe gives 0): for the view it reads the depth
// itself, and compares again afterwards.
class DepthReadScope {
 public:
  explicit DepthReadScope(uint32_t texture) : texture_(texture) { Compare(GL_NONE); }
  ~DepthReadScope() { Compare(GL_COMPARE_REF_TO_TEXTURE); }
  DepthReadScope(const DepthReadScope&) = delete;
  DepthReadScope& operator=(const DepthReadScope&) = delete;

 private:
  void Compare(GLint mode) const {
    if (texture_ == 0) return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, mode);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  }
  uint32_t texture_;
};

// The first shadow map's depth over the frame.
void ShowShadowMap(SceneParams& s, ControllerGlobalParams& g, GLRenderTarget& frame) {
  if (!s.show_shadow_map || !s.enable_shadow || !g.post_processor) return;
  PostProcessor& passes = *g.post_processor;
  EnsureScreenPass(passes, kShowShadow, g.quad_vs, g.render_shadow);
  static const std::string& kFirstMap = kelo::KeptText(SHADOW_MPA_NAME + "_0");
  std::shared_ptr<GLRenderTarget> map = g_context.CheckAndCreateRTT(kFirstMap, s.shadow_map_size, s.shadow_map_size,
                                                                    s.shadow_map_target_flags, 0, false, GL_RGBA8);
  if (!map) return;
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static std::shared_ptr<RenderTarget>& output = *new std::shared_ptr<RenderTarget>;
  static auto& uniforms = *new CopyUniforms();
  const uint32_t depth = map->getTexDepth();
  uniforms.color[0] = TextureValue(depth, 0.5f);
  DepthReadScope read(depth);
  passes.PostProcessing(kShowShadow, Wrap(output, frame), uniforms.map, false);
  output->m_fbo = 0;
}

}  // namespace

uint32_t FrameDepthStencilTexture(SceneParams& s, const GLRenderTarget& hdr) {
  if (s.enable_dof == 0 || hdr.samples > 1) return 0;
  return SceneDepthStencilTexture(s, hdr.width, hdr.height);
}

void ControllerManager::FinishFrame() {
  const std::shared_ptr<SceneParams> scene = m_current_scene;
  const std::shared_ptr<ControllerGlobalParams> globals = m_global_params;
  if (!scene || !globals || !m_hand_over.output) return;
  if (m_hand_over.hdr_used) RunScreenChain(scene, globals, m_hand_over);
  else if (scene->enable_cartoon_bloom) RunCartoonBloom(*scene, *globals, *m_hand_over.output);
  ShowShadowMap(*scene, *globals, *m_hand_over.output);
  for (auto& [handle, instance] : m_render_instances) {
    if (!instance) continue;
    const std::shared_ptr<Instance> held = instance;
    held->Postprocess();
  }
}

}  // namespace Controller
