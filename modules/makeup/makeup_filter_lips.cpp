// The makeup filter's lips: the lip gate, the mask choice, the lip frame, the lip-mask and gloss
// generators, and the lip uniform set of the nine lip styles with its two quads.
#include <cmath>

#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"
#include "modules/makeup/makeup_geometry_cxx_api.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"

namespace kelo::makeup {
namespace {

using C = MakeUpController;

using Point = LandmarkPoint;

// Lip landmarks of a layout.
struct LipPoints {
  int a, b, c, d;
  float spread;
  int layout;
};
constexpr LipPoints kLips239 = {133, 149, 141, 169, 0.8f, 1};
constexpr LipPoints kLips209 = {145, 161, 153, 201, 0.3f, 0};
constexpr int kMouthOpenA = 155, kMouthOpenB = 183, kScaleA = 73, kScaleB = 74;

// The masks of one mouth state: slot and standard file of the lip, bite and highlight masks.
struct MaskSet {
  C::Slot slot[3];
  const char* standard[3];
};
constexpr MaskSet kClosed = {{C::kLipMaskBz, C::kLipMaskBiteBz, C::kLipMaskHighlightBz},
                             {"lip_bz_standard.png", "lip_bite_bz_standard.png", "lip_highlight_bz_standard.png"}};
constexpr MaskSet kOpen = {{C::kLipMaskZz, C::kLipMaskBiteZz, C::kLipMaskHighlightZz},
                           {"lip_zz_standard.png", "lip_bite_zz_standard.png", "lip_highlight_zz_standard.png"}};

// The slot's texture; with the standard masks on, the package's standard file for a slot the
// script left alone.
GLTexture* Mask(C& c, C::Slot slot, const char* standard, bool useStandard) {
  if (useStandard && !c.SlotFlag(slot)) return c.filter_items[standard].texture.get();
  return c.SlotTexture(slot);
}

// Per-style constants of lipstick styles 0 to 5.
struct Lipstick {
  float scale, shift, shrink, median, bright, shimmer;
  bool shimmerTexture;
};
constexpr Lipstick kLipsticks[6] = {
    {0, 0.5f, 1, 0, 1, 1.91f, false},          {0, 0.5f, 1, 0, 0.427f, 1.583f, false},
    {0.25f, 0.42f, 1, 0, 0.882f, 1.92f, false}, {0.25f, 0.30784f, 0.5f, 0, 0.882f, 3, true},
    {0.5f, 0.29f, 0.5f, 1, 1, 1.42f, false},    {2.489f, -0.627451f, 0.3f, 0, 1, 1.42f, true},
};

void Strides(float w, float h, UniformSet& u) {
  u["stride_w"] = VectorUniform({0, 0});
  u["stride_h"] = VectorUniform({0, 0});
  u["stride_w2"] = VectorUniform({1.0f / w, 0});
  u["stride_h2"] = VectorUniform({0, 1.0f / h});
}

std::vector<float> Triple(const std::vector<float>& colour) { return {colour[0], colour[1], colour[2]}; }

}  // namespace

std::vector<float> LipFrame(const std::vector<float>& lm, bool second_gen, bool transform_enabled) {
  const LipPoints& k = second_gen ? kLips239 : kLips209;
  const Point a = PointAt(lm, k.a), b = PointAt(lm, k.b), c = PointAt(lm, k.c), d = PointAt(lm, k.d);
  const float angle = -calcAngle({b.x - a.x, b.y - a.y}, {1.0f, 0.0f});
  constexpr double kNearlyRight = 1.5707963;
  const float up = float(double(angle) + kNearlyRight), down = float(double(angle) - kNearlyRight);
  const Point np = {std::cos(up), std::sin(up)}, nm = {std::cos(down), std::sin(down)};
  const float s = float(double(Distance(c, d)) * 1.2) * 0.5f;
  const float s2 = 2 * s, s08 = 0.8f * s;
  Point a1 = {a.x + s2 * np.x, a.y + s2 * np.y}, a2 = {a.x + s08 * nm.x, a.y + s08 * nm.y};
  Point b1 = {b.x + s2 * np.x, b.y + s2 * np.y}, b2 = {b.x + s08 * nm.x, b.y + s08 * nm.y};
  const Point m = {(a2.x + b1.x) * 0.5f, (a2.y + b1.y) * 0.5f};
  for (Point* p : {&a1, &a2, &b1, &b2}) *p = {(p->x - m.x) * k.spread + p->x, (p->y - m.y) * k.spread + p->y};
  if (transform_enabled) return {a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y};
  return {a2.x, a2.y, a1.x, a1.y, b2.x, b2.y, b1.x, b1.y};
}

void LipStyleUniforms(C& c, int style, unsigned lipMask, unsigned glossMask, float w, float h, UniformSet& u) {
  C::MakeupParams& p = c.param_;
  const float layers = p.is_two_color > 0.5f ? 2.0f : 1.0f;
  auto texture = [&c](const char* file) { return TextureUniform(c.filter_items[file].texture.get()); };
  if (style == -1) {
    u["tex_makeup"] = TextureNameUniform(lipMask);
    u["tex_lut"] = texture("l2.png");
    u["tex_lut2"] = texture("l3.png");
    u["tex_highlight"] = texture("mouth_highlight.png");
    u["makeup_intensity"] = FloatUniform(p.makeup_intensity * p.makeup_intensity_lip);
    u["reverse_alpha"] = FloatUniform(p.reverse_alpha * float(c.filter_items["lip_top2.png"].update));
    u["reverse_alpha2"] = FloatUniform(p.reverse_alpha * float(c.filter_items["mouth_highlight.png"].update));
    u["lip_color"] = VectorUniform(p.makeup_lip_color);
    u["highlight"] = FloatUniform(p.makeup_lip_highlight);
    return;
  }
  if (style == 7) {
    u["u_meanLuminance"] = FloatUniform(0.6f);
    u["u_theshold"] = FloatUniform(0.8f);
    u["lipcolor"] = VectorUniform(p.makeup_lip_color_v2);
    u["u_enableGlossDelta"] = FloatUniform(p.makeup_lip_highlight_enable);
    u["lipLut"] = FloatUniform(p.makeup_lip_color_mix_strength);
    u["tex_lipMask"] = TextureNameUniform(lipMask);
    u["tex_glossDelta"] = TextureNameUniform(glossMask);
    u["tex_lipLut"] = texture("gloss_lut.png");
    u["tex_blend_weight_and_level_map"] = texture("lip_level.png");
    Strides(w, h, u);
    u["makeup_intensity"] = FloatUniform(p.makeup_intensity * p.makeup_intensity_lip * p.makeup_lip_color_v2[3]);
    return;
  }
  if (style < 0 || style > 6) return;
  if (style == 6) {
    p.is_two_color = 0.0f;  // style 6 is the one-colour lipstick from now on
    style = 0;
  }
  const Lipstick& k = kLipsticks[style];
  u["tex_makeup"] = TextureNameUniform(lipMask);
  u["gloss_contrast_scale"] = FloatUniform(k.scale);
  u["gloss_contrast_shift"] = FloatUniform(k.shift);
  u["gloss_contrast_shrink"] = FloatUniform(k.shrink);
  u["use_median"] = FloatUniform(k.median);
  u["lipstick_layer_count"] = FloatUniform(layers);
  u["lipstick_color_0"] = VectorUniform(Triple(p.makeup_lip_color));
  u["lipstick_color_1"] = VectorUniform(Triple(p.makeup_lip_color2));
  u["makeup_intensity"] = FloatUniform(p.makeup_intensity * p.makeup_intensity_lip * p.makeup_lip_color[3]);
  u["lipstick_is_upper_lower_omber"] = FloatUniform(0);
  u["force_bright_threshold"] = FloatUniform(k.bright);
  u["shimmer_normalize_factor"] = FloatUniform(k.shimmer);
  u["tex_lipstick_median"] = TextureNameUniform(0);
  u["tex_blend_weight_and_level_map"] = texture("lip_level.png");
  u["tex_lipstick_layer"] = TextureNameUniform(0);
  u["tex_lipstick_shimmer"] = k.shimmerTexture ? texture("shimmer.png") : TextureNameUniform(0);
  if (style == 5) return;
  const double g = double(p.makeup_intensity_lip) * (double(p.makeup_intensity) * 0.9);
  u["gloss_intensity"] = FloatUniform(style < 2 ? 0.0f : style < 4 ? float(g) : p.makeup_intensity * p.makeup_intensity_lip);
  if (style < 4) u["tex_noise"] = texture("shimmer.png");
  Strides(w, h, u);
}

void LipQuads(const std::vector<float>& bounds, std::vector<float>& quad, std::vector<float>& big) {
  const float x0 = bounds[0], x1 = bounds[1], y0 = bounds[2], y1 = bounds[3];
  quad = {x0, y0, x0, y1, x1, y1, x1, y0};
  const float cx = 0.25f * (x0 + x0 + x1 + x1), cy = 0.25f * (y0 + y1 + y1 + y0);
  big.resize(8);
  for (size_t i = 0; i < 8; i += 2) {
    big[i] = float(double(cx) + 1.05 * double(quad[i] - cx));
    big[i + 1] = float(double(cy) + 1.05 * double(quad[i + 1] - cy));
  }
}

bool LipPhase(C& c, FaceFrame& f) {
  C::MakeupParams& p = c.param_;
  f.lip.clear();
  f.lip_quad.clear();
  f.lip_quad_big.clear();
  if (!LayerOn(c.SlotFlag(C::kLip), p.makeup_intensity_lip) || !f.is_mouth ||
      !(double(p.makeup_lip_color[3]) > kIntensityOn) || !(p.makeup_lip_mask > 0.5f))
    return false;
  const float tilt = RotateVector({0, 0, 1}, f.rotation);
  const bool useStandard = p.lip_mask_v > 0.5f;
  const std::vector<float>& lm = f.landmarks;
  const float opening = Distance(PointAt(lm, kMouthOpenA), PointAt(lm, kMouthOpenB)) / Distance(PointAt(lm, kScaleB), PointAt(lm, kScaleA));
  const MaskSet& masks = opening > 0.05f ? kOpen : kClosed;
  GLTexture* gloss = Mask(c, C::kLipHighlight, "lip_bz2_standard.png", useStandard);
  const LipPoints& k = f.second_gen ? kLips239 : kLips209;

  LipMaskRequest q;
  q.landmarks = &lm;
  q.input = f.raw_input;
  q.w = TruncatedOrZero(f.w);
  q.h = TruncatedOrZero(f.h);
  q.two_color = TruncatedOrZero(p.is_two_color);
  q.frame = LipFrame(lm, f.second_gen, g_context.m_buf_mat.enabled != 0);
  q.lip_type = TruncatedOrZero(p.lip_type);
  q.layout = k.layout;
  q.lip_mask_v = p.lip_mask_v;
  if (f.second_gen) {
    q.mask = Mask(c, masks.slot[0], masks.standard[0], useStandard);
    q.bite = Mask(c, masks.slot[1], masks.standard[1], useStandard);
    q.highlight = Mask(c, masks.slot[2], masks.standard[2], useStandard);
    q.with_highlight = c.has_lip_highlight_mask;
  } else {
    q.mask = c.SlotTexture(C::kLipMaskBz);
    q.bite = c.SlotTexture(C::kLipMaskBiteBz);
  }
  // A mask the generator needs and nobody gave keeps the lips off for this frame.
  if (!q.mask || (q.two_color != 0 && !q.bite) || (q.with_highlight && !q.highlight)) return false;
  const unsigned lipMask = FilterRenderer().LipMask(q);

  int style = 0;
  const bool styled = TruncatedInt(p.lip_type, style);
  unsigned glossMask = 0;
  if (styled && style == 7) {
    GlossMaskRequest g;
    g.landmarks = &lm;
    g.w = q.w;
    g.h = q.h;
    g.input = f.raw_input;
    const char* files[7] = {"gloss_v.glsl", "lip_f2.glsl", "lip_mergegloss.glsl", "lip_hp1.glsl",
                            "gloss_blur.glsl", "lip_hp2.glsl", "lip_hp3.glsl"};
    for (size_t i = 0; i < 7; ++i) g.texts[i] = c.shader_sources[files[i]];
    g.frame = q.frame;
    g.gloss = gloss;
    g.layout = k.layout;
    g.tilt = tilt;
    g.strength = p.makeup_lip_highlight_strength;
    g.lip_mask_v = p.lip_mask_v;
    glossMask = FilterRenderer().GlossMask(g);
  }

  std::vector<float> bounds = FilterRenderer().LipBounds();
  bounds.resize(4, 0.0f);
  f.lip["blend_type_tex_lip"] = FloatUniform(p.blend_type_tex_lip);
  if (styled) LipStyleUniforms(c, style, lipMask, glossMask, f.w, f.h, f.lip);
  LipQuads(bounds, f.lip_quad, f.lip_quad_big);
  return true;
}

}  // namespace kelo::makeup
