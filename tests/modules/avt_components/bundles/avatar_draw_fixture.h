// A lit avatar scene drawn the way the frame renderer draws it: a floor quad with a box floating
// over it in one mesh package, the avatar example's shader pair that reads the object, frame and
// light blocks, samples "tex_base_color" and darkens by "tex_shadowmap" (a depth-comparing
// sampler), a top-down orthographic camera, and one frame: light upload, the shadow pass into the
// scene's shadow map, then the opaque queue into a colour and depth target.
#pragma once

#include <stb/stb_image_write.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/shader_source_manager.h"
#include "core/kelo_context.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/transition_names.h"
#include "modules/avt_components/bundles/light_system.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/gl_test.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/params/controller_bundle.h"

namespace kelo::test {

// The avatar example's mesh shaders (GLSL 330 with the object, frame and light blocks), which
// these draws share with the example.
inline std::string ExampleShader(const std::string& file) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/../../examples/items/avatar/controller/complete_shader/" + file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The floor over [-1, 1] at height 0; the box floats over its middle.
inline constexpr std::array<float, 3> kBoxMin{-0.2f, 0.4f, -0.2f};
inline constexpr std::array<float, 3> kBoxMax{0.2f, 0.5f, 0.2f};

// An image whose four quadrants have the given colours, quadrant 0 at the first texels.
inline std::string QuadrantImage(int size, const std::array<Rgba, 4>& colours) {
  std::vector<uint8_t> texels;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Rgba& c = colours[(y >= size / 2 ? 2 : 0) + (x >= size / 2 ? 1 : 0)];
      texels.insert(texels.end(), c.begin(), c.end());
    }
  std::string out;
  auto append = [](void* ctx, void* data, int n) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), n); };
  stbi_write_png_to_func(append, &out, size, size, 4, texels.data(), size * 4);
  return out;
}

// The floor-and-box package; `floor_settings` and `box_settings` are their "materials.json" entries.
inline PackageEntries FloorAndBoxPackage(const nlohmann::json& floor_settings, const nlohmann::json& box_settings,
                                         const PackageEntries& images) {
  const Package mesh = WritePackage(MakeSpec({FloorQuad("floor", 1.0f, 0.0f), BoxMesh("box", kBoxMin, kBoxMax)}));
  PackageEntries files = images;
  files["builtin_info.json"] = BuiltinName("body");
  files["avatar.json"] = mesh.HeaderText();
  files["avatar.bin"] = std::string(mesh.blob.begin(), mesh.blob.end());
  files["materials.json"] = nlohmann::json{{"floor", floor_settings}, {"box", box_settings}}.dump();
  return files;
}

// Colour and depth-stencil attachments of one size.
class DrawTarget {
 public:
  explicit DrawTarget(int size) : colour(size, size), size_(size) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
    glBindFramebuffer(GL_FRAMEBUFFER, colour.fbo());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  ~DrawTarget() { glDeleteRenderbuffers(1, &depth_); }
  void BindAndClear() {
    colour.Bind();
    glViewport(0, 0, size_, size_);
    ClearAll();
  }
  // Clears with every write mask open; the state cache agrees for the queues drawn here.
  static void ClearAll() {
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  TestFramebuffer colour;

 private:
  int size_;
  GLuint depth_ = 0;
};

// The top-down camera: x to the right, -z up the picture.
inline const glm::mat4 kTopView = glm::lookAt(glm::vec3(0, 5, 0), glm::vec3(0), glm::vec3(0, 0, -1));
inline const glm::mat4 kTopProjection = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);

// One frame of the renderer over the instance's mesh objects, seen by the top-down camera: the
// light upload, each shadow-casting light's map, then into the target what comes before the meshes
// (a background layer) and the opaque queue. The main loop
// clears the change flags after it.
inline void PlayFrame(const std::shared_ptr<Controller::SceneParams>& scene, Controller::Instance& instance,
                      const Controller::LightSystem::InstanceMap& instances,
                      const std::shared_ptr<Controller::ControllerGlobalParams>& globals, DrawTarget& target,
                      const std::function<void()>& before_meshes = {}) {
  // The instance's camera block, made on first use as the instance's own update makes it.
  if (instance.state->mvp_uniform_buffer == 0) {
    const glm::mat4 block[3] = {kTopView, glm::inverse(kTopView), kTopProjection};
    instance.state->mvp_uniform_buffer = GLBuffer::createUniformBuffer(block, sizeof(block), GL_STATIC_DRAW);
  }
  Controller::LightSystem& lights = scene->light_system;
  lights.UpdateUniformBuffer(scene, instances);
  const int size = scene->shadow_map_size;
  if (scene->enable_shadow && lights.m_current_lights) {
    auto& set = lights.m_current_lights->lights;
    for (size_t i = 0; i < set.size() && i < 3; ++i) {
      if (!set[i].cast_shadow) continue;
      lights.UpdateLightFrameUniformBuffer(static_cast<int>(i));
      static const std::string kMaps[] = {Controller::SHADOW_MPA_NAME + "_0", Controller::SHADOW_MPA_NAME + "_1",
                                          Controller::SHADOW_MPA_NAME + "_2"};
      auto map = g_context.CheckAndCreateRTT(kMaps[i], size, size, scene->shadow_map_target_flags, 0, false, GL_RGBA8);
      map->bind();
      glViewport(0, 0, size, size);
      DrawTarget::ClearAll();
      for (const auto& o : instance.mesh_objects)
        o->Render(&instance, Controller::Constants::RENDERQUEUE_SHADOW, 0, scene, globals);
    }
  }
  target.BindAndClear();
  if (before_meshes) before_meshes();
  for (const auto& o : instance.mesh_objects)
    o->Render(&instance, Controller::Constants::RENDERQUEUE_OPAQUE, 0, scene, globals);
  instance.Postprocess();
}

