/*
 * Computes the shadow cameras of the current lights and packs lights and scene settings into the
 * bytes the shaders read. UpdateUniformBuffer measures the scene, gives each of the first three
 * lights a camera fitted to its type, fills a LightsUniforms image and uploads it. It also stores
 * the view, its inverse and the projection in the lights, where UpdateLightFrameUniformBuffer
 * picks them up for one shadow pass, so it has to run first. Clearing m_dirty at its end completes
 * the cycle that LightSystem's other methods start.
 */
#include "modules/avt_components/bundles/light_uniform_buffers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/avatar_math.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Beyond this |cos| the camera's forward and up are taken as parallel.
constexpr float kParallel = 0.999f;
// Keeps the orthographic box from collapsing to zero width for a flat or empty scene, which would
// divide by zero in the projection.
constexpr float kMinHalfExtent = 0.001f;
// The cotangent in the spot projection divides by zero at an angle of 0 and drops to 0 at 180, so
// both ends are kept out.
constexpr float kMinSpotAngle = 0.1f, kMaxSpotAngle = 179.0f;
// The projection divides by the far plane minus 1, so the far plane must stay above 1.
constexpr float kMinFar = 1.001f;  // the spot camera's near plane is 1
constexpr size_t kShaderLights = 3;
// Objects of this body part are bounded with the head bone.
constexpr std::string_view kHeadBodyPart = "head";

// Eight vectors (128 bytes), a matrix (64) and two more vectors (32) make 224 bytes. Each member
// is a whole number of 16-byte slots, so std140 adds no gaps between them or between array
// elements.
struct LightBlock {
  glm::vec4 color;
  glm::vec4 right;
  glm::vec4 up;
  glm::vec4 direction;
  glm::vec4 position;
  glm::vec4 attenuation;
  glm::vec4 size;
  glm::vec4 spot;
  glm::mat4 view_projection;
  glm::vec4 mask_channel;
  glm::vec4 light_flags;
};

// The std140 image of "LightsUniforms".
struct LightsUniforms {
  float env_intensity;
  float env_rotation;
  float env_scale;
  // Fills the first 16-byte slot so that the coefficients start at offset 16.
  float padding;
  glm::vec4 sh[SceneLights::kShCoefficients];
  glm::vec4 shadow;  // uniform bias, normal bias, reserved, sample offset scale
  float shadow_map_size;
  float shadow_map_texel;
  // Completes the slot so that the lights start at offset 192.
  float zero[2];
  LightBlock lights[kShaderLights];
};

// The image is cleared with memset and uploaded as raw bytes, which needs a plain layout. Its size
// is 16 + 9 * 16 + 16 + 16 + 3 * 224 = 864 bytes; a member added here must be matched in the
// shader block.
static_assert(std::is_trivially_copyable_v<LightsUniforms> && std::is_standard_layout_v<LightsUniforms>);
static_assert(sizeof(LightBlock) == 224);
static_assert(sizeof(LightsUniforms) == kLightsUniformsSize);
static_assert(offsetof(LightsUniforms, sh) == 16 && offsetof(LightsUniforms, shadow) == 160);
static_assert(offsetof(LightsUniforms, shadow_map_size) == 176 && offsetof(LightsUniforms, lights) == 192);
static_assert(offsetof(LightBlock, view_projection) == 128 && offsetof(LightBlock, mask_channel) == 192);

// The camera's forward: towards the look-at target eye + direction, or along the direction itself
// when that target cannot be told from the eye.
glm::vec3 Forward(glm::vec3 eye, glm::vec3 direction) {
  // Not the same as direction in floats: with an eye coordinate of 100000000 adding 1 is lost to
  // rounding and the difference is 0. The direction itself is used then, and -Z when that has no
  // usable length either.
  const glm::vec3 toward = (eye + direction) - eye;
  const float length = glm::length(toward);
  if (length > 0.0f && std::isfinite(length)) return toward / length;
  const float own = glm::length(direction);
  return own > 0.0f && std::isfinite(own) ? direction / own : glm::vec3(0.0f, 0.0f, -1.0f);
}

