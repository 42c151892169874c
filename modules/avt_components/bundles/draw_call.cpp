#include "modules/avt_components/bundles/draw_call.h"

#include <algorithm>

#include "utils/log.h"

namespace Controller {
namespace {

std::shared_ptr<kelo::Mesh> EmptyMeshLike(const kelo::Mesh& source) {
  auto mesh = std::make_shared<kelo::Mesh>();
  mesh->blendshape_cnt = source.blendshape_cnt;
  return mesh;
}

// Appends copies of every draw call of `source` named `name`; false when it has none.
bool CopyNamed(const kelo::Mesh& source, const std::string& name, kelo::Mesh& dst) {
  bool found = false;
  for (const kelo::MeshPrimitive& p : source.primitives) {
    if (p.name != name) continue;
    found = true;
    dst.PushPrimitive(source, p);
  }
  return found;
}

}  // namespace

std::set<std::string> GetDrawcallNames(const kelo::Mesh& mesh) {
  std::set<std::string> names;
  for (const kelo::MeshPrimitive& p : mesh.primitives) names.insert(p.name);
  return names;
}

void CombineDrawcalls(const kelo::Mesh& src, const CombineGroups& groups, kelo::Mesh& dst) {
  dst.blendshape_cnt = src.blendshape_cnt;
  std::set<std::string> used;
  for (const auto& [combined, members] : groups) {
    std::vector<const kelo::MeshPrimitive*> found;
    for (const std::string& member : members)
      if (const kelo::MeshPrimitive* p = src.GetMeshPrimitive(member)) found.push_back(p);
    if (found.empty()) continue;
    // A refused merge leaves its members to be copied on their own below, so no geometry is lost.
    if (dst.PushPrimitive(src, combined, found))
      for (const kelo::MeshPrimitive* p : found) used.insert(p->name);
  }
  for (const kelo::MeshPrimitive& p : src.primitives)
    if (used.count(p.name) == 0) dst.PushPrimitive(src, p);
  dst.UpdateCombineNormalInfo();
}

bool CombineDrawcall_Impl(std::shared_ptr<kelo::Mesh>& src, const CombineGroups& groups,
                          std::shared_ptr<kelo::Mesh>& out) {
  if (groups.empty() || !src) {
    out = src;
    return false;
  }
  std::shared_ptr<kelo::Mesh> combined = EmptyMeshLike(*src);
  CombineDrawcalls(*src, groups, *combined);
  out = std::move(combined);
  return true;
}

bool ReplaceDrawcall_Impl(std::shared_ptr<kelo::Mesh>& base, const DrawcallReplacements& replacements,
                          std::shared_ptr<kelo::Mesh>& combined, std::shared_ptr<kelo::Mesh>& replaced,
                          const CombineGroups& groups) {
  // Held here: callers pass one handle as base and replaced.
  const std::shared_ptr<kelo::Mesh> source = base ? base : std::make_shared<kelo::Mesh>();
  // Names in the base's order, then added names in list order; the last replacement of a name
  // gives its mesh.
  std::vector<std::pair<std::string, const kelo::Mesh*>> table;
  for (const kelo::MeshPrimitive& p : source->primitives) {
    const bool listed = std::any_of(table.begin(), table.end(), [&](const auto& e) { return e.first == p.name; });
    if (!listed) table.emplace_back(p.name, source.get());
  }
  for (const auto& [mesh, name] : replacements) {
    auto it = std::find_if(table.begin(), table.end(), [&, &name = name](const auto& e) { return e.first == name; });
    if (it == table.end()) table.emplace_back(name, mesh.get());
    else it->second = mesh.get();
  }
  std::shared_ptr<kelo::Mesh> r = EmptyMeshLike(*source);
  for (const auto& [name, mesh] : table) {
    if (mesh && CopyNamed(*mesh, name, *r)) continue;
    KLOGW(LOG_MODULE_KELO, "dc not found in bin: {}", name);
    if (mesh != source.get()) CopyNamed(*source, name, *r);
  }
  std::shared_ptr<kelo::Mesh> c = EmptyMeshLike(*source);
  CombineDrawcalls(*r, groups, *c);
  replaced = std::move(r);
  combined = std::move(c);
  return true;
}

}  // namespace Controller
