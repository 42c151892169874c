/*
 * Builds lights from package values, blends two lights or two whole sets by a weight, and turns a
 * set in place. CreateLight settles what the rest relies on: a unit basis, and a position whose w
 * is 0 for directional lights and 1 for the others. MixLight reads that w to choose how positions
 * blend, and RotateSceneLights leaves it alone. MixSceneLights pairs lights by index and hands
 * each pair to MixLight.
 */
#include "modules/avt_components/bundles/scene_lights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/instance/float_tracks.h"
#include "modules/avt_components/instance/json_values.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kColorScale = 0.022f;
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;
// Below this length a blended unit vector has no direction left (opposite vectors at t = 0.5).
constexpr float kMinBlendLength = 1e-6f;

// Spot sharpness from half the cone gap, in degrees: 100 at 0, 10 at 1, 4 at 2, 2 at 3, towards 1.
float SpotSharpness(float half_gap) {
  // The pieces meet at their borders, so the sharpness has no jump: both sides give 10 at 1, 4 at
  // 2 and 2 at 3. A gap of 1.5 gives 0.5 * 6 + 4 = 7.
  const double x = half_gap;
  double s;
  if (x < 1.0) s = (1.0 - x) * 90.0 + 10.0;
  else if (x < 2.0) s = (2.0 - x) * 6.0 + 4.0;
  else if (x < 3.0) s = 2.0 * (3.0 - x) + 2.0;
  else s = 1.0 / (x - 2.0) + 1.0;  // also for a gap that is not a number
  return static_cast<float>(s);
}

// The blend of two unit vectors, made unit again; `to`'s when the blend has no length.
template <class V>
V MixUnit(const V& from, const V& to, float t) {
  // A straight blend shortens the vector: (1, 0, 0) and (0, 1, 0) at 0.5 give (0.5, 0.5, 0), of
  // length 0.707, which the division brings back to 1. The length test keeps that division away
  // from zero.
  const V mixed = (1.0f - t) * from + t * to;
  const float length = glm::length(mixed);
  return length > kMinBlendLength ? mixed / length : to;
}

}  // namespace

// The textures are shared with every set this one was assigned to or from, so those sets lose the
// GL objects too. Empty pointers are skipped.
void SceneLights::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  for (const std::shared_ptr<GLTexture>& texture : {ibl_specular, light_mask, lut})
    if (texture) texture->releaseGL();
}

bool ReadShCoefficients(const nlohmann::json& list, std::vector<glm::vec4>& out) {
  const nlohmann::json::array_t& entries = list.get_ref<const nlohmann::json::array_t&>();
  if (entries.size() != SceneLights::kShCoefficients) return false;
  // Filled apart from `out`, so an entry that raises an error halfway leaves the caller's
  // coefficients as they were.
  std::vector<glm::vec4> read;
  read.reserve(entries.size());
  for (const nlohmann::json& rgb : entries)
    read.emplace_back(JsonFloatOf(rgb.at(0), "sh"), JsonFloatOf(rgb.at(1), "sh"), JsonFloatOf(rgb.at(2), "sh"), 0.0f);
  out = std::move(read);
  return true;
}

Light CreateLight(LightType type, glm::vec3 euler_degrees, glm::vec3 position, glm::vec3 color, float intensity,
                  float inner_cone_degrees, float outer_cone_degrees, bool mask_enabled, int mask_channel,
                  bool diffuse_wrap, bool cast_shadow) {
  // Fields not set below keep the struct's defaults; a directional light thus has range 0 and no
  // attenuation.
  Light light{};
  light.type = type;
  // White at intensity 100 becomes 100 * 0.022 = 2.2 per channel.
  light.color = color * intensity * kColorScale;

  // R = Rz(z) * Ry(y) * Rx(x): turned about X first, then Y, then Z.
  const glm::vec3 r = euler_degrees * kDegreesToRadians;
  const float cx = std::cos(r.x), sx = std::sin(r.x);
  const float cy = std::cos(r.y), sy = std::sin(r.y);
  const float cz = std::cos(r.z), sz = std::sin(r.z);
  // The basis is R's columns, with the first and third negated. Zero angles give right (-1, 0, 0),
  // up (0, 1, 0) and direction (0, 0, -1), the defaults of Light.
  light.right = glm::normalize(glm::vec3(-cz * cy, -sz * cy, sy));
  light.up = glm::normalize(glm::vec3(cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx));
  light.direction = glm::normalize(glm::vec3(-(cz * sy * cx + sz * sx), -(sz * sy * cx - cz * sx), -cy * cx));

  if (type == LightType::Directional) {
    light.position = glm::vec4(-light.direction, 0.0f);
  } else {
    // The range is the distance from the origin, not a reach set by the package: a light at (3, 4,
    // 0) gets 5.
    light.position = glm::vec4(position, 1.0f);
    light.range = glm::length(position);
    light.attenuation = glm::vec3(-1.5f, 0.5f, 0.0f);
  }
  if (type == LightType::Spot) {
    light.spot_angle = outer_cone_degrees;
    // Cones of 30 and 34 degrees have a half gap of 2, hence a sharpness of 4.
    light.spot = glm::vec3(2.0f, 1.0f, SpotSharpness((outer_cone_degrees - inner_cone_degrees) * 0.5f));
  }
  if (mask_enabled) {
    light.mask_enabled = true;
    // One component selects the channel: 0 and below pick the first, 1 to 3 their own. Above 3 all
    // four stay 0 while the mask remains enabled.
    if (mask_channel <= 0) light.mask_channel[0] = 1.0f;
    else if (mask_channel <= 3) light.mask_channel[mask_channel] = 1.0f;
  }
  light.light_flags.x = diffuse_wrap ? 1.0f : 0.0f;
  light.cast_shadow = cast_shadow && type != LightType::Point;
  return light;
}

