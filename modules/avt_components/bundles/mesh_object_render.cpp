// One render queue of a mesh object: which draw calls take part, their uniforms and variant, the
// queue's GL state (pushed only where the cache differs) and the draw.
#include <algorithm>
#include <bit>
#include <exception>

#include <nlohmann/json.hpp>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_texture.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/light_system.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/bundles/shader_variant_defines.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {

namespace {

using Q = Constants::RENDERQUEUE;

// The render mode that opens the custom depth-to-alpha queues, makes some materials transparent
// and cuts index counts at the split.
constexpr int32_t kArMode = 1;
constexpr int32_t kHeadKindFace = 0;
constexpr int32_t kHeadKindNeck = 5;
constexpr int32_t kHeadKindOther = 7;
// Bits of the object's AR mask and free to combine: a mask of 9 holds kMaskDepthOnly and kMaskAr.
constexpr uint32_t kMaskDepthOnly = 8, kMaskCustom0 = 2, kMaskTransparent = 4, kMaskAr = 1;
// Must differ from the reflection value: the last custom queue draws where the stencil equals 16,
// so pixels marked 8 by a reflection fail its test.
constexpr uint8_t kStencilRef = 16;
constexpr uint8_t kReflectionStencilRef = 8;
constexpr glm::vec4 kFlagOn(1.0f, 0.0f, 0.0f, 0.0f);

// QueueFlag picks from this list by position, so reordering it changes which shader flag a queue
// switches on.
constexpr const char* kQueueFlags[] = {
    "SF_renderqueue_transparent", "SF_renderqueue_opaque",     "SF_renderqueue_shadow",
    "SF_renderqueue_depthonly",   "SF_renderqueue_backfacing", "SF_renderqueue_custom_depth_to_alpha_zero",
};

bool IsReflection(int32_t q) {
  return q == Q::RENDERQUEUE_REFLECTION_DEPTHONLY || q == Q::RENDERQUEUE_REFLECTION_OPAQUE ||
         q == Q::RENDERQUEUE_REFLECTION_TRANSPARENT;
}

// Reflection queues share the flag of their plain counterpart. The default covers the depth-only
// queues, including the literal 2 set by QueueGate, and the first custom queue.
const char* QueueFlag(int32_t q) {
  switch (q) {
    case Q::RENDERQUEUE_TRANSPARENT:
    case Q::RENDERQUEUE_REFLECTION_TRANSPARENT: return kQueueFlags[0];
    case Q::RENDERQUEUE_OPAQUE:
    case Q::RENDERQUEUE_REFLECTION_OPAQUE: return kQueueFlags[1];
    case Q::RENDERQUEUE_SHADOW: return kQueueFlags[2];
    case Q::RENDERQUEUE_BACKFACING: return kQueueFlags[4];
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_1:
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_2: return kQueueFlags[5];
    default: return kQueueFlags[3];
  }
}

// Whether the object joins queue q at all, and the queue it is drawn as.
bool QueueGate(int32_t& q, int32_t mode, uint32_t mask, int32_t role) {
  // q is changed for the caller as well: the depth-only queue becomes 2, and from there on the
  // material test and the GL state match it by that number. A mask of 8 joins this queue in any
  // mode, a mask of 1 only in AR mode.
  switch (q) {
    case Q::RENDERQUEUE_DEPTHONLY:
      q = 2;
      return (mask & kMaskDepthOnly) || (mode == kArMode && (mask & kMaskAr));
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_0: return mode == kArMode && (mask & kMaskCustom0);
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_1: return mode == kArMode;
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_2: return mode == kArMode && role == MeshComponentObject::kRoleHead;
    // An object with any mask bit set stays out of the ordinary queues, yet reflections take it
    // whatever its mask.
    default: return IsReflection(q) || mask == 0;
  }
}

bool ArTransparent(const Material& m, int32_t mode) {
  return mode == kArMode && (m.m_depth_to_alpha_mask_in_ar_mode || m.m_transparency_in_ar_mode);
}

// The solid and transparent answers are not opposites. Blend mode 3 is not counted as blended, so
// outside AR transparency such a material joins both, as does an unblended face of an Avatar
// bundle: drawn first as solid, it is drawn again by the transparent queue.
bool MaterialInQueue(const Material& m, int32_t q, int32_t mode, uint32_t mask, bool faceOfHeadBundle) {
  const bool blended = m.m_blend_mode == 1 || m.m_blend_mode == 2;
  switch (q) {
    case Q::RENDERQUEUE_SHADOW: return m.m_cast_shadow;
    case 2:
    case Q::RENDERQUEUE_OPAQUE:
    case Q::RENDERQUEUE_REFLECTION_DEPTHONLY:
    case Q::RENDERQUEUE_REFLECTION_OPAQUE: return !blended && !ArTransparent(m, mode);
    case Q::RENDERQUEUE_TRANSPARENT:
    case Q::RENDERQUEUE_REFLECTION_TRANSPARENT:
      // The mask bit matters for the reflection queue here, as QueueGate has already turned a
      // masked object away from the plain transparent one.
      return blended || m.m_blend_mode == 3 || ArTransparent(m, mode) || (mask & kMaskTransparent) || faceOfHeadBundle;
    case Q::RENDERQUEUE_BACKFACING: return m.m_outline;
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_1: return m.m_depth_to_alpha_mask_in_ar_mode;
    // The remaining custom queues were decided for the whole object by QueueGate, so each of its
    // materials takes part.
    default: return true;
  }
}

// Sets func and the pass operation on both faces, so a passing pixel receives ref whichever way
// its triangle faces. Fields not named here keep what the caller set or the defaults.
void StencilOn(DepthStencilState& ds, CompareFunc func, uint8_t ref) {
  ds.stencilTestEnable = 1;
  ds.front.func = ds.back.func = func;
  ds.front.passOp = ds.back.passOp = Kelo::kReplace;
  ds.stencilRef = ref;
}

void ColourWrites(RenderTargetBlend& t, bool r, bool g, bool b, bool a) {
  t.writeRed = r;
  t.writeGreen = g;
  t.writeBlue = b;
  t.writeAlpha = a;
}

// The raster, depth-stencil and blend groups queue q asks for, from the material's state.
void QueueState(const Material& m, int32_t q, int32_t mode, RasterState& raster, DepthStencilState& ds,
                BlendState& blend) {
  // Each group starts from its defaults, so nothing from the previous draw carries over and the
  // comparison with the cached state sees complete values.
  raster = RasterState{};
  raster.fillMode = 1;
  raster.cullMode = m.m_cull_mode == 0 ? 0 : m.m_cull_mode == 1 ? 1 : 2;
  // Reflection queues ignore the material's cull mode and always use 1.
  if (IsReflection(q)) raster.cullMode = 1;
  ds = DepthStencilState{};
  blend = BlendState{};
  // bit_cast compiles only while both blend types have the same size, but it does not check field
  // order; a change to one layout needs the same change in the other.
  for (size_t i = 0; i < m.m_blend_states.size(); ++i)
    blend.targets[i] = std::bit_cast<RenderTargetBlend>(m.m_blend_states[i]);
  // The queue rules below change target 0 alone; further targets keep the material's blend states.
  RenderTargetBlend& t = blend.targets[0];
  switch (q) {
    case Q::RENDERQUEUE_SHADOW:
    case 2:
    case Q::RENDERQUEUE_REFLECTION_DEPTHONLY:
      // Depth passes leave the colour buffer untouched.
      t.blendEnable = 0;
      ColourWrites(t, false, false, false, false);
      break;
    case Q::RENDERQUEUE_OPAQUE:
      // Marks each pixel that passes with 16, the value the last custom queue tests for.
      StencilOn(ds, kAlways, kStencilRef);
      t.blendEnable = 0;
      ColourWrites(t, true, true, true, true);
      break;
    case Q::RENDERQUEUE_TRANSPARENT:
    case Q::RENDERQUEUE_REFLECTION_OPAQUE:
    case Q::RENDERQUEUE_REFLECTION_TRANSPARENT:
      // A material that is transparent through AR mode writes depth even if its own setting turns
      // that off.
      ds.depthWriteEnable = m.m_enable_depth_write || ArTransparent(m, mode);
      StencilOn(ds, kAlways, q == Q::RENDERQUEUE_TRANSPARENT ? kStencilRef : kReflectionStencilRef);
      // Solid materials in the reflection queue come through here too, so they are blended with
      // the factors of their own blend state.
      t.blendEnable = 1;
      ColourWrites(t, true, true, true, true);
      break;
    case Q::RENDERQUEUE_BACKFACING:
      t.blendEnable = 0;
      ColourWrites(t, true, true, true, true);
      raster.cullMode = 1;
      break;
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_0:
      // Writes the stencil mark without any colour.
      StencilOn(ds, kAlways, kStencilRef);
      t.blendEnable = 0;
      ColourWrites(t, false, false, false, false);
      break;
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_1:
      ds.depthWriteEnable = 0;
      t.blendEnable = 0;
      // This queue writes red and the next one green, so neither overwrites the other's channel.
      ColourWrites(t, true, false, false, false);
      break;
    case Q::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_2:
      ds.depthTestEnable = 0;
      ds.depthWriteEnable = 0;
      StencilOn(ds, kEqual, kStencilRef);
      // StencilOn asks for a replace on pass; the zero write mask keeps this queue from altering
      // the marks it reads.
      ds.stencilWriteMask = 0;
      t.blendEnable = 0;
      ColourWrites(t, false, true, false, false);
      break;
    default: break;
  }
}

void ApplyQueueState(const Material& m, int32_t q, int32_t mode) {
  RasterState raster;
  DepthStencilState ds;
  BlendState blend;
  QueueState(m, q, mode, raster, ds, blend);
  GLBackend& backend = GLBackend::getInstance();
  PushIfChanged(backend.rasterState, raster, &GLBackend::SetRasterStateSlow);
  PushIfChanged(backend.depthStencilState, ds, &GLBackend::SetDepthStencilStateSlow);
  PushIfChanged(backend.blendState, blend, &GLBackend::SetBlendStateSlow);
  // Only blend mode 2 sends its constant colour; for other modes the backend keeps the last one
  // set.
  if (m.m_blend_mode == 2)
    backend.SetBlendColor(m.m_blend_color.r, m.m_blend_color.g, m.m_blend_color.b, m.m_blend_color.a);
}

int32_t HeadKind(const std::string& name) {
  const auto& map = g_controller_constants.head_drawcall_map;
  const auto it = map.find(name);
  return it == map.end() ? kHeadKindOther : static_cast<int32_t>(it->second);
}

}  // namespace

