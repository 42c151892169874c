/*
 * Converts colours between RGB and HSV, HSL or Lab, and matches colours against the skin and lip
 * palettes. The HSV and HSL conversions first go through Scaled, which brings channels to 0..1 and
 * finds their extremes, from which hue and saturation are derived. The skin match compares value
 * and saturation with per-entry weights, while the lip match uses plain RGB distance. Both
 * palettes are reached through Palette, which treats a missing list and an empty one alike.
 */
#include "modules/avt_components/instance/colours.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/vec2.hpp>

namespace Controller {

namespace {

constexpr float kInv255 = 0.003921569f;

// The largest and smallest channel and their difference; a delta of 0 means black, white or a
// grey, which has no hue.
struct Extremes {
  float max, min, delta;
};

// The max is an exact copy of one scaled channel, which is why callers can find the dominant
// channel with ==. That holds only if they compare against this same scaled vector.
Extremes Scaled(glm::vec3 rgb, glm::vec3& scaled) {
  scaled = rgb * kInv255;
  const float M = std::max({scaled.r, scaled.g, scaled.b});
  const float m = std::min({scaled.r, scaled.g, scaled.b});
  return {M, m, M - m};
}

// Hue in sixths of a turn; on ties red wins over green and green over blue.
float HueSixths(glm::vec3 c, Extremes e) {
  if (e.delta == 0.0f) return 0.0f;
  float h;
  if (e.max == c.r)
    h = (c.g - c.b) / e.delta;
  else if (e.max == c.g)
    h = (c.b - c.r) / e.delta + 2.0f;
  else
    h = (c.r - c.g) / e.delta + 4.0f;
  // Red dominant with more blue than green comes out negative: (1, 0, 0.5) gives -0.5, which wraps
  // to 5.5.
  return h < 0.0f ? h + 6.0f : h;
}

// Halves round away from zero, so 0.5 gives 128. Nothing is clamped here: a channel above 1 gives
// more than 255.
float To255(float channel) { return std::round(channel * 255.0f); }

const std::vector<Color>* Palette(const ColorMap& palettes, const char* name) {
  auto it = palettes.find(name);
  return it == palettes.end() || it->second.empty() ? nullptr : &it->second;
}

// The list must not be empty, or the upper bound would be -1, below the lower one; Palette rules
// that out by returning null for empty lists.
const Color& Clamped(const std::vector<Color>& list, int index) {
  return list[size_t(std::clamp(index, 0, int(list.size()) - 1))];
}

// Value and saturation on 0..100, saturation 0 for black and greys.
glm::vec2 ValueSaturation(glm::vec3 rgb) {
  glm::vec3 c;
  const Extremes e = Scaled(rgb, c);
  const float s = (e.delta == 0.0f || e.max == 0.0f) ? 0.0f : 100.0f * e.delta / e.max;
  return {100.0f * e.max, s};
}

}  // namespace

glm::vec3 RGB2HSV(glm::vec3 rgb) {
  glm::vec3 c;
  const Extremes e = Scaled(rgb, c);
  const float s = e.max == 0.0f ? 0.0f : e.delta / e.max;
  return {HueSixths(c, e) / 6.0f, s, e.max};
}

glm::vec3 RGB2HSV_PS(glm::vec3 rgb) {
  glm::vec3 c;
  const Extremes e = Scaled(rgb, c);
  // Black and greys leave early because the divisions below need a nonzero delta and max.
  if (e.max == 0.0f || e.delta == 0.0f) return {0.0f, 0.0f, 100.0f * e.max};
  float degrees;
  if (e.max == c.r)
    degrees = 60.0f * (c.g - c.b) / e.delta;
  else if (e.max == c.g)
    degrees = 60.0f * (c.b - c.r) / e.delta + 120.0f;
  else
    degrees = 60.0f * (c.r - c.g) / e.delta + 240.0f;
  if (degrees < 0.0f) degrees += 360.0f;
  return {100.0f * degrees / 360.0f, 100.0f * e.delta / e.max, 100.0f * e.max};
}

glm::vec3 HSV2RGB(glm::vec3 hsv) {
  const float h = hsv.x, s = hsv.y, v = hsv.z;
  const float x = 6.0f * h;
  // Converting a NaN or infinite value to int is undefined, so such a hue ends here as black.
  if (!std::isfinite(x)) return glm::vec3(0.0f);
  const float whole = std::floor(x);
  // Remainder of truncating division, taken on the float so a huge hue cannot overflow an int.
  const int sector = int(std::fmod(whole, 6.0f));
  // Using floor rather than truncation keeps f from going negative. A hue of 1 gives whole 6,
  // sector 0 and f 0, the same as hue 0; a hue of -0.25 gives sector -2 and falls to the default
  // case.
  const float f = x - whole;
  // Here p is the lowest channel, q falls and t rises across the sector. Hue 0.125 with s and v at
  // 1 gives x = 0.75, sector 0, p = 0 and t = 0.75, so the result is (255, 191, 0).
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - (1.0f - f) * s);
  glm::vec3 out;
  switch (sector) {
    case 0: out = {v, t, p}; break;
    case 1: out = {q, v, p}; break;
    case 2: out = {p, v, t}; break;
    case 3: out = {p, q, v}; break;
    case 4: out = {t, p, v}; break;
    case 5: out = {v, p, q}; break;
    default: return glm::vec3(0.0f);
  }
  return {To255(out.r), To255(out.g), To255(out.b)};
}