// Writes only the three basis vectors. The position of a directional light, which mirrors its
// direction, is left to the caller. Yaw 90 with pitch 0 shines along (1, 0, 0); yaw 0 with pitch
// 90 along (0, -1, 0).
void SetYawPitchBasis(Light& light, float yaw_degrees, float pitch_degrees) {
  const float y = yaw_degrees * kDegreesToRadians;
  const float p = pitch_degrees * kDegreesToRadians;
  const float cy = std::cos(y), sy = std::sin(y);
  const float cp = std::cos(p), sp = std::sin(p);
  light.right = glm::normalize(glm::vec3(-cy, 0.0f, -sy));
  light.up = glm::normalize(glm::vec3(sy * sp, cp, -cy * sp));
  light.direction = glm::normalize(glm::vec3(sy * cp, -sp, -cy * cp));
}

void MixLight(Light& out, const Light& from, const Light& to, float t) {
  if (from.type != to.type) {
    KLOGW(LOG_MODULE_AVT, "{}: src_from.type({}) != src_to.type({})", "MixLight", static_cast<int>(from.type),
          static_cast<int>(to.type));
    // This copies the whole struct, shadow matrices included, whereas the blend below leaves those
    // of `out` untouched.
    out = t < 0.5f ? from : to;
    return;
  }
  out.type = from.type;
  out.color = MixVec3(from.color, to.color, t);
  out.attenuation = MixVec3(from.attenuation, to.attenuation, t);
  out.size = MixVec3(from.size, to.size, t);
  out.spot = MixVec3(from.spot, to.spot, t);
  out.right = MixUnit(from.right, to.right, t);
  out.up = MixUnit(from.up, to.up, t);
  out.direction = MixUnit(from.direction, to.direction, t);
  // A directional light keeps the unit vector towards the light; a positional one moves straight.
  const bool directional = from.position.w == 0.0f && to.position.w == 0.0f;
  out.position = directional ? MixUnit(from.position, to.position, t) : MixVec4(from.position, to.position, t);
  out.range = MixFloat(from.range, to.range, t);
  out.spot_angle = MixFloat(from.spot_angle, to.spot_angle, t);
  // Settings that have no halfway value come from `to` from the very start of the fade, even at t
  // = 0.
  out.mask_enabled = to.mask_enabled;
  out.mask_channel = to.mask_channel;
  out.light_flags = to.light_flags;
  out.cast_shadow = to.cast_shadow;
}

// `out` must be a different object from both sources: the resize would cut off the surplus lights
// that are appended afterwards.
void MixSceneLights(SceneLights& out, const SceneLights& from, const SceneLights& to, float t) {
  const size_t n = std::min(from.lights.size(), to.lights.size());
  out.lights.resize(n);
  for (size_t i = 0; i < n; ++i) MixLight(out.lights[i], from.lights[i], to.lights[i], t);
  // At most one of these two inserts adds anything. With three lights against two, n is 2 and the
  // third light of `from` follows the two blended ones.
  out.lights.insert(out.lights.end(), from.lights.begin() + static_cast<std::ptrdiff_t>(n), from.lights.end());
  out.lights.insert(out.lights.end(), to.lights.begin() + static_cast<std::ptrdiff_t>(n), to.lights.end());

  out.env_rotation = MixFloat(from.env_rotation, to.env_rotation, t);
  out.env_intensity = MixFloat(from.env_intensity, to.env_intensity, t);
  const size_t coefficients = std::min(from.sh.size(), to.sh.size());
  out.sh.resize(coefficients);
  for (size_t i = 0; i < coefficients; ++i) out.sh[i] = MixVec4(from.sh[i], to.sh[i], t);
  // The specular environment switches at the midpoint, while the mask, the lut and the post
  // settings are those of `to` throughout.
  out.ibl_specular = t < 0.5f ? from.ibl_specular : to.ibl_specular;
  out.light_mask = to.light_mask;
  out.enable_postprocess = to.enable_postprocess;
  out.lut = to.lut;
  out.post = to.post;
}

void RotateSceneLights(SceneLights& lights, int mode) {
  if (mode < 1 || mode > 3) return;
  // Both coordinates are saved before either is written, as each may depend on the other. (1, 0)
  // becomes (0, -1) in mode 1, (-1, 0) in mode 2 and (0, 1) in mode 3; z is not touched.
  auto turn = [mode](auto& v) {
    const float x = v.x, y = v.y;
    if (mode == 1) {
      v.x = -y;
      v.y = -x;
    } else if (mode == 2) {
      v.x = -x;
      v.y = -y;
    } else {
      v.x = y;
      v.y = x;
    }
  };
  for (Light& light : lights.lights) {
    turn(light.position);  // w stays: positional lights keep 1
    turn(light.direction);
    // Copies are needed because modes 1 and 3 exchange the two vectors, and `right` is overwritten
    // before `up` is computed from it.
    const glm::vec3 right = light.right, up = light.up;
    if (mode == 2) {
      light.right = glm::vec3(-right.x, -right.y, right.z);
      light.up = glm::vec3(-up.x, -up.y, up.z);
    } else {
      const float sign = mode == 1 ? -1.0f : 1.0f;
      light.right = glm::vec3(sign * up.x, sign * up.y, up.z);
      light.up = glm::vec3(sign * right.x, sign * right.y, right.z);
    }
  }
  // Added to the present angle without wrapping, so repeated calls accumulate; mode 3 adds about
  // 4.71 radians.
  lights.env_rotation += static_cast<float>(mode) * kQuarterTurn;
}

}  // namespace Controller
