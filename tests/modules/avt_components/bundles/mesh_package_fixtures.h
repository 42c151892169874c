// Mesh packages for the mesh bundle tests: a mesh of named draw calls ("avatar.json" with its
// "avatar.bin") beside whatever other files a test gives, and the component and object built
// from such a package.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/raw_item.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "support/item_packages.h"
#include "support/mesh_package_writer.h"

namespace kelo::test {

// Each draw call a quad of its own four vertices.
inline PackageEntries WithMesh(const std::vector<std::string>& drawcalls, PackageEntries files = {}) {
  std::vector<PkgDrawCall> calls;
  for (const std::string& name : drawcalls) {
    PkgDrawCall call;
    call.name = name;
    call.indices = {0, 1, 2, 0, 2, 3};
    calls.push_back(call);
  }
  const Package mesh = WritePackage(MakeSpec(calls));
  files["avatar.json"] = mesh.HeaderText();
  files["avatar.bin"] = std::string(mesh.blob.begin(), mesh.blob.end());
  return files;
}

inline std::string BuiltinName(const std::string& name) { return R"({"name": ")" + name + R"("})"; }

// A package of that template name with one draw call whose vertex ids are its indices 0 to
// count - 1, for vertex shaders that place the draw by gl_VertexID alone.
inline PackageEntries VertexIdMesh(const std::string& kind, const std::string& drawcall, uint32_t count) {
  PkgDrawCall call;
  call.name = drawcall;
  call.vert_count = count;
  for (uint32_t i = 0; i < count; ++i) call.indices.push_back(i);
  const Package mesh = WritePackage(MakeSpec({call}));
  PackageEntries files{{"builtin_info.json", BuiltinName(kind)}};
  files["avatar.json"] = mesh.HeaderText();
  files["avatar.bin"] = std::string(mesh.blob.begin(), mesh.blob.end());
  return files;
}

// A package of that template name (and globals.json, when given) over the draw calls.
inline PackageEntries TemplatePackage(const std::string& kind, const std::vector<std::string>& drawcalls,
                                      const std::string& globals = "") {
  PackageEntries files = {{"builtin_info.json", BuiltinName(kind)}};
  if (!globals.empty()) files["globals.json"] = globals;
  return WithMesh(drawcalls, files);
}

// A package item with the component read from it and one object built from both.
struct MeshBundle {
  explicit MeshBundle(const PackageEntries& files, bool low_resolution = false)
      : item(PackageItem(files)),
        component(Controller::MakeGLReleasable<Controller::MeshComponent>(item.get())),
        object(Controller::MakeGLReleasable<Controller::MeshComponentObject>(item.get(), component.get(),
                                                                             low_resolution)) {}
  std::shared_ptr<Controller::MeshComponentObject> AnotherObject(bool low_resolution = false) const {
    return Controller::MakeGLReleasable<Controller::MeshComponentObject>(item.get(), component.get(), low_resolution);
  }

  std::shared_ptr<CRawItem> item;
  std::shared_ptr<Controller::MeshComponent> component;
  std::shared_ptr<Controller::MeshComponentObject> object;
};

// The object draws its mesh as it stands, each draw call with these shaders (by their
// SHADER_NAME) and an empty material, its blendshapes computed once at rest.
inline void DrawWithShaders(Controller::MeshComponentObject& o, const std::string& vertex,
                            const std::string& fragment) {
  o.m_draw_mesh = o.m_mesh;
  for (kelo::MeshPrimitive& p : o.m_draw_mesh->primitives) {
    o.m_vertex_shader_names[p.name] = vertex;
    o.m_fragment_shader_names[p.name] = fragment;
    o.m_materials_json[p.name] = nlohmann::json::object();
  }
  std::vector<float> none;
  o.ComputeBlendshape(none, 0, 0);
}

inline std::vector<std::string> DrawcallNames(const kelo::Mesh& mesh) {
  std::vector<std::string> names;
  for (const kelo::MeshPrimitive& p : mesh.primitives) names.push_back(p.name);
  return names;
}

}  // namespace kelo::test