// The scene, its instance and the object of the package, ready for frames. Call Init() in the
// test's set-up, once a context is current.
class AvatarDrawScene {
 public:
  static constexpr uint32_t kHandle = 7;
  static constexpr int kShadowMapSize = 128;

  explicit AvatarDrawScene(const PackageEntries& files) : bundle(files) {}

  void Init() {
    globals->shader_sources->AddShaderSource(ExampleShader("vert_default.glsl"));
    globals->shader_sources->AddShaderSource(ExampleShader("frag_body.glsl"));
    bundle.component->m_uuid = kHandle;
    Prepare(bundle.object);
    auto& avatars = scene->avatar_system;
    avatars.AddItem(avatars.FGetInstance(instance->entity), kHandle, "body", DrawcallNames(*bundle.object->m_draw_mesh));
    instances[1] = instance;

    scene->shadow_map_size = kShadowMapSize;
    auto lights = Controller::MakeGLReleasable<Controller::SceneLights>();
    lights->lights.resize(1);
    scene->light_system.m_current_lights = lights;
    SetLight({0.0f, -1.0f, 0.0f}, false);

    instance->state->mvp_matrix = kTopProjection * kTopView;
  }

  // Another object of the same package on the instance, drawn after the others.
  void AddObject() { Prepare(bundle.AnotherObject()); }

  // Light 0 shines along `direction` (normalised here) in white.
  void SetLight(glm::vec3 direction, bool cast_shadow) {
    Controller::Light& light = scene->light_system.m_current_lights->lights[0];
    light.type = Controller::LightType::Directional;
    light.color = glm::vec3(1.0f);
    light.direction = glm::normalize(direction);
    light.position = glm::vec4(-light.direction, 0.0f);
    light.cast_shadow = cast_shadow;
    scene->light_system.m_dirty = true;
    instance->state->appearance_dirty = true;
  }

  void Frame(DrawTarget& target) { PlayFrame(scene, *instance, instances, globals, target); }

  Controller::MeshComponentObject& object() { return *bundle.object; }

 private:
  // What binding and the instance's update give an object before it is drawn.
  void Prepare(const std::shared_ptr<Controller::MeshComponentObject>& object) {
    Controller::MeshComponentObject& o = *object;
    o.m_draw_mesh = o.m_mesh;
    for (kelo::MeshPrimitive& p : o.m_draw_mesh->primitives) {
      o.m_vertex_shader_names[p.name] = "vert_default";
      o.m_fragment_shader_names[p.name] = "frag_body";
    }
    std::vector<float> none;
    o.ComputeBlendshape(none, 0, 0);
    o.m_bounding_box = {-1.0f, 0.0f, -1.0f, 1.0f, kBoxMax[1], 1.0f};
    instance->mesh_objects.push_back(object);
  }

 public:

  MeshBundle bundle;
  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  std::shared_ptr<Controller::ControllerGlobalParams> globals = GlobalData({});
  Controller::LightSystem::InstanceMap instances;
};

// The pixel (x, y) of a size x size target reads the floor at this point (the camera looks down;
// the shaders draw the frame's top row first).
inline glm::vec2 FloorPoint(int x, int y, int size) {
  const float nx = -1.0f + (x + 0.5f) * 2.0f / size, ny = -1.0f + (y + 0.5f) * 2.0f / size;
  return {nx, ny};
}

// The fixture shader on the CPU: base colour x white light x max(n . -direction, 0) x shadow.
inline Rgba LitModel(Rgba base, glm::vec3 normal, glm::vec3 direction, bool shadowed) {
  const float lit = std::max(glm::dot(glm::normalize(normal), -glm::normalize(direction)), 0.0f) * (shadowed ? 0.5f : 1.0f);
  Rgba out{};
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround(std::min(255.0f, base[c] * lit)));
  out[3] = 255;
  return out;
}

}  // namespace kelo::test