// `preferred`, unless forward runs along it; then +Y, or +Z when forward runs along +Y.
glm::vec3 CameraUp(glm::vec3 forward, glm::vec3 preferred) {
  // With forward and up parallel the cross product in LookAt is close to zero and has no usable
  // direction; 0.999 turns away from that within about 2.6 degrees.
  if (std::fabs(glm::dot(forward, glm::normalize(preferred))) <= kParallel) return preferred;
  return std::fabs(forward.y) <= kParallel ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
}

// Expects a unit f that is not parallel to up. The rows are side, up and minus forward, so the
// camera looks along its own -Z; the last column moves the eye to the origin.
glm::mat4 LookAt(glm::vec3 eye, glm::vec3 f, glm::vec3 up) {
  const glm::vec3 s = glm::normalize(glm::cross(f, up));
  const glm::vec3 u = glm::cross(s, f);
  glm::mat4 v(1.0f);
  v[0] = glm::vec4(s.x, u.x, -f.x, 0.0f);
  v[1] = glm::vec4(s.y, u.y, -f.y, 0.0f);
  v[2] = glm::vec4(s.z, u.z, -f.z, 0.0f);
  v[3] = glm::vec4(-glm::dot(s, eye), -glm::dot(u, eye), glm::dot(f, eye), 1.0f);
  return v;
}

// Leaves view_projection alone: the caller fills it by light type, and it stays zero for a type
// without a shadow camera.
void FillBlock(LightBlock& block, const Light& light) {
  block.color = glm::vec4(light.color, 1.0f);
  block.right = glm::vec4(light.right, 0.0f);
  block.up = glm::vec4(light.up, 1.0f);
  block.direction = glm::vec4(light.direction, 0.0f);
  block.position = light.position;
  block.attenuation = glm::vec4(light.attenuation, 1.0f);
  block.size = glm::vec4(light.size, 1.0f);
  block.spot = glm::vec4(light.spot, 1.0f);
  block.mask_channel = light.mask_channel;
  block.light_flags = light.light_flags;
}

}  // namespace

// Fits an orthographic camera around the eye, which the caller sets to the centre of the scene
// bounds. The view and projection are written through the references, here straight into the
// light.
glm::mat4 ComputeLightMVP(glm::vec3 eye, glm::vec3 direction, glm::vec3 size, float resolution, glm::mat4& view,
                          glm::mat4& projection) {
  const glm::vec3 f = Forward(eye, direction);
  view = LookAt(eye, f, CameraUp(f, glm::vec3(0.0f, 1.0f, 0.0f)));

  // Half the diagonal of the ground rectangle: a size of 300 by 400 in x and z gives 250.
  const float hx = std::max(0.5f * std::sqrt(size.x * size.x + size.z * size.z), kMinHalfExtent);
  const float near_far = std::min(size.z, size.x), wide = std::max(size.z, size.x);
  const float hy = std::max(0.5f * std::sqrt(near_far * near_far + size.y * size.y), kMinHalfExtent);
  const float hz = std::max(0.5f * std::sqrt(wide * wide + size.y * size.y), kMinHalfExtent);
  // The depth range runs to both sides of the eye because the eye sits in the middle of the scene,
  // not in front of it.
  projection = OrthoRH(-hx, hx, -hy, hy, -hz, hz);

  // Moves the box by less than a texel so that the world origin sits on the texel grid, which
  // keeps shadow edges from crawling as the scene bounds change.
  const glm::vec4 origin = projection * view * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  // Clip space is 2 wide, so half the resolution converts it to texels. At 1024 an x of 0.1 is
  // 51.2 texels, rounds to 51 and shifts the box by -0.2 * 2 / 1024.
  const glm::vec2 o = glm::vec2(origin) * (0.5f * resolution);
  const glm::vec2 r(std::round(o.x), std::round(o.y));
  // An orthographic projection keeps w at 1, so adding to the translation column moves the result
  // by exactly that amount. The product returned below must be taken after this.
  projection[3][0] += (r.x - o.x) * 2.0f / resolution;
  projection[3][1] += (r.y - o.y) * 2.0f / resolution;
  return projection * view;
}