glm::vec3 RGB2HSL(glm::vec3 rgb) {
  glm::vec3 c;
  const Extremes e = Scaled(rgb, c);
  const float l = (e.max + e.min) * 0.5f;
  if (e.delta == 0.0f) return {0.0f, 0.0f, l};
  float s = 0.0f;
  // The divisor is the distance of l from the nearer end of the scale. Scaled channels (1, 0.5,
  // 0.5) give l = 0.75 and delta 0.5, so s = 0.25 / 0.25 = 1.
  if (l != 0.0f) s = l <= 0.5f ? e.delta * 0.5f / l : e.delta * 0.5f / (1.0f - l);
  return {HueSixths(c, e) / 6.0f, s, l};
}

glm::vec3 HSL2RGB(glm::vec3 hsl) {
  const float h = hsl.x, s = hsl.y, l = hsl.z;
  if (s == 0.0f) return glm::vec3(To255(l));
  // q is the highest and p the lowest channel, with l midway between them. Hue 0, s = 1 and l =
  // 0.75 give q = 1 and p = 0.5, so the result is (255, 128, 128).
  const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float p = 2.0f * l - q;
  // Wraps by at most one turn, which is enough for a hue on 0..1 because the callers shift it by
  // only a third.
  auto channel = [p, q](float t) {
    if (t < 0.0f)
      t += 1.0f;
    else if (t > 1.0f)
      t -= 1.0f;
    if (t < 0.16666667f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 0.6666667f) return p + (q - p) * 6.0f * (0.6666667f - t);
    return p;
  };
  return {To255(channel(h + 0.33333334f)), To255(channel(h)), To255(channel(h - 0.33333334f))};
}

glm::vec3 RGB2Lab(glm::vec3 rgb) {
  auto linear = [](float c) {
    c *= kInv255;
    return 100.0f * (c > 0.04045f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f);
  };
  const float r = linear(rgb.r), g = linear(rgb.g), b = linear(rgb.b);
  // The trailing factors divide by the reference white, so white gives x, y and z near 1, and thus
  // L near 100 with a and b near 0.
  const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) * 0.010521111f;
  const float y = (0.2126f * r + 0.7152f * g + 0.0722f * b) * 0.01f;
  const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) * 0.00918417f;
  // The straight line replaces the cube root near zero, where the root's slope grows without
  // bound. Black gives 0.13793103, and 116 times that less 16 is about 0, so L starts at 0.
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 0.13793103f; };
  return {116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z))};
}

