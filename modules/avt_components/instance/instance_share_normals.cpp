// Seams between the meshes of one avatar: the copies of a meeting point in several draw calls
// are given one normal and one position after every blendshape pass, and triangles the
// configuration hides are moved behind the index range a draw call draws.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/gl/context_seam.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/name_pattern.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/data_records.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

using Info = Instance::State::ShareNormalInfo::Info;

constexpr int kPositionOffset = 0;
constexpr int kNormalOffset = 4;
constexpr size_t kValuesPerVertex = 8;

// Per authored index, ascending, the draw-call positions whose map entry equals it; positions
// past the draw call's vertices or its dynamic stream are left out.
std::vector<std::vector<int32_t>> FindPositions(const std::vector<int32_t>& vertex_map,
                                                const std::vector<int32_t>& authored, size_t usable) {
  std::unordered_multimap<int32_t, int32_t> by_index;
  const size_t n = std::min(vertex_map.size(), usable);
  by_index.reserve(n);
  for (size_t p = 0; p < n; ++p) by_index.emplace(vertex_map[p], static_cast<int32_t>(p));
  std::vector<std::vector<int32_t>> out(authored.size());
  for (size_t i = 0; i < authored.size(); ++i) {
    auto [first, last] = by_index.equal_range(authored[i]);
    for (auto it = first; it != last; ++it) out[i].push_back(it->second);
    std::sort(out[i].begin(), out[i].end());
  }
  return out;
}

// How many leading vertices of the draw call have a whole record in the blended stream (the
// frame's dynamic vertices, which the draw uploads).
size_t DynamicVertices(const kelo::Mesh& mesh, const kelo::MeshPrimitive& p) {
  if (!p.is_dynamic) return 0;
  const int32_t start = kelo::GetVertexIndexAfterSort(p, 0);
  if (start < 0 || static_cast<size_t>(start) >= mesh.dyn_work.size()) return 0;
  return std::min<size_t>(p.vert_count, (mesh.dyn_work.size() - static_cast<size_t>(start)) / kValuesPerVertex);
}

uint32_t ReadIndex(const uint8_t* at, uint32_t width) {
  if (width == 4) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

// Moves the triangles whose three corners are all hidden behind the others and returns the
// count of indices still drawn. A draw call split into a leading range keeps that range's
// visible triangles first, and its split moves to their end, so both ranges drop the hidden.
// False when the draw call's indices do not lie inside the mesh's index data.
bool HideTriangles(kelo::Mesh& mesh, kelo::MeshPrimitive& p, const std::vector<bool>& hidden, int32_t& limit) {
  const uint32_t width = p.IndexWidth();
  const size_t bytes = mesh.ebo.size() * sizeof(uint16_t);
  const size_t triangles = p.index_count / 3;
  if (p.ebo_offset > bytes || triangles * 3 * width > bytes - p.ebo_offset) return false;
  uint8_t* base = reinterpret_cast<uint8_t*>(mesh.ebo.data()) + p.ebo_offset;
  const size_t triangle_bytes = 3 * width;
  const size_t split = p.ebo_split >= 0 ? std::min<size_t>(p.ebo_split / 3, triangles) : triangles;
  auto is_hidden = [&](size_t t) {
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t v = ReadIndex(base + t * triangle_bytes + k * width, width);
      if (v >= hidden.size() || !hidden[v]) return false;
    }
    return true;
  };
  std::vector<uint8_t> shown_lead, shown_rest, gone;
  for (size_t t = 0; t < triangles; ++t) {
    std::vector<uint8_t>& to = is_hidden(t) ? gone : (t < split ? shown_lead : shown_rest);
    to.insert(to.end(), base + t * triangle_bytes, base + (t + 1) * triangle_bytes);
  }
  uint8_t* out = base;
  for (const auto* part : {&shown_lead, &shown_rest, &gone}) {
    if (!part->empty()) std::memcpy(out, part->data(), part->size());
    out += part->size();
  }
  if (p.ebo_split >= 0) p.ebo_split = static_cast<int32_t>(shown_lead.size() / width);
  limit = static_cast<int32_t>((shown_lead.size() + shown_rest.size()) / width);
  return true;
}

