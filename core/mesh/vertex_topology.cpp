/*
 * Fills a mesh's vertex groups and per-draw-call vertex maps from a JSON header and a text or
 * binary block of maps. Both entry points go through ReadTopology, whose order matters: groups
 * first, since GroupNameOf picks from them the key a map is stored under; then the maps; then the
 * split vertices, which are looked up through those maps. Header values of the wrong kind throw in
 * the helpers and are caught there once, whereas truncated map data just ends the reading.
 */
#include "core/mesh/vertex_topology.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/mesh/mesh_json.h"
#include "utils/log.h"

namespace kelo {
namespace {

constexpr const char* kUnknownName = "unknow name";

std::string DrawCallName(const nlohmann::json& dc) {
  if (!dc.is_object() || !dc.contains("name")) return kUnknownName;
  if (!dc["name"].is_string()) throw MeshFormatError("drawcall name is not a string");
  return dc["name"].get<std::string>();
}

const nlohmann::json& DrawCalls(const nlohmann::json& header) {
  // Callers get a reference, so the empty list has to outlive them; it is allocated once and never
  // destroyed.
  static const auto& kNone = *new nlohmann::json(nlohmann::json::array());
  if (!header.is_object() || !header.contains("drawcalls") || header["drawcalls"].is_null()) return kNone;
  if (!header["drawcalls"].is_array()) throw MeshFormatError("drawcalls is not a list");
  return header["drawcalls"];
}

std::vector<std::string> StringList(const nlohmann::json& v) {
  if (!v.is_array()) throw MeshFormatError("dc_names is not a list");
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) throw MeshFormatError("dc_names holds a non-string");
    out.push_back(e.get<std::string>());
  }
  return out;
}

void ReadVertexGroups(Mesh& mesh, const nlohmann::json& header) {
  if (!header.is_object() || !header.contains("vertex_groups")) return;
  const nlohmann::json& groups = header["vertex_groups"];
  auto read_group = [&mesh](const std::string& name, const nlohmann::json& body) {
    // A group already on the mesh is emptied and refilled, not merged.
    VertexGroup& g = mesh.vertex_groups[name];
    g.dc_names.clear();
    g.split_vertices.clear();
    if (!body.is_object()) return;
    if (body.contains("dc_names")) g.dc_names = StringList(body["dc_names"]);
    if (body.contains("split_vertices")) g.split_vertices = NewJsonGetVector<int32_t>(body, "split_vertices");
  };
  if (groups.is_object()) {
    for (auto it = groups.begin(); it != groups.end(); ++it) read_group(it.key(), it.value());
  } else if (groups.is_array()) {
    for (size_t i = 0; i < groups.size(); ++i) read_group(std::to_string(i), groups[i]);
  } else {
    // Neither object nor list: read_group sees a non-object body and leaves one memberless group
    // with an empty name.
    read_group("", groups);
  }
  // Non-dynamic draw calls belong to no group.
  for (const auto& dc : DrawCalls(header)) {
    // A missing is_dynamic reads as 0, so just the draw calls with a nonzero value stay in their
    // groups.
    if (JsonInt(dc, "is_dynamic", 0) != 0) continue;
    const std::string name = DrawCallName(dc);
    for (auto& [group_name, group] : mesh.vertex_groups) {
      auto it = std::find(group.dc_names.begin(), group.dc_names.end(), name);
      if (it != group.dc_names.end()) group.dc_names.erase(it);
    }
  }
}

// Key of a draw call's vertex map: its last group in key order, else its own name.
std::string GroupNameOf(const Mesh& mesh, const std::string& dc_name) {
  std::string key;
  for (const auto& [group_name, group] : mesh.vertex_groups)
    if (std::find(group.dc_names.begin(), group.dc_names.end(), dc_name) != group.dc_names.end()) key = group_name;
  return key.empty() ? dc_name : key;
}

void ReadSplitVertices(Mesh& mesh, const nlohmann::json& header) {
  for (const auto& dc : DrawCalls(header)) {
    const std::string name = DrawCallName(dc);
    // Each draw call also gets a group of its own name. Done before the maps are read, this could
    // change the key GroupNameOf picks.
    VertexGroup& group = mesh.vertex_groups[name];
    group.dc_names.push_back(name);
    const auto lists = NewJsonGetVector<std::vector<int32_t>>(dc, "combined_normal");
    if (lists.empty()) continue;
    const MeshPrimitive* p = mesh.GetMeshPrimitive(name);
    if (!p || p->topology.empty()) {
      KLOGE(LOG_MODULE_AVT, "combined_normal of drawcall {} has no vertex map", name);
      continue;
    }
    const std::vector<int32_t>& map = p->topology.begin()->second.vertex_map;
    for (const auto& e : lists) {
      if (e.empty() || e[0] < 0 || static_cast<size_t>(e[0]) >= map.size()) {
        KLOGE(LOG_MODULE_AVT, "combined_normal of drawcall {} names a vertex outside its map", name);
        continue;
      }
      // Only the first vertex of a list counts: for the list 5, 9 with map[5] = 2, shared vertex 2
      // is added.
      group.split_vertices.push_back(map[e[0]]);
    }
  }
}

