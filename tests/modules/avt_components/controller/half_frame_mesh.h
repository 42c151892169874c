// The avatar frame's test mesh: two triangles in one colour, by a shader pair of its own name,
// carried by an instance that the frame draws: over the left half of the frame, or as a quad of
// the scene seen through the instance's camera. The opaque queue marks stencil 16 where it lands.
#pragma once

#include <memory>
#include <string>

#include "core/gl/shader_source_manager.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace kelo::test {

class HalfFrameMesh {
 public:
  // `colour` is a GLSL vec4 expression. Placed on the frame, the mesh covers its left half
  // whatever the camera; placed in the scene, it is the world quad x in [-1, 0], y in [0.25,
  // 0.75] at z = 0, seen through the instance's frame block (the scene camera, or its mirror
  // image in the ground-reflection queues).
  enum class Placement { kFrame, kScene };
  HalfFrameMesh(const std::string& name, const std::string& colour, Placement placement = Placement::kFrame)
      : m_name(name), m_bundle(VertexIdMesh("body", "Body", 6)) {
    const bool scene = placement == Placement::kScene;
    m_vertex =
        "#version 330\n#define SHADER_NAME " + name + "_vs\n" +
        (scene ? "layout(std140) uniform FrameUniforms { mat4 view; mat4 view_inverse; mat4 projection; };\n" : "") +
        "void main(){ int i = gl_VertexID;\n"
        "  float x = (i == 1 || i == 2 || i == 4) ? 0.0 : -1.0;\n" +
        (scene ? "  float y = (i == 2 || i == 4 || i == 5) ? 0.75 : 0.25;\n"
                 "  gl_Position = projection * view * vec4(x, y, 0.0, 1.0); }\n"
               : "  float y = (i == 2 || i == 4 || i == 5) ? 1.0 : -1.0;\n"
                 "  gl_Position = vec4(x, y, 0.5, 1.0); }\n");
    m_fragment =
        "#version 330\n#define SHADER_NAME " + name + "_fs\nout vec4 color;\nvoid main(){ color = " + colour + "; }\n";
  }

  // The scene's current instance carries the mesh and is drawn in every frame that follows, its
  // shaders registered with the controller's.
  void DrawnByCurrentInstance(Controller::SceneParams& scene, Controller::ControllerManager& manager,
                              uint32_t handle = 9) {
    manager.m_global_params->shader_sources->AddShaderSource(m_vertex);
    manager.m_global_params->shader_sources->AddShaderSource(m_fragment);
    DrawWithShaders(*m_bundle.object, m_name + "_vs", m_name + "_fs");
    m_bundle.component->m_uuid = handle;
    const std::shared_ptr<Controller::Instance> instance = scene.instance_current;
    scene.avatar_system.AddItem(scene.avatar_system.FGetInstance(instance->entity), handle, "body", {"Body"});
    instance->mesh_objects.push_back(m_bundle.object);
    manager.m_render_instances[static_cast<int>(instance->entity.getId())] = instance;
  }

 private:
  std::string m_name;
  std::string m_vertex, m_fragment;
  MeshBundle m_bundle;
};

}  // namespace kelo::test
