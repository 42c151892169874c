// Split view: rectangles from the host's record, the sub-rectangle draw, and the composition of
// the avatar frame with the second image.
#include "core/frame/split_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/api/frame_formats.h"
#include "core/api/kelo_cxx_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "utils/hmath.h"
#include "utils/log.h"

namespace kelo {
namespace {

// BindAvatarTarget creates the target under this name and Compose finds it again by the same name,
// so the two lookups must keep using one constant.
constexpr const char kAvatarTarget[] = "g_rtt_context6_with_depth";
constexpr const char kSplitTarget[] = "g_rtt_context_split_view";
constexpr float kPi = 3.1415927f;

// Samples outside the picture are opaque black: the bars of fit mode.
std::string SubRectFragment(bool bgra) {
  // The quad coordinate is turned about the centre first, then scaled and shifted by ratio, then
  // passed through mtx. Since the turn comes before ratio, SubRectRatio has to work out its window
  // for the already turned rectangle. The bgra variant only swaps red and blue of the sampled
  // texel.
  return std::string(
             "vec2 ApplyMTX(vec2 uv){\n"
             "return (mtx*vec4(uv-vec2(0.5, 0.5), 0.0, 1.0)).xy+vec2(0.5, 0.5);\n"
             "}\n"
             "void main(){\n"
             "vec2 st2=(mat_rot*vec4(st-vec2(0.5, 0.5), 0.0, 1.0)).xy+vec2(0.5, 0.5);\n"
             "st2=st2*ratio.zw+ratio.xy;\n"
             "st2=ApplyMTX(st2);\n"
             "if(st2.x < 0.0 || st2.x > 1.0 || st2.y < 0.0 || st2.y > 1.0){\n"
             "gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);\n"
             "} else {\n"
             "gl_FragColor=texture2D(tex, st2)") +
         (bgra ? ".bgra;" : ";") +
         "\n"
         "}\n"
         "}\n";
}

// Its text follows from its name.
GLTechnique& SubRectTechnique(bool bgra) {
  // Allocated once and never destroyed, so the references handed out stay valid even while other
  // statics are torn down.
  static const auto& kNames = *new std::array<std::string, 2>{"draw_sub_rect_rgba", "draw_sub_rect_bgra"};
  const std::string& name = kNames[bgra ? 1 : 0];
  // The two channel orders have names of their own, so neither can be handed the other's shader.
  return *LibraryTechniqueUnder(g_context.m_techniques, name, name, [bgra] {
    auto made = std::make_shared<GLTechnique>();
    made->SetFragmentShader(SubRectFragment(bgra));
    return made;
  });
}

// Returns false so that a caller can log and refuse in one return statement.
bool Refuse(const char* why, int a, int b) {
  KLOGE(LOG_MODULE_PIPE, "vkRenderBundlesSplitView: {} ({}, {}), nothing drawn", why, a, b);
  return false;
}

void BindTargetWhole(GLRenderTarget& target, int width, int height) {
  target.bind();
  glViewport(0, 0, width, height);
}

}  // namespace

// Cuts the output along one axis into first rectangle, margin and second rectangle. For a
// side-by-side output 1000 wide with margin 20 and ratio 0.25, rest is 980 and s is 245: the first
// covers x 0 to 244, the second starts at 265 and is 735 wide. On a refusal the layout is already
// partly written and must not be used.
bool MakeSplitViewLayout(const VKSplitViewInfo& info, SplitViewLayout& layout) {
  layout.info = info;
  VKSplitViewInfo& v = layout.info;
  if (v.outWidth <= 0 || v.outHeight <= 0) return Refuse("output size", v.outWidth, v.outHeight);
  // Values outside 1 to 3, negative ones included, mean no turn instead of being reduced modulo 4.
  layout.rotation = v.viewRotation >= 1 && v.viewRotation <= 3 ? v.viewRotation : 0;
  // NaN counts as 0.
  v.viewRatio = v.viewRatio > 0.f ? std::min(v.viewRatio, 1.f) : 0.f;
  v.cropPosition = v.cropPosition > 0.f ? std::min(v.cropPosition, 1.f) : 0.f;
  const bool stacked = v.isVertical > 0;
  const int length = stacked ? v.outHeight : v.outWidth;
  if (v.marginInPixel < 0 || v.marginInPixel > length) return Refuse("margin for the length", v.marginInPixel, length);
  const int rest = length - v.marginInPixel;
  // The product is cut to whole pixels, and the second rectangle takes rest - s, so both plus the
  // margin add up to the length exactly. A ratio of 0 or 1 leaves one rectangle with a zero side,
  // which DrawSubRect_Impl skips silently.
  const int s = static_cast<int>(v.viewRatio * static_cast<float>(rest));
  SubRect first{0, 0, v.outWidth, v.outHeight}, second = first;
  if (stacked) {
    first[3] = s;
    second[1] = v.marginInPixel + s;
    second[3] = rest - s;
  } else {
    first[2] = s;
    second[0] = v.marginInPixel + s;
    second[2] = rest - s;
  }
  const bool image_first = v.isImageFirst > 0;
  layout.image = image_first ? first : second;
  layout.avatar = image_first ? second : first;
  return true;
}

// Compares shapes by cross-multiplication, without division. For a 100x100 rectangle and a 200x100
// picture, fit gives (0, -0.5, 1, 2): y runs from -0.5 to 1.5, so the picture fills the middle
// half between bars. Fill at crop position 0.5 gives (0.25, 0, 0.5, 1), the middle half of the
// picture's width.
glm::vec4 SubRectRatio(int rect_width, int rect_height, int texture_width, int texture_height, int rotation_mode,
                       float crop_position, int fit_mode) {
  if (rect_width <= 0 || rect_height <= 0 || texture_width <= 0 || texture_height <= 0) return glm::vec4(0.f);
  const bool turned = rotation_mode >= 0 && rotation_mode % 2 == 1;
  // An odd turn swaps the rectangle's sides, so a and b lie along the picture's own axes. The
  // 64-bit type keeps the products below from overflowing int.
  const int64_t a = turned ? rect_height : rect_width, b = turned ? rect_width : rect_height;
  const int64_t w = texture_width, h = texture_height;
  const bool wider = b * w < a * h;  // the rectangle is wider than the picture
  if (fit_mode > 0) {
    if (wider) {
      const float r = static_cast<float>(a * h) / static_cast<float>(b * w);
      return {(1.f - r) / 2.f, 0.f, r, 1.f};
    }
    const float r = static_cast<float>(b * w) / static_cast<float>(a * h);
    return {0.f, (1.f - r) / 2.f, 1.f, r};
  }
  if (wider) {
    // Whole rows of the picture that fill the rectangle at full width. For a very flat rectangle
    // this can round down to 0, and DrawSubRect_Impl then draws nothing.
    const int64_t hc = (b * w) / a;
    return {0.f, static_cast<float>(h - hc) * crop_position / static_cast<float>(h), 1.f,
            static_cast<float>(hc) / static_cast<float>(h)};
  }
  const int64_t wc = (a * h) / b;
  return {static_cast<float>(w - wc) * crop_position / static_cast<float>(w), 0.f,
          static_cast<float>(wc) / static_cast<float>(w), 1.f};
}

// A quaternion holds half the angle, hence the two divisions by 2: one quarter turn gives half =
// pi/4, so both sine and cosine are about 0.707.
std::vector<float> SplitViewRotation(int quarter_turns) {
  const float half = static_cast<float>(quarter_turns) * kPi / 2.f / 2.f;
  return HMath::RotationFromQuaternion({0.f, 0.f, std::sin(half), std::cos(half)});
}

// Must be constructed before anything in the call binds a target of its own, because these values
// are what the destructor puts back.
SplitViewFrame::SplitViewFrame() {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &host_fbo_);
  glGetIntegerv(GL_VIEWPORT, host_viewport_.data());
}

