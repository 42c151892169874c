#include "modules/global/passes/gaussian_blur_pass.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "modules/global/vantelisk/script_args.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// Scratch targets of this pass alone, so a blur of a target that another pass uses as scratch
// (the body-mask target while its bracket is open, say) never samples what it draws into.
constexpr const char kHorizontalTarget[] = "g_rtt_gaussian_blur_x";
constexpr const char kVerticalTarget[] = "g_rtt_gaussian_blur_y";
constexpr const char kInputTarget[] = "g_rtt_gaussian_blur_input";

constexpr int kHalfTaps = 10;

constexpr const char kHead[] = "vec4 BlurImage()\n{\n\tvec4 res=vec4(0.0);\n";
constexpr const char kMain[] =
    "\nvoid main(){\n\tif(st.x<st_max.x && st.y<st_max.y)\n\t\tgl_FragColor=BlurImage();\n\telse\n\t\tgl_FragColor="
    "vec4(0.0);\n}\n";
constexpr const char kComposite[] =
    "\nvoid main(){\n\tvec4 col_blur =vec4(texture2D(tex, st*scale).rgb, 1.0);\n\tvec4 col_input = "
    "vec4(texture2D(tex_input, st).rgb, 1.0);\n\tfloat blur_level_c = clamp(blur_level, 0.0, 1.0);\tgl_FragColor = "
    "vec4(mix(col_blur.rgb, col_input.rgb, 1.0 - blur_level_c), 1.0);\n}\n";

std::string Tail(float sum) { return fmt::format("\treturn vec4(res.xyz*{:.6f},res.a);\n}}\n\n", 1.0f / sum); }

// The horizontal and vertical pass shaders of one kernel; the weights are computed here only.
void BuildPair(float ksize, int width, int height, GLTechnique& horizontal, GLTechnique& vertical) {
  const auto sigma = static_cast<float>((((double)ksize - 1.0) * 0.5 - 1.0) * 0.3 + 0.8);
  const auto k = static_cast<float>(1.0 / (((double)sigma + sigma) * sigma));

  std::string text = kHead;
  float sum = 0.f;
  for (int i = -kHalfTaps; i <= kHalfTaps; ++i) {
    const float weight = std::exp(static_cast<float>(-(i * i)) * k);
    sum += weight;
    fmt::format_to(std::back_inserter(text),
                   "\tres+=float({:.6f})*texture2D(tex, (st+vec2(float({:.6f}),0.0))*scale_inv);\n", weight,
                   static_cast<float>(i) / static_cast<float>(width));
  }
  horizontal.SetFragmentShader(text + Tail(sum) + kMain);

  text = kHead;
  text += "\tvec2 st2;\n";
  sum = 0.f;
  for (int i = -kHalfTaps; i <= kHalfTaps; i += 2) {
    const auto o = static_cast<float>(i + 0.5);
    const float weight = std::exp(-o * o * k);
    sum += weight;
    fmt::format_to(std::back_inserter(text),
                   "\tst2=st+vec2(0.0,float({:.6f}));\n\tif(st2.y>=scale)\n\t\tst2.y=st.y;\n\tres+=float({:.6f})*"
                   "texture2D(tex, st2);\n",
                   o / static_cast<float>(height), weight);
  }
  vertical.SetFragmentShader(text + Tail(sum) + kMain);
}

// The texts of a technique here follow from its key alone: it is what they are built from.
GLTechnique& Technique(const std::string& key, const char* fragment) {
  return *kelo::LibraryTechniqueUnder(g_context.m_techniques, key, key, [fragment] {
    auto made = std::make_shared<GLTechnique>();
    made->SetFragmentShader(fragment);
    return made;
  });
}

