// The makeup filter's lips: the lip gate, the mask choice, the lip frame, the lip-mask and gloss
// generators, and the lip uniform set of the nine lip styles with its two quads.
#include <cmath>

#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"
#include "face_makeup/face_template_cxx_api.h"
#include "modules/makeup/makeup_geometry_cxx_api.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"

namespace kelo::makeup {
namespace {

using C = MakeUpController;

using Point = LandmarkPoint;

// Lip landmarks of a layout.
struct LipPoints {
  // a and b are the ends of the line the lip frame is laid along; the distance from c to d sets
  // how far the frame reaches to either side of it.
  int a, b, c, d;
  // How much further out each corner is pushed, as a share of its offset from the middle: 0.8 puts
  // it at 1.8 times that offset.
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
  if (useStandard && !c.SlotFlag(slot)) return Entry(c.filter_items, standard).texture.get();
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

void Strides(float w, float h, SetFill& u) {
  u.Vector("stride_w", {0, 0});
  u.Vector("stride_h", {0, 0});
  u.Vector("stride_w2", {1.0f / w, 0});
  u.Vector("stride_h2", {0, 1.0f / h});
}

}  // namespace

std::vector<float> LipFrame(const std::vector<float>& lm, bool second_gen, bool transform_enabled) {
  std::vector<float> out;
  LipFrame(lm, second_gen, transform_enabled, out);
  return out;
}

// Lays a rectangle around the line from a to b. up and down are the angles a quarter turn to
// either side of that line, and np and nm the unit vectors along them; the corners are a and b
// moved along np and nm, then pushed away from the middle.
void LipFrame(const std::vector<float>& lm, bool second_gen, bool transform_enabled, std::vector<float>& out) {
  const LipPoints& k = second_gen ? kLips239 : kLips209;
  const Point a = PointAt(lm, k.a), b = PointAt(lm, k.b), c = PointAt(lm, k.c), d = PointAt(lm, k.d);
  const float line[2] = {b.x - a.x, b.y - a.y}, right[2] = {1.0f, 0.0f};
  const float angle = -calcAngle(line, right);
  constexpr double kNearlyRight = 1.5707963;
  const float up = float(double(angle) + kNearlyRight), down = float(double(angle) - kNearlyRight);
  const Point np = {std::cos(up), std::sin(up)}, nm = {std::cos(down), std::sin(down)};
  // Half of 1.2 times the distance from c to d. With a distance of 50, s is 30, so the corners lie
  // 60 out along np and 24 along nm, 84 across in all, which a spread of 0.8 widens to 151.2.
  const float s = float(double(Distance(c, d)) * 1.2) * 0.5f;
  const float s2 = 2 * s, s08 = 0.8f * s;
  Point a1 = {a.x + s2 * np.x, a.y + s2 * np.y}, a2 = {a.x + s08 * nm.x, a.y + s08 * nm.y};
  Point b1 = {b.x + s2 * np.x, b.y + s2 * np.y}, b2 = {b.x + s08 * nm.x, b.y + s08 * nm.y};
  // a2 and b1 are opposite corners, so their midpoint is the rectangle's middle. It has to be
  // taken before the loop, which moves the corners in place.
  const Point m = {(a2.x + b1.x) * 0.5f, (a2.y + b1.y) * 0.5f};
  for (Point* p : {&a1, &a2, &b1, &b2}) *p = {(p->x - m.x) * k.spread + p->x, (p->y - m.y) * k.spread + p->y};
  // Both branches give the same four corners; without the transform each pair is swapped, which
  // turns the frame over across the line.
  if (transform_enabled)
    out = {a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y};
  else
    out = {a2.x, a2.y, a1.x, a1.y, b2.x, b2.y, b1.x, b1.y};
}

void LipStyleUniforms(C& c, int style, unsigned lipMask, unsigned glossMask, float w, float h, UniformSet& out) {
  UniformSet fresh, spare;
  // SetFill empties the set it is given, so filling out directly would drop the entries it already
  // had; a fresh set is filled and merged instead.
  SetFill u(fresh, spare);
  LipStyleUniforms(c, style, lipMask, glossMask, w, h, u);
  fresh.merge(out);  // the style's entries win over those out had
  out.swap(fresh);
}

// Styles -1 and 7 have key sets of their own, 0 to 5 share one driven by kLipsticks, and 6 is
// turned into 0. For other values nothing is written.
void LipStyleUniforms(C& c, int style, unsigned lipMask, unsigned glossMask, float w, float h, SetFill& u) {
  C::MakeupParams& p = c.param_;
  const float layers = p.is_two_color > 0.5f ? 2.0f : 1.0f;
  auto texture = [&c](const char* file) { return Entry(c.filter_items, file).texture.get(); };
  if (style == -1) {
    u.TextureName("tex_makeup", lipMask);
    u.Texture("tex_lut", texture("l2.png"));
    u.Texture("tex_lut2", texture("l3.png"));
    u.Texture("tex_highlight", texture("mouth_highlight.png"));
    u.Float("makeup_intensity", p.makeup_intensity * p.makeup_intensity_lip);
    u.Float("reverse_alpha", p.reverse_alpha * float(Entry(c.filter_items, "lip_top2.png").update));
    u.Float("reverse_alpha2", p.reverse_alpha * float(Entry(c.filter_items, "mouth_highlight.png").update));
    u.Vector("lip_color", p.makeup_lip_color);
    u.Float("highlight", p.makeup_lip_highlight);
    return;
  }
  if (style == 7) {
    u.Float("u_meanLuminance", 0.6f);
    u.Float("u_theshold", 0.8f);
    u.Vector("lipcolor", p.makeup_lip_color_v2);
    u.Float("u_enableGlossDelta", p.makeup_lip_highlight_enable);
    u.Float("lipLut", p.makeup_lip_color_mix_strength);
    u.TextureName("tex_lipMask", lipMask);
    u.TextureName("tex_glossDelta", glossMask);
    u.Texture("tex_lipLut", texture("gloss_lut.png"));
    u.Texture("tex_blend_weight_and_level_map", texture("lip_level.png"));
    Strides(w, h, u);
    // The colour's fourth value scales the strength too: 0.8 overall, 0.5 for the lips and 0.5
    // from the colour give 0.2.
    u.Float("makeup_intensity", p.makeup_intensity * p.makeup_intensity_lip * p.makeup_lip_color_v2[3]);
    return;
  }
  // Keeps the table index below in range; -1 and 7 have returned already.
  if (style < 0 || style > 6) return;
  if (style == 6) {
    p.is_two_color = 0.0f;  // style 6 is the one-colour lipstick from now on
    style = 0;
  }
  const Lipstick& k = kLipsticks[style];
  u.TextureName("tex_makeup", lipMask);
  u.Float("gloss_contrast_scale", k.scale);
  u.Float("gloss_contrast_shift", k.shift);
  u.Float("gloss_contrast_shrink", k.shrink);
  u.Float("use_median", k.median);
  u.Float("lipstick_layer_count", layers);
  u.Triple("lipstick_color_0", p.makeup_lip_color);
  u.Triple("lipstick_color_1", p.makeup_lip_color2);
  u.Float("makeup_intensity", p.makeup_intensity * p.makeup_intensity_lip * p.makeup_lip_color[3]);
  u.Float("lipstick_is_upper_lower_omber", 0);
  u.Float("force_bright_threshold", k.bright);
  u.Float("shimmer_normalize_factor", k.shimmer);
  u.TextureName("tex_lipstick_median", 0);
  u.Texture("tex_blend_weight_and_level_map", texture("lip_level.png"));
  u.TextureName("tex_lipstick_layer", 0);
  u.Texture("tex_lipstick_shimmer", k.shimmerTexture ? texture("shimmer.png") : nullptr);  // or GL name 0
  // Style 5 gets no gloss_intensity, noise or stride entries; as SetFill keeps just the keys of
  // this call, none are left from an earlier style.
  if (style == 5) return;
  const double g = double(p.makeup_intensity_lip) * (double(p.makeup_intensity) * 0.9);
  // With lips at 0.5 and overall at 0.8, styles 0 and 1 get 0, styles 2 and 3 get 0.36 through the
  // 0.9 in g, and style 4 gets the full 0.4.
  u.Float("gloss_intensity", style < 2 ? 0.0f : style < 4 ? float(g) : p.makeup_intensity * p.makeup_intensity_lip);
  if (style < 4) u.Texture("tex_noise", texture("shimmer.png"));
  Strides(w, h, u);
}

void LipQuads(const std::vector<float>& bounds, std::vector<float>& quad, std::vector<float>& big) {
  // The bounds hold both x values, then both y values, and must have four entries.
  const float x0 = bounds[0], x1 = bounds[1], y0 = bounds[2], y1 = bounds[3];
  quad = {x0, y0, x0, y1, x1, y1, x1, y0};
  const float cx = 0.25f * (x0 + x0 + x1 + x1), cy = 0.25f * (y0 + y1 + y1 + y0);
  big.resize(8);
  for (size_t i = 0; i < 8; i += 2) {
    // For x from 0.4 to 0.6 the centre is 0.5, and the enlarged edges are 0.395 and 0.605.
    big[i] = float(double(cx) + 1.05 * double(quad[i] - cx));
    big[i + 1] = float(double(cy) + 1.05 * double(quad[i + 1] - cy));
  }
}

bool LipPhase(C& c, FaceFrame& f) {
  C::MakeupParams& p = c.param_;
  // Emptied before the checks, as the quads are, so when this returns false no lip entries or
  // quads of the previous call remain.
  SetFill lip(f.lip, f.spare.lip);
  f.lip_quad.clear();
  f.lip_quad_big.clear();
  // The comparisons are written as a negated greater-than, so NaN also keeps the lips off.
  if (!LayerOn(c.SlotFlag(C::kLip), p.makeup_intensity_lip) || !f.is_mouth ||
      !(double(p.makeup_lip_color[3]) > kIntensityOn) || !(p.makeup_lip_mask > 0.5f))
    return false;
  constexpr float kFacing[3] = {0, 0, 1};
  const float tilt = RotateVectorOf(kFacing, f.rotation);
  const bool useStandard = p.lip_mask_v > 0.5f;
  const std::vector<float>& lm = f.landmarks;
  // Dividing by a second face distance makes the opening independent of the face's size: a gap of
  // 6 against 100 gives 0.06 and picks the open masks. The choice matters to the 239-point branch
  // below, the one that reads masks.
  const float opening = Distance(PointAt(lm, kMouthOpenA), PointAt(lm, kMouthOpenB)) / Distance(PointAt(lm, kScaleB), PointAt(lm, kScaleA));
  const MaskSet& masks = opening > 0.05f ? kOpen : kClosed;
  GLTexture* gloss = Mask(c, C::kLipHighlight, "lip_bz2_standard.png", useStandard);
  const LipPoints& k = f.second_gen ? kLips239 : kLips209;

  LipMaskRequest& q = f.lip_mask;  // kept: its frame list keeps its storage
  q.landmarks = &lm;
  q.input = f.raw_input;
  q.w = TruncatedOrZero(f.w);
  q.h = TruncatedOrZero(f.h);
  q.two_color = TruncatedOrZero(p.is_two_color);
  LipFrame(lm, f.second_gen, g_context.m_buf_mat.enabled != 0, q.frame);
  q.lip_type = TruncatedOrZero(p.lip_type);
  q.layout = k.layout;
  q.lip_mask_v = p.lip_mask_v;
  if (f.second_gen) {
    q.mask = Mask(c, masks.slot[0], masks.standard[0], useStandard);
    q.bite = Mask(c, masks.slot[1], masks.standard[1], useStandard);
    q.highlight = Mask(c, masks.slot[2], masks.standard[2], useStandard);
    q.with_highlight = c.has_lip_highlight_mask;
  } else {
    // This layout takes the closed-mouth slots whatever the opening or lip_mask_v.
    q.mask = c.SlotTexture(C::kLipMaskBz);
    q.bite = c.SlotTexture(C::kLipMaskBiteBz);
    q.highlight = nullptr;
    q.with_highlight = false;
  }
  // A mask the generator needs and nobody gave keeps the lips off for this frame.
  if (!q.mask || (q.two_color != 0 && !q.bite) || (q.with_highlight && !q.highlight)) return false;
  const unsigned lipMask = FilterRenderer().LipMask(q);
  if (lipMask == 0) return false;  // the generator logged why; without a mask the layer would paint its quad whole

  int style = 0;
  // Truncation sends 7.9 to 7 and -0.5 to 0. For NaN or a value outside int, styled is false and
  // the set gets just blend_type_tex_lip.
  const bool styled = TruncatedInt(p.lip_type, style);
  unsigned glossMask = 0;
  if (styled && style == 7) {
    GlossMaskRequest& g = f.gloss_mask;
    g.landmarks = &lm;
    g.w = q.w;
    g.h = q.h;
    g.input = f.raw_input;
    const char* files[7] = {"gloss_v.glsl", "lip_f2.glsl", "lip_mergegloss.glsl", "lip_hp1.glsl",
                            "gloss_blur.glsl", "lip_hp2.glsl", "lip_hp3.glsl"};
    for (size_t i = 0; i < 7; ++i) g.texts[i].assign(Entry(c.shader_sources, files[i]));
    g.frame.assign(q.frame.begin(), q.frame.end());
    g.gloss = gloss;
    g.layout = k.layout;
    g.tilt = tilt;
    g.strength = p.makeup_lip_highlight_strength;
    g.lip_mask_v = p.lip_mask_v;
    glossMask = FilterRenderer().GlossMask(g);
  }

  std::vector<float>& bounds = f.lip_bounds;
  // Read after LipMask, since the box belongs to the latest mask pass, and copied because the copy
  // is widened below.
  const std::vector<float>& box = FilterRenderer().LipBounds();
  bounds.assign(box.begin(), box.end());
  // A shorter box is filled up with zeros so that the reads of four values stay in range.
  bounds.resize(4, 0.0f);
  // The bounds give the box's last column and row; the crop the mask was drawn in covers them
  // whole, so the quad reaches one pixel further, or the mask would land up to a pixel short.
  bounds[1] += 1.0f / f.w;
  // Index 3 is the far y edge: with a height of 1000, a last row at 0.799 becomes 0.8.
  bounds[3] += 1.0f / f.h;
  lip.Float("blend_type_tex_lip", p.blend_type_tex_lip);
  if (styled) LipStyleUniforms(c, style, lipMask, glossMask, f.w, f.h, lip);
  LipQuads(bounds, f.lip_quad, f.lip_quad_big);
  return true;
}

}  // namespace kelo::makeup