// The context's host fields are rewritten along with the GL bindings, so the library's record and
// the actual GL state agree after the call.
SplitViewFrame::~SplitViewFrame() {
  KeloContext& c = g_context;
  c.m_host_fbo = host_fbo_;
  c.m_host_viewport = host_viewport_;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(host_fbo_));
  GLRenderTarget::updateCurRtt(static_cast<unsigned>(host_fbo_));
  glViewport(host_viewport_[0], host_viewport_[1], host_viewport_[2], host_viewport_[3]);
}

// Has to succeed before the bundle frame runs; Compose later looks this target up and returns 0 if
// it is not there.
bool SplitViewFrame::BindAvatarTarget() {
  KeloContext& c = g_context;
  if (c.g_image_w <= 0 || c.g_image_h <= 0) return Refuse("working size", c.g_image_w, c.g_image_h);
  std::shared_ptr<GLRenderTarget> target =
      c.CheckAndCreateRTT(kAvatarTarget, c.g_image_w, c.g_image_h, RTT_FLAG_DEPTH, 0, false, GL_RGBA8);
  if (!target) return false;
  BindTargetWhole(*target, c.g_image_w, c.g_image_h);
  return true;
}

// Converts the second image, draws both pictures into the split target and delivers that. Here
// width and height belong to the second image's conversion, while the delivery uses the layout's
// output size.
int SplitViewFrame::Compose(const SplitViewLayout& layout, int out_format, void* out_ptr, int width, int height) {
  KeloContext& c = g_context;
  const VKSplitViewInfo& v = layout.info;
  // Output conversion of the second image and of the composition speaks to the host's own target.
  c.m_host_fbo = host_fbo_;
  c.m_host_viewport = host_viewport_;
  // The bundle frame gave the host's GL state back; the composition draws from the library's.
  GLHostState::ApplyLibraryDefaults();
  // A refused second image leaves the host's output as it was.
  if (!InputProcess(v.imageFormat, v.image, out_format, out_ptr, width, height, true, true)) return 0;
  const std::shared_ptr<GLRenderTarget> avatar = c.QueryRtt(kAvatarTarget);
  const std::shared_ptr<GLRenderTarget> split =
      c.CheckAndCreateRTT(kSplitTarget, v.outWidth, v.outHeight, 0, 0, false, GL_RGBA8);
  if (!avatar || !split) return 0;
  BindTargetWhole(*split, v.outWidth, v.outHeight);
  // Clearing to transparent leaves the margin strip with alpha 0, unlike the bars of fit mode,
  // which the shader writes as opaque black.
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClear(GL_COLOR_BUFFER_BIT);
  static const auto& kIdentity = *new std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::vector<float> rotation = SplitViewRotation(layout.rotation);
  const std::vector<int> avatar_rect(layout.avatar.begin(), layout.avatar.end());
  const std::vector<int> image_rect(layout.image.begin(), layout.image.end());
  // At most one of the two draws swaps channels: the avatar when m_is_bgra is positive but not 2,
  // the second image when it is exactly 2.
  DrawSubRect_Impl(avatar->getTex(), avatar_rect, kIdentity, rotation, c.g_image_w, c.g_image_h, layout.rotation,
                   v.cropPosition, v.fitMode, c.m_is_bgra > 0 && c.m_is_bgra != 2);
  DrawSubRect_Impl(c.m_texid_raw_input, image_rect, kIdentity, rotation, c.g_image_w, c.g_image_h, layout.rotation,
                   v.cropPosition, v.fitMode, c.m_is_bgra == 2);
  OutputProcess(out_format, out_ptr, v.outWidth, v.outHeight, split);
  return static_cast<int>(split->getTex());
}

}  // namespace kelo