void BindAndClear(GLRenderTarget& target) {
  target.bind();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The two blur draws write only their lower-left region (the rest stays the clear colour, which
// the shader would write there too), so they are scissored to it: the rasteriser then runs the
// taps over scale x scale of the frame, not all of it. The caller's scissor is kept and
// intersected.
class RegionScissor {
 public:
  RegionScissor(int width, int height, const glm::vec2& stMax) {
    enabled_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, box_);
    int x1 = std::min(width, static_cast<int>(std::ceil(stMax.x * width)));
    int y1 = std::min(height, static_cast<int>(std::ceil(stMax.y * height)));
    int x0 = 0, y0 = 0;
    if (enabled_) {
      x0 = std::max(x0, box_[0]);
      y0 = std::max(y0, box_[1]);
      x1 = std::min(x1, box_[0] + box_[2]);
      y1 = std::min(y1, box_[1] + box_[3]);
    }
    region_[0] = x0;
    region_[1] = y0;
    region_[2] = std::max(0, x1 - x0);
    region_[3] = std::max(0, y1 - y0);
  }
  void Begin() const {
    glEnable(GL_SCISSOR_TEST);
    glScissor(region_[0], region_[1], region_[2], region_[3]);
  }
  void End() const {
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    if (!enabled_) glDisable(GL_SCISSOR_TEST);
  }

 private:
  GLboolean enabled_ = GL_FALSE;
  GLint box_[4] = {0, 0, 0, 0};
  GLint region_[4] = {0, 0, 0, 0};
};

bool IsOwnScratch(const GLRenderTarget& target) {
  return target.name == kHorizontalTarget || target.name == kVerticalTarget || target.name == kInputTarget;
}

// Keys are rebuilt each call into buffers that keep their capacity, so a warm frame allocates
// nothing for them.
struct Keys {
  std::string horizontal, vertical, composite;

  void Build(float ksize, float scale, int width, int height) {
    horizontal.clear();
    fmt::format_to(std::back_inserter(horizontal), "m_gaussian_blur_tech_x_{:.6f}_{:.6f}_{}_{}", ksize, scale, width,
                   height);
    vertical = horizontal;
    vertical[21] = 'y';  // "m_gaussian_blur_tech_" is 21 characters
    composite.clear();
    fmt::format_to(std::back_inserter(composite), "m_gaussian_blur_tech_final_{:.6f}", scale);
  }
};

struct Kernel {
  float ksize, scale;
};

Kernel KernelFor(float level, int width, int height) {
  const auto m = static_cast<float>(std::min(width, height));
  if (!(m > 0.f)) return {0.f, 1.f};
  // Above m / (m - 100) the scale would reach zero and the pass would divide by it.
  const float clamped = std::isnan(level) ? 0.f : std::clamp(level, 0.f, 1.f);
  const float s = m - (m - 100.f) * clamped;
  const auto ksize = static_cast<float>(static_cast<double>(clamped) * (s * 0.4));
  return {ksize, std::min(1.f, s / m)};
}

}  // namespace

std::vector<float> GaussianBlurLevel2KsizeScale(float level, int width, int height) {
  const Kernel kernel = KernelFor(level, width, height);
  return {kernel.ksize, kernel.scale};
}