void ComputeSpotLightCamera(Light& light) {
  const glm::vec3 eye(light.position);
  const glm::vec3 f = Forward(eye, light.direction);
  light.shadow_view = LookAt(eye, f, CameraUp(f, light.up));

  // The negated comparison also sends a NaN angle to the minimum.
  const float angle = !(light.spot_angle >= kMinSpotAngle) ? kMinSpotAngle : std::min(light.spot_angle, kMaxSpotAngle);
  const float half = angle * kDegreesToRadians * 0.5f;
  // The cotangent of the half angle: 90 degrees gives about 1, narrower cones give more and so
  // magnify.
  const float c = std::cos(half) / std::sin(half);
  const float far_plane = light.range >= kMinFar ? light.range : kMinFar;
  glm::mat4 p(0.0f);
  // The two factors multiply to exactly 1, so width and height scale alike.
  p[0][0] = c * 1024.0f * 0.0009765625f;
  p[1][1] = c;
  // Maps near plane 1 to depth -1 and the far plane to 1. For a range of 200 the terms are about
  // -1.01005 and -2.01005: a point at z = -1 gets 1.01005 - 2.01005 = -1 with w 1.
  p[2][2] = -(far_plane + 1.0f) / (far_plane - 1.0f);
  p[2][3] = -1.0f;
  p[3][2] = (far_plane * -2.0f) / (far_plane - 1.0f);
  light.shadow_projection = p;
}

SceneBounds ComputeSceneBounds(SceneParams& scene, const LightSystem::InstanceMap& instances, bool refresh) {
  const FAvatarSystem& avatars = scene.avatar_system;
  const std::vector<float>& seed = scene.bounding_box;
  // An inverted box, so that the first corner within plus or minus 10000 sets both ends.
  SceneBounds bounds{glm::vec3(10000.0f), glm::vec3(-10000.0f)};
  // Six values are read as minimum then maximum; the box can only grow from there.
  if (seed.size() >= 6) bounds = {{seed[0], seed[1], seed[2]}, {seed[3], seed[4], seed[5]}};
  for (const auto& entry : instances) {
    const Instance* instance = entry.second.get();
    if (!instance || !instance->state) continue;
    Instance::State& state = *instance->state;
    if (refresh) state.appearance_dirty = true;
    // A head follows its bone, any other part the skeleton's root; the block's model places both.
    const glm::mat4 model = state.ObjectModelMatrix(), root_bone = state.RootBoneMatrix();
    const auto items = avatars.FGetInstance(instance->entity);
    for (const std::shared_ptr<MeshComponentObject>& object : instance->mesh_objects) {
      // Hidden objects, those with an AR mask mode and those without a full box of six values add
      // nothing to the bounds.
      if (!object || !object->m_visible || object->m_ar_mask_mode != 0 || object->m_bounding_box.size() < 6) continue;
      const bool head = avatars.GetBundleBodyPartType(items, static_cast<uint32_t>(object->GetUUID())) == kHeadBodyPart;
      const glm::mat4 m = model * (head ? state.head_delta_matrix : root_bone);
      const float* box = object->m_bounding_box.data();
      for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner choose minimum or maximum per axis: 5 takes box[3], box[1] and
        // box[5]. All eight are transformed because a rotation can make any of them the outermost.
        const glm::vec3 p(m *
                          glm::vec4(box[corner & 1 ? 3 : 0], box[corner & 2 ? 4 : 1], box[corner & 4 ? 5 : 2], 1.0f));
        bounds.min = glm::min(bounds.min, p);
        bounds.max = glm::max(bounds.max, p);
      }
    }
  }
  return bounds;
}

