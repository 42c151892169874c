// The preparation queue of avatar programs: the current scene's define sets become program
// families, built a few per frame within the scene's time budget, after each instance's
// composition targets.
#include "modules/avt_components/controller/gl_preparation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include <fmt/format.h>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr const char kBegin[] = "========================== CheckPrepareGLResource BEGIN ==========================";
constexpr const char kEnd[] = "========================== CheckPrepareGLResource END ==========================";

// Defines that go first, with the skeleton line: they decide the shadow variants.
constexpr std::array<std::string_view, 3> kShadowDefines = {"USE_SHADOW", "SHADOW_PCF_LEVEL_MEDIUM",
                                                            "SHADOW_PCF_LEVEL_HEIGHT"};

// Float parameters each mesh sets per draw: a default here would only be overwritten.
constexpr std::array<std::string_view, 31> kPerDrawFloats = {
    "enable_change_color",   "from_skin_color",        "from_lens_color",     "from_spectacle_frame_color",
    "from_hat_color",        "from_hair_color",        "from_beard_color",    "from_eyebrow_color",
    "from_caidan_color",     "use_facebeauty",         "is_eyebrow",          "is_pupil",
    "is_eyelash",            "uv_anim_column",         "uv_anim_row",         "uv_anim_frame_num",
    "use_trigger_uv_anim",   "uv_anim_is_loop",        "uv_anim_fps_rate",    "normal_flip_x",
    "normal_flip_y",         "enable_second_specular", "use_alpha_as_mask",   "use_alpha_as_cast_shadow",
    "skin_color_blend_alpha", "mask_smooth_power",     "mask_smooth_scale",   "mask_smooth_dark",
    "mask_smooth_white",     "ibl_specular_intensity", "light_specular_intensity"};

const struct {
  const char* name;
  glm::vec4 value;
} kFixedVectors[] = {
    {"inv_quantize", {1, 1, 1, 0}},      {"depth_hack", {0, 0, 0, 0}},   {"change_color_hsvi", {1, 1, 1, 1}},
    {"skin_color_blend", {1, 1, 1, 0}},  {"hsv_max", {1, 1, 1, 0}},      {"hsv_shift", {0, 0, 0, 0}},
    {"uv_scale_offset", {1, 1, 1, 1}},   {"mask_smoothstep", {1, 1, 0, 1}}, {"specular_intensity", {1, 1, 0, 0}},
};

constexpr glm::vec4 kOn(1.0f, 0.0f, 0.0f, 0.0f);
// Bit b of a record's queues stands for the RENDERQUEUE value 1 << b, so the four bits cover the
// values 1, 2, 4 and 8.
constexpr size_t kQueueBits = 4;

template <size_t N>
bool Contains(const std::array<std::string_view, N>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Builds a material with neutral inputs for creating programs before any mesh is drawn. The order
// matters: table defaults come first, then the fixed vectors, then the scene's values, and a later
// step replaces an entry of the same name.
std::shared_ptr<Material> PreparedMaterial(const ControllerGlobalParams& globals, const std::shared_ptr<SceneParams>& scene,
                                           uint32_t white) {
  auto material = std::make_shared<Material>();
  for (const auto& [name, param] : globals.material_params) {
    if (param.type == MaterialParamItem::kTexture) {
      material->m_textures[name] = white;
    } else if (param.type == MaterialParamItem::kSlider) {
      // A slider is a single number, so only x of its default is used and the rest of the vector
      // is zero.
      if (!Contains(kPerDrawFloats, name)) material->m_vec4_params[name] = glm::vec4(param.default_value.x, 0, 0, 0);
    } else if (param.type == MaterialParamItem::kColor) {
      material->m_vec4_params[name] = glm::vec4(param.default_value, 0.0f);
    }
  }
  material->m_dirty = true;
  for (const auto& fixed : kFixedVectors) material->m_vec4_params[fixed.name] = fixed.value;
  UpdateShaderUniformFromScene(material, scene);
  material->setParameter("arrvec4_deform", glm::mat4(1.0f));
  // One cluster goes with the single identity matrix set as the deformation above.
  material->m_vec4_params["cluster_num"] = glm::vec4(1, 0, 0, 0);
  material->m_defines["SF_USE_SKELETON"] = kOn;
  return material;
}

}  // namespace