int GaussianBlurDo(float level) {
  KLOGD(LOG_MODULE_KELO_GLOBAL, "GaussianBlurDo called...");
  GLRenderTarget* target = GLRenderTarget::CurRtt;
  if (!target) {
    if (!kelo::gl_gate::RefusedForWantOfTarget()) KLOGE(LOG_MODULE_KELO_GLOBAL, "debug---rtt not found");
    return 0;
  }
  const int width = target->width, height = target->height;
  if (width <= 0 || height <= 0 || IsOwnScratch(*target)) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "GaussianBlurDo: cannot blur target {} ({}x{})", target->name, width, height);
    return 0;
  }
  const float clamped = std::isnan(level) ? 0.f : std::clamp(level, 0.f, 1.f);

  GLState::PushFBO();
  GLState::saveFrame();
  // A multisampled target is resolved first; the resolve leaves the saved binding alone.
  const uint32_t source = GLState::GetCurRttTex();
  // The scratch targets follow the target being blurred, whose size the taps are computed for;
  // the live frame targets are left as they are.
  static const std::string &horizontalName = kelo::KeptText(kHorizontalTarget),
                           &verticalName = kelo::KeptText(kVerticalTarget), &inputName = kelo::KeptText(kInputTarget);
  auto horizontalTarget = g_context.CheckAndCreateRTT(horizontalName, width, height, 0, 0, false, GL_RGBA8);
  auto verticalTarget = g_context.CheckAndCreateRTT(verticalName, width, height, 0, 0, false, GL_RGBA8);
  auto inputTarget = g_context.CheckAndCreateRTT(inputName, width, height, 0, 0, false, GL_RGBA8);
  if (!horizontalTarget || !verticalTarget || !inputTarget) {
    GLState::PopFBO();
    GLState::loadFrame();
    return 0;
  }

  inputTarget->bind();
  g_context.CopyTex(source, 0, 0, 0);

  glViewport(0, 0, width, height);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);

  const auto [ksize, scale] = KernelFor(clamped, width, height);
  static auto& keys = *new Keys();
  keys.Build(ksize, scale, width, height);
  auto& table = g_context.m_techniques;
  const std::shared_ptr<GLTechnique>* horizontalBuilt =
      kelo::TechniqueBuiltUnder(table, keys.horizontal, keys.horizontal);
  const std::shared_ptr<GLTechnique>* verticalBuilt = kelo::TechniqueBuiltUnder(table, keys.vertical, keys.vertical);
  if (!horizontalBuilt || !verticalBuilt) {
    auto horizontal = std::make_shared<GLTechnique>();
    auto vertical = std::make_shared<GLTechnique>();
    BuildPair(ksize, width, height, *horizontal, *vertical);
    horizontal->MarkLibraryText();
    vertical->MarkLibraryText();
    horizontalBuilt = &kelo::PutTechniqueBuilt(table, keys.horizontal, keys.horizontal, std::move(horizontal));
    verticalBuilt = &kelo::PutTechniqueBuilt(table, keys.vertical, keys.vertical, std::move(vertical));
  }
  GLTechnique& horizontal = **horizontalBuilt;
  GLTechnique& vertical = **verticalBuilt;
  const glm::vec2 stMax(static_cast<float>(scale + 1.0 / width), static_cast<float>(scale + 1.0 / height));

  const RegionScissor region(width, height, stMax);

  BindAndClear(*horizontalTarget);
  horizontal.SetTexture2D("tex", source);
  horizontal.SetUniform("st_max", stMax);
  horizontal.SetUniform("scale_inv", 1.f / scale);
  region.Begin();
  horizontal.DrawScreenQuad(true);
  region.End();

  BindAndClear(*verticalTarget);
  vertical.SetTexture2D("tex", horizontalTarget->getTex());
  vertical.SetUniform("st_max", stMax);
  vertical.SetUniform("scale", scale);
  region.Begin();
  vertical.DrawScreenQuad(true);
  region.End();

  GLTechnique& composite = Technique(keys.composite, kComposite);
  BindAndClear(*target);
  composite.SetTexture2D("tex", verticalTarget->getTex());
  composite.SetTexture2D("tex_input", inputTarget->getTex());
  composite.SetUniform("blur_level", clamped * 10.f);
  composite.SetUniform("scale", scale);
  const bool drawn = composite.DrawScreenQuad(true);

  GLState::PopFBO();
  GLState::loadFrame();
  GLRenderTarget::CurRtt = target;  // also when the saved framebuffer belongs to no target
  return drawn ? 1 : 0;
}

int GaussianBlur(DukValue::jscontext ctx) {
  const float level = kelo::script_args::Number(ctx, 0, 0.f);
  duk_push_int(ctx, GaussianBlurDo(level));
  return 1;
}