void LightSystem::UpdateUniformBuffer(const std::shared_ptr<SceneParams>& scene, const InstanceMap& instances) {
  // With shadows on, the work is done on every call, since instances can move and change the
  // bounds while the lights stay the same.
  if (!scene || (!m_dirty && !scene->enable_shadow)) return;
  const SceneBounds bounds = ComputeSceneBounds(*scene, instances, m_dirty);
  const glm::vec3 size = bounds.max - bounds.min;
  const glm::vec3 centre = (bounds.max + bounds.min) * 0.5f;
  // At least 1, as the size is divided by below and in ComputeLightMVP.
  const int map_size = std::max(scene->shadow_map_size, 1);

  LightsUniforms image;
  std::memset(&image, 0, sizeof image);  // padding and missing lights included
  std::vector<Light>& lights = m_current_lights->lights;
  // Lights after the third get neither a block nor a camera.
  for (size_t n = 0; n < std::min(lights.size(), kShaderLights); ++n) {
    Light& light = lights[n];
    LightBlock& block = image.lights[n];
    FillBlock(block, light);
    if (light.type == LightType::Directional) {
      block.view_projection = ComputeLightMVP(centre, light.direction, size, static_cast<float>(map_size),
                                              light.shadow_view, light.shadow_projection);
    } else if (light.type == LightType::Spot) {
      ComputeSpotLightCamera(light);
      block.view_projection = light.shadow_projection * light.shadow_view;
    } else {
      light.shadow_view = glm::mat4(1.0f);  // no shadow camera: keeps the inverse finite
    }
    // Needs the view set by one of the branches above; UpdateLightFrameUniformBuffer uploads this
    // inverse.
    light.shadow_view_inverse = glm::inverse(light.shadow_view);
  }

  image.env_intensity = m_current_lights->env_intensity;
  image.env_rotation = m_current_lights->env_rotation;
  image.env_scale = scene->env_scale;
  const std::vector<glm::vec4>& sh = m_current_lights->sh;
  // Extra coefficients are ignored and missing ones stay zero from the memset.
  std::copy_n(sh.begin(), std::min(sh.size(), SceneLights::kShCoefficients), image.sh);
  image.shadow = glm::vec4(scene->shadow_uniform_bias, scene->shadow_normal_bias, scene->shadow_bias_reserved,
                           scene->shadow_sample_offset_scale);
  image.shadow_map_size = static_cast<float>(map_size);
  image.shadow_map_texel = static_cast<float>(1.0 / map_size);

  if (!kelo::UNUSE_UNIFORM_BUFFER) {
    // The two buffers are made together, so testing one is enough. The frame buffer starts without
    // contents and is filled for one light at a time.
    if (m_light_buffer == 0) {
      m_light_buffer = GLBuffer::createUniformBuffer(&image, kLightsUniformsSize, GL_STREAM_DRAW);
      m_light_frame_buffer = GLBuffer::createUniformBuffer(nullptr, kFrameUniformsSize, GL_STREAM_DRAW);
    }
    GLBuffer::updateUniformBuffer(m_light_buffer, 0, kLightsUniformsSize, &image);
  }
  m_dirty = false;
}

void LightSystem::UpdateLightFrameUniformBuffer(int light_index) {
  const std::vector<Light>& lights = m_current_lights->lights;
  // The frame buffer name is also 0 on a context without uniform buffers, which ends the call
  // here.
  if (light_index < 0 || static_cast<size_t>(light_index) >= lights.size() || m_light_frame_buffer == 0) return;
  const Light& light = lights[static_cast<size_t>(light_index)];
  // The order is the layout of the block: view, inverse view, projection, at 64 bytes each.
  const glm::mat4 camera[3] = {light.shadow_view, light.shadow_view_inverse, light.shadow_projection};
  static_assert(sizeof camera == kFrameUniformsSize);
  GLBuffer::updateUniformBuffer(m_light_frame_buffer, 0, kFrameUniformsSize, camera);
}

}  // namespace Controller
