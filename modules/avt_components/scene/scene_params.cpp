/*
 * Builds a scene, fills it with copies of the shared global data and tears it down again.
 * Construction runs in order: camera fields and recolour table, then the global copies, then the
 * trigger system and the camera clip mixer, which takes over the pointer to the global data. Two
 * levels of GL release share one path: LazyFreeGLResource drops the screen-pass targets, the
 * depth-stencil texture and the light buffers, and ReleaseGLResources adds the shared textures.
 * The destructor uses only the first, leaving those textures to their reference counts.
 */
#include "modules/avt_components/scene/scene_params.h"

#include <utility>

#include "core/gl/context_seam.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/render_target.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The recolour targets every scene starts with, as 0..255 colours.
const std::map<std::string, glm::vec3>& DefaultRecolourTargets() {
  // Allocated once and never deleted, so no destructor runs at exit and the returned reference
  // stays valid during static destruction.
  static const auto& tmp = *new std::map<std::string, glm::vec3>{
      {"female_lip_color", {234, 170, 160}}, {"male_lip_color", {234, 170, 160}}, {"iris_color", {99, 62, 40}},
      {"hair_color", {31, 31, 31}},          {"beard_color", {99, 62, 40}},       {"hat_color", {157, 92, 30}},
      {"glass_color", {0, 0, 0}},            {"glass_frame_color", {0, 0, 0}},    {"eyebrow_color", {117, 81, 67}},
  };
  return tmp;
}

}  // namespace

SceneParams::SceneParams(std::shared_ptr<ControllerGlobalParams> global_params, int id_deprecated_)
    : avatar_system(ControllerManager::GetInstance()),
      uv_animation_manager(ControllerManager::GetInstance()),
      animation_system(ControllerManager::GetInstance()),
      handle(HandleManager::GetInstance().GenerateUUID()),
      id_deprecated(id_deprecated_) {
  anim_camera_center = render_center_position;
  anim_camera_position = render_camera_position;
  anim_camera_up = render_camera_up;
  anim_camera_fov = render_fov;
  anim_camera_orth_size = render_orth_size;
  start_time = SceneClock().Now();
  data_string_tables.max_load_factor(1.0f);
  collision_map.max_load_factor(1.0f);

  for (const auto& [name, rgb] : DefaultRecolourTargets()) {
    ColorChangeItem& item = color_change_items[name];
    item.name = name;
    item.SetRGB(rgb);
    item.mode = 1;  // the average colour, whatever SetRGB chose
    // Must follow SetRGB, because it reads the hsv the item holds after that call. Only the two
    // glass entries do this; the other seven keep the intensity they already have.
    if (name == "glass_color" || name == "glass_frame_color") item.intensity = item.hsv.z;
  }

  if (global_params) {
    const ControllerGlobalParams& g = *global_params;
    // `g` refers into the object behind global_params, so everything the scene needs is copied
    // before that pointer is moved into the mixer below. With a null pointer the header's defaults
    // stay.
    CopyGlobalData(g.scene_lights, g.nan_materials, g.nv_materials, g.share_textures, g.expr_postprocess_sets,
                   g.rigging_retargeter_buffer);
    bone_group = g.bone_group;
  }
  CreateTriggerSystem();
  camera_clip_mixer = std::make_shared<CameraClipMixer>();
  camera_clip_mixer->Init(std::move(global_params), render_fov, render_orth_size, render_camera_position,
                          render_center_position, render_camera_up);
  KLOGI(LOG_MODULE_AVT, "{}: id = {}, id_deprecated = {}", "SceneParams", handle, id_deprecated);
}

SceneParams::~SceneParams() {
  LazyFreeGLResource();
  if (camera_clip_mixer) camera_clip_mixer->Destroy();
  DestroyTriggerSystem();
  KLOGI(LOG_MODULE_AVT, "{}: id = {}, id_deprecated = {}", "~SceneParams", handle, id_deprecated);
  HandleManager::GetInstance().ReleaseUUID(handle);
}

void SceneParams::CopyGlobalData(std::shared_ptr<SceneLights> default_lights, const nlohmann::json& nan_materials_doc,
                                 const nlohmann::json& nv_materials_doc, const ShareTextures& textures,
                                 const ExprPostprocessSets& expression_sets,
                                 const RiggingRetargeterBuffer& rigging) {
  light_system = LightSystem(std::move(default_lights));
  nan_materials = nan_materials_doc;
  nv_materials = nv_materials_doc;
  share_textures = textures;
  expression_postprocess = expression_sets;
  retargeter_buffer = rigging;
  // An empty bone map leaves the BVH processor's skeleton untouched. The test and the call read
  // the scene's own copy, so the assignment above has to come first.
  if (!retargeter_buffer.internal_bonemap.empty())
    bvh_input_processor.SetInternalSkeleton(retargeter_buffer.internal_bonemap,
                                            retargeter_buffer.internal_retarget_config);
}

void SceneParams::LazyFreeGLResource() {
  for (auto& [name, target] : post_render_targets)
    if (target) {
      // RenderTarget has no destructor of its own to free its GL names, so they must be queued
      // here before the reference is dropped.
      target->release();
      target.reset();
    }
  post_render_targets.clear();
  // Zero is GL's "no texture", and resetting the name afterwards keeps a second call from queuing
  // it twice.
  if (dof_depth_stencil != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kTexture, dof_depth_stencil);
  dof_depth_stencil = 0;
  light_system.ReleaseGLResources();
}

void SceneParams::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  LazyFreeGLResource();
  // The map holds shared pointers, so the GL objects go for every holder of the same texture; the
  // entries themselves stay.
  for (auto& [name, texture] : share_textures)
    if (texture) texture->releaseGL();
}

}  // namespace Controller