uint32_t SceneWhiteTexture(SceneParams& scene) {
  // The reference points at the map's own entry, which the lookup creates empty on first use.
  // Assigning to it stores the texture in the scene, so later calls share it.
  std::shared_ptr<GLTexture>& white = scene.share_textures["white"];
  if (!white) {
    // The array deleter is required: a plain shared_ptr<uint8_t> would release the new[] block
    // with delete, which is undefined behaviour.
    std::shared_ptr<uint8_t> texel(new uint8_t[4]{255, 255, 255, 255}, std::default_delete<uint8_t[]>());
    white = std::make_shared<GLTexture>("white", texel, 1, 1, 0, 0, 0, 4);
    white->setLazy();
  }
  return white->GetTexture(0, false);
}

void UpdateShaderUniformFromScene(std::shared_ptr<Material> material, std::shared_ptr<SceneParams> scene) {
  // Without a current instance the material is left untouched, so matrices, shadow map and lights
  // are not set at all.
  if (!material || !scene || !scene->instance_current) return;
  for (const char* name : {"mat_model", "mat_view", "mat_proj"}) material->setParameter(name, glm::mat4(1.0f));
  material->m_textures["tex_shadowmap"] = SceneWhiteTexture(*scene);
  material->m_uniform_buffers["LightsUniforms"] = scene->light_system.m_light_buffer;
  const auto& lights = scene->light_system.m_current_lights;
  // Texture name 0 means no texture in GL; it is used when the scene has no current lights or they
  // carry no specular cube.
  material->m_textures["tex_cube_ibl_specular"] =
      lights && lights->ibl_specular ? lights->ibl_specular->GetTexture(0, false) : 0;
}

void ControllerManager::PrepareGLResource() {
  // This step only fills the queue; the programs are built by CheckPrepareGLResource. The flag
  // keeps the same define sets from being queued again while the earlier records are still being
  // worked off.
  if (m_controller_handle == 0 || !m_need_prepare_gl_resource || !m_current_scene || !m_global_params) return;
  const std::shared_ptr<SceneParams>& scene = m_current_scene;
  const uint32_t white = SceneWhiteTexture(*scene);
  for (const std::vector<std::string>& set : scene->prepare_shader_defines) {
    NeedPrepareGrogram record;
    record.vertex_source = m_global_params->vert_default;
    record.fragment_source = m_global_params->frag_default;
    record.skeleton_capacity = scene->skeleton_capacity_size;
    record.material = PreparedMaterial(*m_global_params, scene, white);
    // The mesh draw's define text starts the same way, so equal variants share one program.
    std::string first = fmt::format("#define USE_GL_COMPATIBLE\n#define USE_SKELETON {}\n", record.skeleton_capacity);
    std::string rest;
    bool shadow = false;
    for (const std::string& name : set) {
      // Shadow defines move ahead of the others, and within each group the order of the set is
      // kept. A set of "A" and "USE_SHADOW" gives the skeleton line, then USE_SHADOW, then A.
      const bool is_shadow = Contains(kShadowDefines, name);
      shadow = shadow || is_shadow;
      (is_shadow ? first : rest).append("#define ").append(name).append("\n");
      record.material->m_defines[name] = kOn;
    }
    record.defines = first + rest;
    // Bits 2 and 3 are built for every set and bit 0 only when the set names a shadow define, so a
    // record stands for two or three programs. Bit 1 stays off.
    record.queues.assign(kQueueBits, false);
    record.queues[0] = shadow;
    record.queues[2] = record.queues[3] = true;
    m_need_prepare_programs.push_back(std::move(record));
  }
  m_need_prepare_gl_resource = false;
}

