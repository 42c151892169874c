// Instances over mesh objects whose drawn meshes are made by hand: dynamic draw calls with the
// authored index of each vertex, their triangles and, for split draw calls, their leading range.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/data_records.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace kelo::test {

// One draw call to be packed by HandMesh. The length of authored is the vertex count, so a vertex
// that no triangle uses still needs an entry there.
struct HandDrawcall {
  std::string name;
  std::vector<int32_t> authored;  // per vertex in draw order
  std::vector<uint16_t> indices;
  // Goes unchanged into ebo_split; a call that does not set it keeps -1.
  int32_t split = -1;
};

// Packs the calls one after another into shared vertex and index storage, each primitive recording
// where its own part begins. Only CPU-side data is filled in here.
inline std::shared_ptr<kelo::Mesh> HandMesh(const std::vector<HandDrawcall>& calls) {
  auto mesh = std::make_shared<kelo::Mesh>();
  size_t vertices = 0;
  for (const HandDrawcall& call : calls) {
    kelo::MeshPrimitive p;
    p.name = call.name;
    p.vert_count = static_cast<uint32_t>(call.authored.size());
    p.is_dynamic = 1;
    // A vertex is 8 int16 values, 16 bytes, so a call that follows 3 vertices starts at byte 48.
    p.attribs[kelo::kAttribPosition].start = static_cast<uint32_t>(vertices * 16);  // bytes of 8 values
    p.topology[call.name].vertex_map = call.authored;
    // Taken before this call's indices are appended, so it is the byte offset of the first of
    // them: after 6 earlier indices it is 12.
    p.ebo_offset = static_cast<uint32_t>(mesh->ebo.size() * 2);
    p.index_count = static_cast<uint32_t>(call.indices.size());
    p.ebo_split = call.split;
    mesh->ebo.insert(mesh->ebo.end(), call.indices.begin(), call.indices.end());
    mesh->primitives.push_back(p);
    vertices += call.authored.size();
  }
  // The total is known only after the loop; 5 vertices give 40 zeroed values in each buffer.
  mesh->dyn_work.assign(vertices * 8, 0);
  mesh->vbo_dyn.assign(vertices * 8, 0);
  return mesh;
}

// Values 0-2 position, 4-6 normal of a vertex of a named draw call of the object's drawn mesh.
inline int16_t* Vertex(Controller::MeshComponentObject& object, const std::string& drawcall, int32_t position) {
  kelo::Mesh& mesh = *object.m_draw_mesh;
  const kelo::MeshPrimitive* p = mesh.GetMeshPrimitive(drawcall);
  // The index counts int16 values, not vertices or bytes. The name must belong to a primitive of
  // the drawn mesh, as the look-up result is dereferenced, and the returned pointer lasts only
  // until dyn_work is reallocated.
  return mesh.dyn_work.data() + kelo::GetVertexIndexAfterSort(*p, position);
}
inline void SetNormal(int16_t* v, int16_t x, int16_t y, int16_t z) { v[4] = x, v[5] = y, v[6] = z; }
inline void SetPosition(int16_t* v, int16_t x, int16_t y, int16_t z) { v[0] = x, v[1] = y, v[2] = z; }
inline std::vector<int16_t> NormalOf(const int16_t* v) { return {v[4], v[5], v[6]}; }
inline std::vector<int16_t> PositionOf(const int16_t* v) { return {v[0], v[1], v[2]}; }

inline Controller::ShareNormalInfo::MeshInfo Member(std::string mesh, std::vector<int> share,
                                                     std::vector<int> hide = {}, std::vector<int> disable = {}) {
  // The initialiser follows the field order, disable before hide, while the parameters come the
  // other way round. Both are int vectors, so a swap would still compile.
  return {std::move(mesh), std::move(share), std::move(disable), std::move(hide)};
}
inline Controller::ShareNormalInfo Group(std::vector<Controller::ShareNormalInfo::MeshInfo> members) {
  Controller::ShareNormalInfo group;
  group.mesh_infos = std::move(members);
  return group;
}

class ShareNormalInstance {
 public:
  // A bound mesh object drawing the hand-made draw calls.
  std::shared_ptr<Controller::MeshComponentObject> Add(const std::vector<HandDrawcall>& calls) {
    bundles.push_back(std::make_unique<MeshBundle>(TemplatePackage("hair", {"unused"})));
    auto object = bundles.back()->object;
    // Loaded and drawn mesh are one object, so what a test writes through Vertex is seen by users
    // of either pointer.
    object->m_mesh = object->m_draw_mesh = HandMesh(calls);
    object->m_drawcall_combine_groups.clear();
    instance->mesh_objects.push_back(object);
    return object;
  }
  void Configure(std::vector<Controller::ShareNormalInfo> groups) {
    // The scene must hold the new groups before the update, which receives nothing but the scene.
    scene->share_normal_infos = std::move(groups);
    instance->UpdateShareNormalInfos(scene);
  }
  const std::vector<std::vector<Controller::Instance::State::ShareNormalInfo::Info>>& Groups() const {
    return instance->state->share_normal_infos;
  }

  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  // Must stay declared after scene, which its initialiser reads.
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  std::vector<std::unique_ptr<MeshBundle>> bundles;
};

}  // namespace kelo::test