glm::vec3 ApplyGamma(glm::vec3 colour, float exponent) {
  return {std::pow(colour.r, exponent), std::pow(colour.g, exponent), std::pow(colour.b, exponent)};
}

glm::vec3 GetSkinColorOfIndex(int index, const ColorMap& palettes) {
  const std::vector<Color>* list = Palette(palettes, "skin_color");
  if (!list) return glm::vec3(1.0f);
  const Color& c = Clamped(*list, index);
  return glm::vec3(c.r, c.g, c.b) * kInv255;
}

glm::vec3 GetLipColorByIndex(int index, const ColorMap& palettes) {
  const std::vector<Color>* list = Palette(palettes, "lip_color");
  if (!list) return glm::vec3(255.0f);
  const Color& c = Clamped(*list, index);
  return {c.r, c.g, c.b};
}

int GetSkinColorIndexFromColor(glm::vec3 rgb, const ColorMap& palettes) {
  const std::vector<Color>* list = Palette(palettes, "skin_color");
  // Entry 0 is judged against entry 1, so a single entry is the answer by itself.
  if (!list || list->size() < 2) return 0;
  // The minima start above and the maxima at the bottom of the 0..100 scale, so palette entries
  // replace them.
  float min_v = 1000000.0f, max_v = 0.0f, min_s = 1000000.0f, max_s = 0.0f;
  for (const Color& c : *list) {
    const glm::vec2 vs = ValueSaturation({c.r, c.g, c.b});
    min_v = std::min(min_v, vs.x), max_v = std::max(max_v, vs.x);
    min_s = std::min(min_s, vs.y), max_s = std::max(max_s, vs.y);
  }
  const float range_v = max_v - min_v, range_s = max_s - min_s;
  // A palette all at one value or one saturation has no usable distance.
  if (!(range_v > 0.0f) || !(range_s > 0.0f)) return 0;
  // Equals one over the larger range. Being added before the weight is applied, it makes even an
  // exact match cost something, so weights still separate entries that match equally well.
  const float bias = std::min(1.0f / range_v, 1.0f / range_s);
  const glm::vec2 in = ValueSaturation(rgb);
  float best = 1000000.0f, d0 = 0.0f, d1 = 0.0f;
  int chosen = -1;
  for (size_t k = 0; k < list->size(); ++k) {
    const Color& c = (*list)[k];
    const glm::vec2 vs = ValueSaturation({c.r, c.g, c.b});
    const float dv = in.x - vs.x, ds = in.y - vs.y;
    // Differences are taken relative to the palette's spread, and saturation counts double. With
    // ranges 50 and 25, dv = 10, ds = 5 and weight 1, this is 0.04 + 0.08 + 0.02 = 0.14.
    const float d =
        c.weight * (dv * dv / (range_v * range_v) + 2.0f * ds * ds / (range_s * range_s) + bias);
    // Both are kept for the final test: d0 = 0.06 and d1 = 0.1 give a ratio of 0.6, so entry 1 is
    // returned although entry 0 is nearer.
    if (k == 0) d0 = d;
    if (k == 1) d1 = d;
    if (d < best) best = d, chosen = int(k);
  }
  if (chosen > 0) return chosen;
  // Entry 0 wins only when its distance is at most half of entry 1's.
  return d1 != 0.0f && d0 / d1 > 0.5f ? 1 : 0;
}

int GetLipColorIndexFromColor(glm::vec3 rgb, const ColorMap& palettes) {
  const std::vector<Color>* list = Palette(palettes, "lip_color");
  if (!list) return 0;
  float best = std::numeric_limits<float>::infinity();
  int chosen = 0;
  for (size_t k = 0; k < list->size(); ++k) {
    const Color& c = (*list)[k];
    const glm::vec3 d = rgb - glm::vec3(c.r, c.g, c.b);
    // The squared distance orders entries just as the true distance would, so no root is needed.
    const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
    if (distance < best) best = distance, chosen = int(k);
  }
  return chosen;
}

}  // namespace Controller