void Prepare(Info& info) {
  info.primitive = nullptr;
  info.share_positions.clear();
  MeshComponentObject& object = *info.mesh_object;
  const std::shared_ptr<kelo::Mesh>& mesh = object.m_draw_mesh;
  if (!mesh) return;
  for (size_t i = 0; i < mesh->primitives.size(); ++i) {
    if (mesh->primitives[i].name != info.drawcall_name) continue;
    info.primitive = &mesh->primitives[i];
    info.primitive_index = i;
  }
  if (!info.primitive) return;
  kelo::MeshPrimitive& p = mesh->primitives[info.primitive_index];
  info.prepared_mesh = mesh;
  if (p.topology.size() >= 2)
    KLOGE(LOG_MODULE_AVT, "{}: the drawcall is combined from multiple meshes", "UpdateShareNormal");
  static const auto& kNoMap = *new std::vector<int32_t>();
  const std::vector<int32_t>& map = p.topology.empty() ? kNoMap : p.topology.begin()->second.vertex_map;
  info.share_positions = FindPositions(map, info.share_vertex, DynamicVertices(*mesh, p));
  if (info.hide_vertex.empty()) return;
  std::vector<bool> hidden(p.vert_count, false);
  for (const auto& positions : FindPositions(map, info.hide_vertex, p.vert_count))
    for (int32_t position : positions) hidden[static_cast<size_t>(position)] = true;
  int32_t limit = 0;
  if (!HideTriangles(*mesh, p, hidden, limit)) {
    KLOGE(LOG_MODULE_AVT, "{}: draw call {} has indices outside its mesh, nothing is hidden", "UpdateShareNormal",
          info.drawcall_name);
    return;
  }
  object.m_index_count_limits[info.drawcall_name] = limit;
  if (mesh->static_ebo) {
    kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, mesh->static_ebo);
    mesh->static_ebo = 0;
    mesh->index_tops.clear();
  }
}

// Prepared on the mesh the object draws now, with one position list per share index.
bool IsPrepared(const Info& info) {
  if (!info.primitive || info.share_positions.size() != info.share_vertex.size()) return false;
  const std::shared_ptr<kelo::Mesh>& mesh = info.mesh_object->m_draw_mesh;
  return mesh && !info.prepared_mesh.owner_before(mesh) && !mesh.owner_before(info.prepared_mesh) &&
         info.primitive_index < mesh->primitives.size() &&
         info.primitive == &mesh->primitives[info.primitive_index];
}

// The record's first vertex in its drawn mesh's blended stream; null when not prepared.
int16_t* FirstVertex(const Info& info) {
  if (!IsPrepared(info)) return nullptr;
  return info.mesh_object->m_draw_mesh->dyn_work.data() + kelo::GetVertexIndexAfterSort(*info.primitive, 0);
}

// The first vertices of a group's records, looked up once per frame: groups have a few members.
class GroupVertices {
 public:
  explicit GroupVertices(const std::vector<Info>& group) : group_(group) {
    for (size_t j = 0; j < std::min(group.size(), kCached); ++j) cached_[j] = FirstVertex(group[j]);
  }
  int16_t* operator()(size_t j) const { return j < kCached ? cached_[j] : FirstVertex(group_[j]); }

 private:
  static constexpr size_t kCached = 16;
  const std::vector<Info>& group_;
  int16_t* cached_[kCached] = {};
};

}  // namespace

