/*
 * Builds and tears down the process's one controller and answers the frame's questions about its
 * current scene. A nonzero m_controller_handle marks that a controller exists: Init sets it after
 * construction has succeeded, Destroy zeroes it, and the shader-binary switches test it before
 * touching m_global_params. The frame queries read m_current_scene, so while a SelectionScope is
 * alive they answer for the scene it selected. Destroy and ReleaseGLResources both empty the
 * program queue and raise the preparation flag, so shader preparation starts afresh.
 */
#include "modules/avt_components/controller/controller_manager.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/kelo_context.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/controller/controller_internal.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/item_script.h"
#include "utils/log.h"
#include "utils/operation_name.h"

namespace Controller {
namespace {

constexpr uint32_t kNoScene = 0xFFFFFFFFu;

// The colours every controller binds a setter and an intensity setter for.
constexpr const char* kColourNames[] = {"skin_color",  "lip_color",         "iris_color",    "hair_color",
                                        "hair_ribbon_color", "eyebrow_color", "beard_color", "hat_color",
                                        "glass_color", "glass_frame_color", "earring_color", "labret_color"};

// The item's position in the context's item table; 0 when it is not there.
uint32_t ItemHandleOf(const CRawItem* item) {
  if (!item) return 0;
  // Matches by address. An item at index 0 gives the same answer as a missing one, and Init
  // refuses both.
  for (size_t i = 0; i < g_context.m_items.size(); ++i)
    if (g_context.m_items[i].get() == item) return static_cast<uint32_t>(i);
  return 0;
}

// "aitype" of a live item's script object, truncated; 0 when it has none. Read as data: the
// controller asks outside any call for that item.
int64_t ItemAIType(int handle) {
  if (handle < 0) return 0;
  std::shared_ptr<CRawItem> item = g_context.ItemAt(handle);
  std::shared_ptr<DukValue> script = item ? g_context.ScriptOf(item.get()) : nullptr;
  if (!script) return 0;
  try {
    const DukValue value = kelo::ScriptDataValue(*script, "aitype");
    if (value.type() != DukValue::NUMBER && value.type() != DukValue::BOOLEAN && value.type() != DukValue::STRING)
      return 0;
    double number = value.as_double();
    if (value.type() == DukValue::BOOLEAN) number = value.as_bool() ? 1.0 : 0.0;
    if (value.type() == DukValue::STRING) number = std::strtod(value.as_string().c_str(), nullptr);
    // Out of range (NaN included) adds nothing rather than an undefined conversion.
    if (!(std::fabs(number) < 9.2e18)) return 0;
    // The limit of 9.2e18 lies just under the largest int64_t, about 9.223e18, so the cast fits
    // for either sign. It drops the fraction: 6.9 becomes 6.
    return static_cast<int64_t>(number);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{} std::exception:{}", "GetAIType", e.what());
    return 0;
  }
}

}  // namespace

uint32_t SceneHandleOf(const std::shared_ptr<SceneParams>& scene) { return scene ? scene->handle : kNoScene; }

void ResetItemUUID(int handle) {
  std::shared_ptr<CRawItem> item = g_context.ItemAt(handle);
  std::shared_ptr<DukValue> script = item ? g_context.ScriptOf(item.get()) : nullptr;
  if (!script) return;
  // A script error is logged and goes no further, so the caller carries on whether or not the
  // property was written.
  try {
    kelo::ScriptSetInt(*script, "UUID", 0);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{} std::exception:{}", "ResetItemUUID", e.what());
  }
}

// Passing an instance requires a non-null scene, because the body dereferences it. Whether there
// is an instance is recorded before the pointer is moved away.
SelectionScope::SelectionScope(ControllerManager& manager, std::shared_ptr<SceneParams> scene,
                               std::shared_ptr<Instance> instance)
    : m_manager(manager),
      m_scene(std::move(scene)),
      m_previous_scene(manager.m_current_scene),
      m_with_instance(instance != nullptr) {
  if (m_with_instance) {
    // The saved instance is that of the scene being selected, not of the scene that was current
    // before.
    m_previous_instance = m_scene->instance_current;
    m_scene->instance_current = std::move(instance);
  }
  m_manager.m_current_scene = m_scene;
}

// Tests m_with_instance rather than the saved pointer, since the earlier selection may have been
// null and must then return as null. The scope's own shared_ptr keeps the scene alive for this
// even if it was removed from m_scenes meanwhile.
SelectionScope::~SelectionScope() {
  if (m_with_instance) m_scene->instance_current = std::move(m_previous_instance);
  m_manager.m_current_scene = std::move(m_previous_scene);
}

ControllerManager& ControllerManager::GetInstance() {
  // Never destroyed: at process exit its scenes would be torn down after the logger and the GL
  // context they release through may be gone.
  static ControllerManager* instance = new ControllerManager();
  return *instance;
}

ControllerManager::ControllerManager() { m_scenes.max_load_factor(1.0f); }

ControllerManager::~ControllerManager() = default;

void ControllerManager::Init(CRawItem* item) {
  if (m_controller_handle != 0) {
    KLOGW(LOG_MODULE_AVT, "{}: Don't Create controller_cpp.bundle again!!!", "Init");
    return;
  }
  KLOGI(LOG_MODULE_AVT, "{}: called", "Init");
  const uint32_t handle = ItemHandleOf(item);
  // Zero means "no controller" everywhere else, so a controller stored under it would count as
  // absent.
  if (handle == 0) {
    KLOGE(LOG_MODULE_AVT, "{}: the controller item is not a live item, no controller is created", "Init");
    return;
  }
  std::shared_ptr<ControllerGlobalParams> global;
  std::shared_ptr<SceneParams> scene;
  // Everything that is built here stays in locals: an exception destroys them with no member
  // touched, and Init can be called again.
  try {
    global = MakeGLReleasable<ControllerGlobalParams>(item);
    scene = MakeGLReleasable<SceneParams>(global, 0);
    auto instance = std::make_shared<Instance>(scene, global, 0);
    scene->instances[instance->entity.getId()] = instance;
    scene->instance_current = instance;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{} std::exception:{}", "Init", e.what());
    return;
  }
  m_global_params = std::move(global);
  m_current_scene = scene;
  m_scenes[scene->handle] = scene;
  m_controller_handle = handle;
  m_controller_item = g_context.ItemAt(static_cast<int>(handle));
  // Destroy leaves the tables filled, so for a second controller these registrations run over
  // existing rows.
  RegisterParamSetter();
  RegisterParamGetter();
  g_context.m_controller_inited = true;
  for (const char* name : kColourNames) BindColorSetterTo(name);
  GetBundleTemplateType("");
}

bool ControllerManager::Destroy() {
  if (m_controller_handle == 0) return true;
  KLOGI(LOG_MODULE_AVT, "{}: called", "Destroy");
  // Comes first, while the global data and the scenes still exist.
  m_host_settings.Restore("Destroy");
  m_controller_item.reset();
  // Drops just one reference; the scene itself is still held by m_scenes until the next line.
  m_current_scene.reset();
  m_scenes.clear();
  m_global_params.reset();
  m_controller_handle = 0;
  // The queued materials belong to the scenes and programs just dropped.
  m_need_prepare_programs.clear();
  m_need_prepare_gl_resource = true;
  g_context.m_controller_inited = false;
  return true;
}

uint32_t ControllerManager::GetUUID() {
  // Also taken by item creation, which reads mesh packages before it holds the global mutex.
  static std::atomic<uint32_t> next{100000};
  return next++;
}

double ControllerManager::GetTime() const {
  if (!m_current_scene) return 0.0;
  const uint64_t now = SceneClock().Now();
  const uint64_t start = m_current_scene->start_time;
  // Microseconds to seconds: a difference of 3500000 gives 3.5. The comparison keeps the unsigned
  // subtraction from wrapping when the start is not in the past.
  return now > start ? static_cast<double>(now - start) * 1e-6 : 0.0;
}

std::shared_ptr<SceneLights> ControllerManager::GetDefaultSceneLights() const {
  return m_global_params ? m_global_params->scene_lights : nullptr;
}

bool ControllerManager::IsNeedRenderCamera() const {
  if (m_controller_handle == 0 || !m_current_scene) return true;
  return m_current_scene->enable_render_camera;
}

int64_t ControllerManager::GetAIType() const {
  if (m_controller_handle == 0 || !m_current_scene) return 0;
  const SceneParams& scene = *m_current_scene;
  int64_t type = static_cast<int64_t>(scene.face_ai_type | scene.human_ai_type | scene.hand_ai_type);
  // The types are bit sets joined with OR, so a bit asked for twice counts once: 6 from the scene
  // and 3 from an item give 7.
  for (int32_t handle : scene.bundle_handles) type |= ItemAIType(handle);
  return type;
}

bool ControllerManager::IfNeedPostProcessor() const {
  if (m_controller_handle == 0 || !m_current_scene) return false;
  const SceneParams& scene = *m_current_scene;
  const auto& lights = scene.light_system.m_current_lights;
  return (lights && lights->enable_postprocess) || scene.enable_hdr || scene.enable_bloom != 0;
}

glm::vec4 ControllerManager::GetClearColor() const {
  if (m_controller_handle == 0 || !m_current_scene || !m_current_scene->gl_clear) return glm::vec4(0.0f);
  // Works on a copy, so the stored colour isn't squared again each frame. With post-processing 0.5
  // becomes 0.25, while alpha is left alone.
  glm::vec4 colour = m_current_scene->gl_clear_color;
  if (IfNeedPostProcessor()) {
    colour.r *= colour.r;
    colour.g *= colour.g;
    colour.b *= colour.b;
  }
  return colour;
}

bool ControllerManager::ReleaseGLResources() {
  if (m_controller_handle == 0) return true;
  GLReleasable::ReleaseAllGLResources();
  // The queued materials name GL objects just released; the next preparation queues afresh.
  m_need_prepare_programs.clear();
  m_need_prepare_gl_resource = true;
  KLOGI(LOG_MODULE_AVT, "{}: called", "ReleaseGLResources");
  return true;
}

bool ControllerManager::EnableBinaryShaderProgram(int enable) {
  if (m_controller_handle == 0) {
    KLOGE(LOG_MODULE_AVT, "{}: please create controller first", "EnableBinaryShaderProgram");
    return false;
  }
  m_global_params->use_program_binary = enable > 0;
  KLOGI(LOG_MODULE_AVT, "{}: enable_program_binary = {}", "EnableBinaryShaderProgram",
        m_global_params->use_program_binary);
  return true;
}

bool ControllerManager::SetBinaryShaderProgramDirectory(const char* path) {
  // Refused before the assignment below, as a std::string can't be assigned from a null pointer.
  if (!path) {
    KLOGE(LOG_MODULE_AVT, "{}: the directory is null", kelo::OperationName("SetBinaryShaderProgramDirectory"));
    return false;
  }
  if (m_controller_handle == 0) {
    KLOGE(LOG_MODULE_AVT, "{}: please create controller first", kelo::OperationName("SetBinaryShaderProgramDirectory"));
    return false;
  }
  m_global_params->program_binary_directory = path;
  KLOGI(LOG_MODULE_AVT, "{}: program_binary_file_path = {}", "SetBinaryShaderProgramDirectory",
        m_global_params->program_binary_directory);
  return true;
}

Instance* ControllerManager::CurrentInstance() const {
  return m_current_scene ? m_current_scene->instance_current.get() : nullptr;
}

}  // namespace Controller