// Does one frame's share of the preparation. The result is 1 when nothing is left or there is no
// controller, 0 when work remains, and -1 when a program failed in this call, even if others are
// still queued.
int ControllerManager::CheckPrepareGLResource() {
  if (m_controller_handle == 0) return 1;
  if (m_need_prepare_programs.empty()) {
    // An empty queue raises the flag again, which allows the next PrepareGLResource to queue the
    // current scene's sets.
    m_need_prepare_gl_resource = true;
    return 1;
  }
  // The callers make sure of a scene; without one nothing can be measured or built.
  if (!m_current_scene || !m_global_params) return 0;
  KLOGI(LOG_MODULE_AVT, "{}", kBegin);
  const double t0 = GetTime();
  const double budget = m_current_scene->prepare_gl_time_per_frame;
  auto elapsed = [&] { return GetTime() - t0; };

  bool made_target = false;
  for (const auto& [handle, instance] : m_current_scene->instances) {
    if (!instance || !instance->state) continue;
    auto& targets = instance->state->composition_targets;
    // The size is stored unsigned; capping it at INT_MAX keeps the conversion to int from turning
    // negative.
    const int size = static_cast<int>(std::min<uint32_t>(instance->state->composition_size, INT_MAX));
    // Counting starts at the number of targets already there, so a call cut short by the budget is
    // continued by the next one. The time is checked after a target is made, which means each such
    // call adds at least one.
    for (size_t k = targets.size(); k < Instance::kCompositionTargetCount; ++k) {
      targets.push_back(std::make_shared<PingPongInfo>(fmt::format("{}_{}", handle, k), size, size));
      made_target = true;
      if (elapsed() > budget) {
        KLOGI(LOG_MODULE_AVT, "{}", kEnd);
        return 0;
      }
    }
  }

  bool failed = false;
  // A call that made no target builds at least one program, so the queue drains whatever the
  // budget, also one shorter than the call's own overhead on a slow or busy machine.
  const bool budget_spent = elapsed() >= budget && budget > 0.0;
  if (!(made_target && budget_spent)) {
    const bool use_binary = m_global_params->use_program_binary;
    const std::string& directory = m_global_params->program_binary_directory;
    bool stopped = false;
    // Records are taken from the back, so finished ones can be cut off the end without moving the
    // others. The decrement inside the condition lets the unsigned index reach 0 without wrapping.
    for (size_t r = m_need_prepare_programs.size(); r-- > 0 && !stopped;) {
      NeedPrepareGrogram& record = m_need_prepare_programs[r];
      for (size_t bit = 0; bit < record.queues.size() && !stopped; ++bit) {
        if (!record.queues[bit]) continue;
        const auto queue = static_cast<Constants::RENDERQUEUE>(1 << bit);
        if (!m_global_params->CreateGLTechnique(record.vertex_source, record.fragment_source, record.defines,
                                                record.skeleton_capacity, record.material, queue, use_binary,
                                                directory))
          failed = true;
        // The bit is cleared whether or not the build succeeded, so a failing program is reported
        // once and does not hold up the queue.
        record.queues[bit] = false;
        stopped = elapsed() > budget;
      }
      // Records after r are done; r stays while it has bits left.
      const bool left = std::find(record.queues.begin(), record.queues.end(), true) != record.queues.end();
      // If time runs out on the third record after bit 2, bit 3 is still set, the size stays 3 and
      // the next call resumes at bit 3. If nothing is left of it, the size drops to 2. The
      // reference record is no longer valid once its element is cut off.
      m_need_prepare_programs.resize(left ? r + 1 : r);
    }
  }

  KLOGI(LOG_MODULE_AVT, "{}", kEnd);
  if (m_need_prepare_programs.empty()) m_need_prepare_gl_resource = true;
  if (failed) return -1;
  return m_need_prepare_programs.empty() ? 1 : 0;
}

}  // namespace Controller