void Instance::UpdateShareNormalInfos(std::shared_ptr<SceneParams> scene) {
  auto& groups = state->share_normal_infos;
  groups.clear();
  for (const auto& object : mesh_objects) {
    object->m_normal_excluded_vertices.clear();
    object->m_index_count_limits.clear();
  }
  if (!scene || scene->share_normal_infos.empty()) return;

  std::unordered_map<std::string, NamePattern> patterns;
  std::unordered_map<std::string, bool> invalid;
  for (const ShareNormalInfo& group : scene->share_normal_infos) {
    for (const ShareNormalInfo::MeshInfo& member : group.mesh_infos) {
      if (patterns.count(member.mesh) || invalid.count(member.mesh)) continue;
      try {
        patterns.emplace(member.mesh, NamePattern(member.mesh));
      } catch (const NamePatternError& e) {
        invalid.emplace(member.mesh, true);
        KLOGE(LOG_MODULE_AVT, "{}: mesh pattern {} is invalid, its groups are left out: {}", "UpdateShareNormalInfos",
              member.mesh, e.what());
      }
    }
  }

  // The last whole match over the objects, each object's draw calls before its combined names.
  std::unordered_map<std::string, std::pair<std::string, std::shared_ptr<MeshComponentObject>>> matches;
  auto match = [&](const std::string& name, const std::shared_ptr<MeshComponentObject>& object) {
    for (const auto& [text, pattern] : patterns)
      if (pattern.Matches(name)) matches[text] = {name, object};
  };
  for (const auto& object : mesh_objects) {
    if (object->m_draw_mesh)
      for (const kelo::MeshPrimitive& p : object->m_draw_mesh->primitives) match(p.name, object);
    for (const auto& [name, members] : object->m_drawcall_combine_groups) match(name, object);
  }

  for (const ShareNormalInfo& group : scene->share_normal_infos) {
    const auto& members = group.mesh_infos;
    const bool whole = std::all_of(members.begin(), members.end(), [&](const ShareNormalInfo::MeshInfo& m) {
      return matches.count(m.mesh) && m.share_vertex.size() == members.front().share_vertex.size();
    });
    if (!whole) continue;
    std::vector<Info> records;
    for (const ShareNormalInfo::MeshInfo& member : members) {
      const auto& [name, object] = matches.at(member.mesh);
      Info info;
      info.share_vertex = member.share_vertex;
      info.hide_vertex = member.hide_vertex;
      info.drawcall_name = name;
      info.mesh_object = object;
      if (!member.disable_vertex.empty()) object->m_normal_excluded_vertices[name] = member.disable_vertex;
      records.push_back(std::move(info));
    }
    groups.push_back(std::move(records));
  }
}

void Instance::UpdateShareNormal() {
  for (std::vector<Info>& group : state->share_normal_infos) {
    if (group.empty()) continue;
    for (Info& info : group) {
      if (!IsPrepared(info)) Prepare(info);
      if (IsPrepared(info)) info.mesh_object->m_draw_mesh->dyn_dirty = true;
    }
    const GroupVertices first(group);
    // The first prepared record's copies give the positions.
    size_t reference = 0;
    while (reference < group.size() && !first(reference)) ++reference;
    const size_t shares = group.front().share_vertex.size();
    for (size_t i = 0; i < shares; ++i) {
      double sum[3] = {0.0, 0.0, 0.0};
      for (size_t j = 0; j < group.size(); ++j) {
        const int16_t* base = first(j);
        if (!base || group[j].share_positions[i].empty()) continue;
        const int16_t* v = base + kValuesPerVertex * group[j].share_positions[i].front();
        for (int k = 0; k < 3; ++k) sum[k] += v[kNormalOffset + k];
      }
      const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
      if (length > 0.0) {
        const double unit = 1.0 / length;
        int16_t normal[3];
        for (int k = 0; k < 3; ++k)
          normal[k] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(sum[k] * unit * 32767.0)));
        for (size_t j = 0; j < group.size(); ++j) {
          int16_t* base = first(j);
          if (!base) continue;
          for (int32_t position : group[j].share_positions[i])
            std::memcpy(base + kValuesPerVertex * position + kNormalOffset, normal, sizeof(normal));
        }
      }
      if (reference == group.size() || group[reference].share_positions[i].empty()) continue;
      const int16_t* from = first(reference) + kValuesPerVertex * group[reference].share_positions[i].front() + kPositionOffset;
      for (size_t j = reference + 1; j < group.size(); ++j) {
        int16_t* base = first(j);
        if (!base) continue;
        for (int32_t position : group[j].share_positions[i])
          std::memmove(base + kValuesPerVertex * position + kPositionOffset, from, 3 * sizeof(int16_t));
      }
    }
  }
}

}  // namespace Controller
