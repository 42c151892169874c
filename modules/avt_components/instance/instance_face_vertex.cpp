// Where a head vertex, named by its authored index, lies in its mesh after this frame's blendshapes.
#include <algorithm>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/global/blendshape/avatar_script_helpers.h"
#include "utils/log.h"

namespace Controller {
namespace {

bool IsHeadTemplate(BundleTemplateType type) {
  return type == BundleTemplateType::Avatar || type == BundleTemplateType::Facepup ||
         type == BundleTemplateType::Default;
}

// The draw-call position of the authored index under the draw call's own vertex map of that name;
// -1 when the draw call is not so named, has no such map or does not list the index.
int PositionUnder(const kelo::MeshPrimitive& p, const char* name, int index) {
  if (p.name != name) return -1;
  const auto map = p.topology.find(name);
  if (map == p.topology.end()) return -1;
  const std::vector<int32_t>& authored = map->second.vertex_map;
  const auto found = std::find(authored.begin(), authored.end(), index);
  return found == authored.end() ? -1 : static_cast<int>(found - authored.begin());
}

}  // namespace

bool Instance::FindFaceVertexByIndex(int index, glm::vec3& out) const {
  for (const auto& object : mesh_objects) {
    if (!object || !IsHeadTemplate(object->GetNameEnum())) continue;
    // The blended stream lives in the drawn mesh.
    const kelo::Mesh* mesh = object->m_draw_mesh ? object->m_draw_mesh.get() : object->m_mesh.get();
    if (!mesh) continue;
    for (const kelo::MeshPrimitive& p : mesh->primitives) {
      int position = PositionUnder(p, "Face", index);
      if (position < 0) position = PositionUnder(p, "head", index);
      if (position < 0) continue;
      // The draw call found is read, so a mesh with several head draw calls answers for this one.
      const std::vector<float> v = kelo::GetPrimitiveVertexAfterBlendshape(*mesh, p, position);
      if (v.size() < 3) break;  // listed, but outside the blended stream: no answer from this mesh
      out = glm::vec3(v[0], v[1], v[2]);
      return true;
    }
  }
  KLOGW(LOG_MODULE_AVT, "{}: find no index = {}", "GetFaceVertexByIndex", index);
  return false;
}

glm::vec3 Instance::GetFaceVertexByIndex(int index) const {
  glm::vec3 v(0.0f);
  FindFaceVertexByIndex(index, v);
  return v;
}

}  // namespace Controller