// Draws the object for one queue. QueueGate decides for the whole object, then each primitive
// passes visibility, culling and material tests before its uniforms, variant and GL state are
// prepared and RenderBlendshape draws it. The caller runs it once per queue, so materials and
// uniform buffers are shared between queues and must be pointed at the right frame data each time.
void MeshComponentObject::Render(Instance* instance, int32_t queue, int32_t renderMode,
                                 std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams> globals) {
  if (!instance || !instance->state || !scene || !globals || !m_draw_mesh) return;
  if (kelo::UNUSE_UNIFORM_BUFFER) {
    // Avatar drawing needs uniform blocks; a context without them draws no avatar at all.
    static bool logged = false;
    // The flag is static, so the message appears once for all objects rather than once per object
    // and frame.
    if (!logged) KLOGE(LOG_MODULE_AVT, "{}: no uniform buffers on this context, avatars are not drawn", "Render");
    logged = true;
    return;
  }
  const int32_t uuid = GetUUID();
  const auto entry = scene->avatar_system.FGetInstance(instance->entity);
  if (!scene->avatar_system.IsItemEnabled(entry, uuid)) return;
  int32_t q = queue;
  if (!QueueGate(q, renderMode, m_ar_mask_mode, m_mesh_role)) return;
  const bool reflection = IsReflection(q);
  Instance::State& state = *instance->state;
  LightSystem& lights = scene->light_system;

  for (const kelo::MeshPrimitive& primitive : m_draw_mesh->primitives) {
    const std::string& name = primitive.name;
    const int32_t kind = HeadKind(name);
    if (!scene->avatar_system.IsDrawcallEnabled(entry, uuid, name)) continue;
    if (renderMode != kArMode && kind == kHeadKindNeck && m_mesh_role == kRoleHead && !state.hide_neck) continue;
    // Culling needs the primitive's own box; a reflected primitive with fewer than six bounding
    // values is drawn without the test.
    if (reflection && primitive.bounding.size() >= 6 && AABBCull(primitive.bounding, instance, true, 1.0f)) continue;
    if (!m_materials_json.is_object()) continue;
    const auto member = m_materials_json.find(name);
    if (member == m_materials_json.end()) continue;
    nlohmann::json& settings = *member;
    try {
      // Materials are built on first use. LazyUpdate empties m_materials, so changed settings are
      // picked up here at the next draw. If no entry results, at() throws and the handler below
      // skips the draw call.
      if (!m_materials.count(name)) InitUniforms(name, settings, scene);
      Material& material = *m_materials.at(name);
      // Read once, so that both refresh blocks below decide on the same value even if the flag
      // changes in between.
      const bool refresh = material.needsUniformUpdate;
      const bool faceOfHeadBundle = GetNameEnum() == BundleTemplateType::Avatar && kind == kHeadKindFace;
      // Can only be asked now, because the answer depends on fields of the built material.
      if (!MaterialInQueue(material, q, renderMode, m_ar_mask_mode, faceOfHeadBundle)) continue;

      UpdateSkeleton(instance, scene, name);
      // The instance's changed flag, which its end-of-frame step clears: a colour, alpha or
      // binding change set during the frame reaches the next draws.
      if (refresh || state.appearance_dirty) {
        material.m_uniform_buffers.insert_or_assign("LightsUniforms", lights.m_light_buffer);
        uint32_t ibl = 0;
        // The specular cube comes from the current lights, else from the scene's shared textures;
        // with neither, texture 0 is assigned and a warning logged.
        const SceneLights* current = lights.m_current_lights.get();
        if (current && current->ibl_specular) {
          ibl = current->ibl_specular->GetTexture(0, false);
        } else if (auto shared = scene->share_textures.find("ibl_specular");
                   shared != scene->share_textures.end() && shared->second) {
          ibl = shared->second->GetTexture(0, false);
        } else {
          KLOGW(LOG_MODULE_AVT, "{}", "MeshComponentObject::Render: no ibl_cube_specular tex in SceneParams->sceneShareTexs");
        }
        AssignByName(material.m_textures, "tex_cube_ibl_specular", ibl);
        AssignByName(material.m_defines, "enable_lut", kFlagOn);
        UpdateUniforms(name, primitive, settings, instance, scene);
      }
      // With shadows or ground reflection on, the same material is drawn from several views in one
      // frame. The shadow queue leaves the light's buffer in FrameUniforms, so the opaque draw
      // after it must set its own again even if nothing moved.
      if (refresh || state.appearance_dirty || state.transform_dirty || scene->enable_shadow ||
          (scene->enable_ground_reflection && scene->render_mode == 0)) {
        UpdateObjectUniforms(instance, scene, primitive, name);
        const uint32_t frame = reflection ? state.flip_mvp_uniform_buffer
                               : q == Q::RENDERQUEUE_SHADOW ? lights.m_light_frame_buffer
                                                            : state.mvp_uniform_buffer;
        material.m_uniform_buffers.insert_or_assign("FrameUniforms", frame);
      }
      UpdateUVState(instance, scene, name, settings);

      VariantDraw draw;
      draw.queue = q;
      draw.reflection_pass = reflection;
      draw.render_mode = renderMode;
      draw.settings = &settings;
      // -1 marks a draw call of an object that is not a head, which keeps it apart from kind 0,
      // the face.
      draw.head_kind = m_mesh_role == kRoleHead ? kind : -1;
      // The text is a reused member, so it must be emptied or the defines of the previous draw
      // call would end up in this variant.
      m_render_defines.clear();
      if (!lights.m_current_lights ||
          !AppendVariantDefines(*this, state, *scene, *lights.m_current_lights, draw, material, m_render_defines))
        continue;
      m_render_defines += m_material_defines[name];
      const std::string& vs = m_vertex_shader_names[name];
      const std::string& fs = m_fragment_shader_names[name];
      ProgramPassText(m_render_pass, q, m_render_defines, vs, fs);
      // The draw-call name is part of the key, so two draw calls with the same pass text are still
      // tracked separately.
      m_render_key.assign(m_render_pass).append("_").append(name);
      // Runs when a key is met for the first time, and again after LazyUpdate has emptied both
      // maps. All queue flags are zeroed before one is raised, so exactly one is on.
      if (!m_render_key_vertex_shaders.count(m_render_key) || !m_render_key_fragment_shaders.count(m_render_key)) {
        for (const char* flag : kQueueFlags) material.m_defines.insert_or_assign(flag, glm::vec4(0.0f));
        material.m_defines.insert_or_assign(QueueFlag(q), kFlagOn);
        m_render_key_vertex_shaders[m_render_key] = vs;
        m_render_key_fragment_shaders[m_render_key] = fs;
      }

      const int n = DrawnIndexCount(primitive, renderMode, state);
      // Must precede RenderBlendshape, as the draw uses whatever state the backend holds.
      ApplyQueueState(material, q, renderMode);
      RenderBlendshape(name, primitive, n, m_render_pass, globals->shader_sources, globals->tech_map,
                       globals->use_program_binary, globals->program_binary_directory);
    } catch (const std::exception& e) {
      // A mistyped settings value skips this draw call; said once per draw call.
      if (m_render_errors_logged.insert(name).second)
        KLOGE(LOG_MODULE_AVT, "{}: draw call {} is skipped, its settings are invalid: {}", "Render", name, e.what());
    }
  }
}

// Takes the smallest count that applies. With 3000 indices, a limit of 2400 and a split at 1800,
// AR mode or a hidden neck gives 1800 and any other draw 2400.
int MeshComponentObject::DrawnIndexCount(const kelo::MeshPrimitive& primitive, int32_t renderMode,
                                         const Instance::State& state) const {
  int n = static_cast<int>(primitive.index_count);
  const auto limit = m_index_count_limits.find(primitive.name);
  if (limit != m_index_count_limits.end()) n = std::min(n, limit->second);
  // An ebo_split of -1 means the primitive has no split; without this test the minimum would
  // become -1.
  if ((renderMode == kArMode || state.hide_neck) && primitive.ebo_split != -1) n = std::min(n, primitive.ebo_split);
  return n;
}

}  // namespace Controller