// Draws into whatever target the caller has bound and leaves the viewport on rect, so each call
// has to set its own.
KELO_API void DrawSubRect_Impl(unsigned int texture, const std::vector<int>& rect, const std::vector<float>& mtx,
                               const std::vector<float>& mat_rot, int texture_width, int texture_height,
                               int rotation_mode, float crop_position, int fit_mode, bool bgra) {
  if (rect.size() != 4 || mtx.size() != 16 || mat_rot.size() != 16) {
    KLOGE(LOG_MODULE_PIPE, "DrawSubRect_Impl: a rectangle of 4 and two matrices of 16 values are needed");
    return;
  }
  if (rect[2] <= 0 || rect[3] <= 0) return;
  const glm::vec4 ratio =
      kelo::SubRectRatio(rect[2], rect[3], texture_width, texture_height, rotation_mode, crop_position, fit_mode);
  // Reached for a texture side of 0 or less and also when the fill window rounded down to nothing;
  // either would stretch a single line or point over the rectangle.
  if (ratio.z == 0.f || ratio.w == 0.f) {
    KLOGE(LOG_MODULE_PIPE, "DrawSubRect_Impl: texture size {}x{}", texture_width, texture_height);
    return;
  }
  GLTechnique& tech = kelo::SubRectTechnique(bgra);
  // The quad fills the viewport, so this alone confines the picture to its rectangle.
  glViewport(rect[0], rect[1], rect[2], rect[3]);
  tech.SetUniform("ratio", ratio);
  tech.SetUniform("mat_rot", mat_rot);
  tech.SetUniform("mtx", mtx);
  tech.SetTexture2D("tex", texture);
  tech.DrawScreenQuad(true);
}