void ReadTextMaps(Mesh& mesh, const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A record is four lines: name, map, and two that are skipped. The last record may lack those
  // two, so six lines still give two records.
  for (size_t r = 0; r < lines.size(); r += 4) {
    if (r + 1 >= lines.size()) break;
    std::istringstream first(lines[r]);
    std::string name;
    first >> name;
    MeshPrimitive* p = mesh.GetMeshPrimitiveNonConst(name);
    if (!p) continue;
    std::vector<int32_t>& map = p->topology[GroupNameOf(mesh, name)].vertex_map;
    std::istringstream values(lines[r + 1]);
    // Values are appended, and reading ends at the first token that is not a 32-bit integer: "3 4
    // x 5" adds 3 and 4.
    for (int32_t v; values >> v;) map.push_back(v);
  }
}

// Cursor over borrowed bytes, which must outlive it. pos_ must never pass the end, or size minus
// pos_ would wrap; Skip checks nothing itself and relies on a successful Fits before it.
class ByteReader {
 public:
  explicit ByteReader(const std::string& data) : data_(data) {}
  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }
  bool more() const { return pos_ < data_.size(); }
  bool Int(int32_t& out) {
    if (data_.size() - pos_ < 4) return false;
    uint32_t u;
    std::memcpy(&u, data_.data() + pos_, 4);  // little-endian host
    out = static_cast<int32_t>(u);
    pos_ += 4;
    return true;
  }
  // Room for `count` items of `size` bytes, checked in 64-bit.
  bool Fits(int32_t count, uint64_t size) const {
    // In 32-bit arithmetic a count of 1073741824 times 4 would wrap to 0 and pass.
    return count >= 0 && static_cast<uint64_t>(count) * size <= data_.size() - pos_;
  }
  const char* here() const { return data_.data() + pos_; }
  void Skip(uint64_t bytes) { pos_ += static_cast<size_t>(bytes); }

 private:
  const std::string& data_;
  size_t pos_ = 0;
};

// A record is a name length n, the name, a map size m, m integers, a length k, k bytes, a size r
// and r integers. With n = 4, m = 3, k = 0 and r = 2 it takes 4+4 + 4+12 + 4+0 + 4+8 = 40 bytes.
// The last two blocks are measured just to reach the next record.
void ReadBinaryMaps(Mesh& mesh, const std::string& data) {
  ByteReader in(data);
  KLOG_UNGATED(1, "vertex map size {}, begin {}, end {}", data.size(), fmt::ptr(data.data()),
               fmt::ptr(data.data() + data.size()));
  auto truncated = [&](int32_t count, size_t cur) {
    KLOG_UNGATED(4, "vertex map error, {}, cur {}, end {}", count, cur, in.size());
  };
  while (in.more()) {
    int32_t n = 0, m = 0, k = 0, r = 0;
    if (!in.Int(n) || !in.Fits(n, 1)) return truncated(n, in.pos());
    const std::string name(in.here(), static_cast<size_t>(n));
    in.Skip(static_cast<uint64_t>(n));
    KLOG_UNGATED(1, "name {}, cur {}", name, in.pos());
    // An unknown name does not end the loop: its sizes are still read, so that the next record is
    // found.
    MeshPrimitive* p = mesh.GetMeshPrimitiveNonConst(name);
    if (!p) KLOG_UNGATED(4, "drawcall {} not found", name);
    const size_t m_pos = in.pos();
    if (!in.Int(m)) return truncated(m, in.pos());
    KLOG_UNGATED(1, "map size {}, cur {}", m, m_pos);
    if (!in.Fits(m, 4)) return truncated(m, in.pos());
    if (p) {
      std::vector<int32_t>& map = p->topology[GroupNameOf(mesh, name)].vertex_map;
      // Replaces the map where the text reader appends. It stays even if the rest of the record is
      // truncated.
      map.resize(static_cast<size_t>(m));
      if (m) std::memcpy(map.data(), in.here(), static_cast<size_t>(m) * 4);
    }
    in.Skip(static_cast<uint64_t>(m) * 4);
    if (!in.Int(k) || !in.Fits(k, 1)) return truncated(k, in.pos());
    in.Skip(static_cast<uint64_t>(k));
    const size_t r_pos = in.pos();
    if (!in.Int(r)) return truncated(r, in.pos());
    KLOG_UNGATED(1, "reverse map size {}, cur {}", r, r_pos);
    if (!in.Fits(r, 4)) return truncated(r, in.pos());
    in.Skip(static_cast<uint64_t>(r) * 4);
  }
}

template <class ReadMaps>
bool ReadTopology(Mesh& mesh, const nlohmann::json& header, const std::string& maps, ReadMaps read_maps) {
  // Without maps the header is not looked at, so even a malformed one gives true.
  if (maps.empty()) return true;
  try {
    ReadVertexGroups(mesh, header);
    read_maps(mesh, maps);
    ReadSplitVertices(mesh, header);
    mesh.UpdateCombineNormalInfo();
    return true;
  } catch (const std::exception& e) {
    // Nothing is rolled back: groups and maps written before the throw stay on the mesh.
    KLOGE(LOG_MODULE_AVT, "vertex topology refused: {}", e.what());
    return false;
  }
}

}  // namespace

bool ReadMeshBinVertexTopology(Mesh& mesh, const nlohmann::json& header, const std::string& text) {
  return ReadTopology(mesh, header, text, ReadTextMaps);
}

bool ReadMeshBinVertexTopologyBinary(Mesh& mesh, const nlohmann::json& header, const std::string& data) {
  return ReadTopology(mesh, header, data, ReadBinaryMaps);
}

}  // namespace kelo
