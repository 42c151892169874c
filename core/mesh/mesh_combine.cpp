// Copying and merging draw calls between meshes, and the shared-normal groups of a mesh.
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "core/mesh/mesh.h"
#include "utils/log.h"

namespace kelo {
namespace {

// Starts and offsets are stored in 32 bits, so the grown arrays may not exceed this many bytes.
constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();

// A byte range [offset, offset + bytes) inside an array of `size` bytes, in 64-bit.
bool Inside(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

template <class V>
uint64_t Bytes(const V& v) {
  return static_cast<uint64_t>(v.size()) * sizeof(typename V::value_type);
}

template <class V>
uint8_t* BytePtr(V& v) {
  return reinterpret_cast<uint8_t*>(v.data());
}
template <class V>
const uint8_t* BytePtr(const V& v) {
  return reinterpret_cast<const uint8_t*>(v.data());
}

// An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
void CopyBytes(void* dst, const void* src, uint64_t n) {
  if (n) std::memcpy(dst, src, static_cast<size_t>(n));
}

uint32_t ReadIndex(const AlignedVector<uint16_t>& ebo, uint64_t elem, bool wide) {
  if (!wide) return ebo[elem];
  return static_cast<uint32_t>(ebo[elem]) | (static_cast<uint32_t>(ebo[elem + 1]) << 16);
}

// elem counts 16-bit elements. A wide 70000 is stored as 4464 and then 1, the order ReadIndex
// expects.
void WriteIndex(AlignedVector<uint16_t>& ebo, uint64_t elem, bool wide, uint32_t value) {
  ebo[elem] = static_cast<uint16_t>(value & 0xFFFF);
  if (wide) ebo[elem + 1] = static_cast<uint16_t>(value >> 16);
}

// Slot offsets inside the vertex record stay as they are; only the record's place and size change.
// A static slot at offset 16 with base 4800 starts at 4816.
void PlaceSlots(MeshPrimitive& n, uint32_t dyn_base, uint32_t dyn_stride, uint32_t static_base,
                uint32_t static_stride) {
  for (unsigned i = 0; i < kAttribSlots; ++i) {
    VertexAttrib& a = n.attribs[i];
    const bool dynamic = n.IsDynamicSlot(i);
    a.start = a.offset + (dynamic ? dyn_base : static_base);
    a.stride = dynamic ? dyn_stride : static_stride;
  }
}

// Whether a primitive's vertex and index data lie inside src's arrays under the given strides.
bool SourceFits(const Mesh& src, const MeshPrimitive& p, uint32_t dyn_stride, uint32_t static_stride,
                uint8_t first_static) {
  // The start of the position slot stands for the start of the dynamic records, and that of the
  // first static slot for the static ones. The 64-bit count keeps the products from wrapping.
  const uint64_t vc = p.vert_count;
  if (p.is_dynamic && !Inside(p.attribs[kAttribPosition].start, vc * dyn_stride, Bytes(src.vbo_dyn)))
    return false;
  if (!Inside(p.attribs[first_static].start, vc * static_stride, Bytes(src.vbo_static))) return false;
  return Inside(p.ebo_offset, static_cast<uint64_t>(p.index_count) * p.IndexWidth(), Bytes(src.ebo));
}

}  // namespace

// Groups count in the name order of the map, and the first one listing the draw call decides. With
// groups "body" and "head", a draw call of "head" gets 1. One found in no group gets 0, like the
// members of the first group.
int Mesh::GroupOrdinal(const std::string& dc_name) const {
  int ordinal = 0;
  for (const auto& [group_name, group] : vertex_groups) {
    if (std::find(group.dc_names.begin(), group.dc_names.end(), dc_name) != group.dc_names.end())
      return ordinal;
    ++ordinal;
  }
  return 0;
}

// Checks everything before the first resize, so a refusal leaves this mesh unchanged. Vertex
// records and indices are copied byte for byte; only places inside the mesh-level arrays are
// rewritten.
bool Mesh::PushPrimitive(const Mesh& src, const MeshPrimitive& p) {
  uint32_t dyn_stride = 0, static_stride = 0;
  p.GetVertexStride(dyn_stride, static_stride);
  const uint8_t first_static = p.GetFirstStaticAttr();
  const uint64_t vc = p.vert_count;
  const uint64_t dyn_bytes = p.is_dynamic ? vc * dyn_stride : 0;
  const uint64_t static_bytes = vc * static_stride;
  const uint64_t index_bytes = static_cast<uint64_t>(p.index_count) * p.IndexWidth();
  const uint64_t dyn_base = Bytes(vbo_dyn), static_base = Bytes(vbo_static), ebo_base = Bytes(ebo);
  if (!SourceFits(src, p, dyn_stride, static_stride, first_static) || dyn_bytes % 2 ||
      dyn_base + dyn_bytes > kMaxU32 || static_base + static_bytes > kMaxU32 ||
      ebo_base + index_bytes > kMaxU32) {
    KLOGE(LOG_MODULE_KELO, "drawcall {} does not fit its mesh arrays, not copied", p.name);
    return false;
  }

  // Positions are held as offsets across the resizes and pointers are taken afterwards, so src may
  // be this mesh itself.
  MeshPrimitive n = p;
  const uint32_t s0 = p.attribs[kAttribPosition].start;
  const uint32_t s_first = p.attribs[first_static].start;
  vbo_static.resize(static_cast<size_t>(static_base + static_bytes));
  vbo_dyn.resize(static_cast<size_t>((dyn_base + dyn_bytes) / 2));
  if (p.is_dynamic) {
    CopyBytes(BytePtr(vbo_dyn) + dyn_base, BytePtr(src.vbo_dyn) + s0, dyn_bytes);
    // dst_offset counts from the start of vbo_dyn, so it moves with the vertices. With s0 = 1600
    // and an empty target, the wrapped shift turns 1632 into 32. src_offset stays, because the
    // deltas were copied along with the primitive.
    const uint32_t shift = static_cast<uint32_t>(dyn_base) - s0;  // wraps like the offsets do
    for (MorphTarget& t : n.morph.targets)
      for (MorphTargetBlock& b : t.blocks) b.dst_offset += shift;
  }
  CopyBytes(BytePtr(vbo_static) + static_base, BytePtr(src.vbo_static) + s_first, static_bytes);
  PlaceSlots(n, static_cast<uint32_t>(dyn_base), dyn_stride, static_cast<uint32_t>(static_base), static_stride);

  n.ebo_offset = static_cast<uint32_t>(ebo_base);
  ebo.resize(static_cast<size_t>((ebo_base + index_bytes) / 2));
  CopyBytes(BytePtr(ebo) + ebo_base, BytePtr(src.ebo) + p.ebo_offset, index_bytes);
  // Comes last, since p may refer to an element of primitives that a reallocation would move.
  primitives.push_back(std::move(n));
  return true;
}

// An empty list succeeds without adding anything. The draw calls must share the vertex layout of
// the one sorted first, whose strides are used to read them all.
bool Mesh::PushPrimitive(const Mesh& src, const std::string& name, std::vector<const MeshPrimitive*> list) {
  if (list.empty()) return true;
  for (const MeshPrimitive* p : list) {
    if (!p) {
      KLOGE(LOG_MODULE_KELO, "combine drawcalls to {}: null drawcall", name);
      return false;
    }
    // Only the first topology entry of each draw call is carried over below, so one with several
    // is refused.
    if (p->topology.size() >= 2) {
      KLOGE(LOG_MODULE_KELO, "drawcall combined from more than one mesh is not allow to combine again: {}",
            p->name);
      return false;
    }
  }
  std::sort(list.begin(), list.end(), [&src](const MeshPrimitive* a, const MeshPrimitive* b) {
    return src.GroupOrdinal(a->name) < src.GroupOrdinal(b->name);
  });
  std::string names;
  for (const MeshPrimitive* p : list) names += (names.empty() ? "" : ",") + p->name;
  KLOGI(LOG_MODULE_KELO, "combine drawcalls [{}] to {}", names, name);

  // Slots, scales, bounding and sclera_scale come from the first draw call after sorting. Counts,
  // morph data and topology are cleared and rebuilt from the whole list.
  MeshPrimitive c = *list.front();
  c.name = name;
  c.vert_count = c.ebo_offset = c.index_count = 0;
  c.ebo_split = -1;
  c.is_ebo_32bit = 0;
  c.morph = MorphData{};
  c.topology.clear();
  uint32_t dyn_stride = 0, static_stride = 0;
  c.GetVertexStride(dyn_stride, static_stride);
  const uint8_t first_static = c.GetFirstStaticAttr();
  if (!c.is_dynamic) dyn_stride = 0;

  // The whole list is checked before the arrays grow, so a refusal here leaves this mesh
  // unchanged.
  uint64_t total_vertices = 0, total_indices = 0;
  for (const MeshPrimitive* p : list) {
    if (!SourceFits(src, *p, dyn_stride, static_stride, first_static)) {
      KLOGE(LOG_MODULE_KELO, "drawcall {} does not fit its mesh arrays, not combined into {}", p->name, name);
      return false;
    }
    total_vertices += p->vert_count;
    total_indices += p->index_count;
  }
  // Depends on the merged total, not on the width of the sources. With 65535 vertices the largest
  // index is 65534, so 0xFFFF does not occur among the 16-bit indices.
  const bool wide = total_vertices > 65535;
  const uint64_t width = wide ? 4 : 2;
  const uint64_t dyn_base = Bytes(vbo_dyn), static_base = Bytes(vbo_static), ebo_base = Bytes(ebo);
  // Testing the totals first matters: once they fit in 32 bits, the 64-bit products after them
  // cannot wrap.
  if (total_vertices > kMaxU32 || total_indices > kMaxU32 ||
      dyn_base + total_vertices * dyn_stride > kMaxU32 || (total_vertices * dyn_stride) % 2 ||
      static_base + total_vertices * static_stride > kMaxU32 || ebo_base + total_indices * width > kMaxU32) {
    KLOGE(LOG_MODULE_KELO, "combined drawcall {} is too large", name);
    return false;
  }
  c.vert_count = static_cast<uint32_t>(total_vertices);
  c.index_count = static_cast<uint32_t>(total_indices);
  c.is_ebo_32bit = wide ? 1 : 0;
  c.ebo_offset = static_cast<uint32_t>(ebo_base);
  vbo_static.resize(static_cast<size_t>(static_base + total_vertices * static_stride));
  vbo_dyn.resize(static_cast<size_t>((dyn_base + total_vertices * dyn_stride) / 2));
  ebo.resize(static_cast<size_t>((ebo_base + total_indices * width) / 2));

  uint64_t base_vertex = 0;
  uint64_t write_elem = ebo_base / 2;
  for (const MeshPrimitive* p : list) {
    const uint64_t vc = p->vert_count;
    const uint32_t p_start = p->attribs[kAttribPosition].start;
    if (p->is_dynamic && dyn_stride) {
      const uint64_t dst = dyn_base + base_vertex * dyn_stride;
      CopyBytes(BytePtr(vbo_dyn) + dst, BytePtr(src.vbo_dyn) + p_start, vc * dyn_stride);
      // The first dynamic draw call with morph targets sets their number and names for the merged
      // one.
      if (c.morph.targets.empty()) {
        c.morph.names = p->morph.names;
        c.morph.targets.resize(p->morph.targets.size());
      }
      // Both shifts are taken before this draw call's deltas are appended. If 320 bytes of deltas
      // are already there, a block with src_offset 16 ends up at 336.
      const uint32_t dst_shift = static_cast<uint32_t>(dst) - p_start;
      const auto src_shift = static_cast<uint32_t>(c.morph.deltas.size());
      // Targets are matched by position in the list, not by name; those beyond the shorter list
      // get no blocks.
      const size_t targets = std::min(c.morph.targets.size(), p->morph.targets.size());
      for (size_t t = 0; t < targets; ++t)
        for (MorphTargetBlock b : p->morph.targets[t].blocks) {
          b.dst_offset += dst_shift;
          b.src_offset += src_shift;
          c.morph.targets[t].blocks.push_back(b);
        }
      c.morph.deltas.insert(c.morph.deltas.end(), p->morph.deltas.begin(), p->morph.deltas.end());
    }
    CopyBytes(BytePtr(vbo_static) + static_base + base_vertex * static_stride,
              BytePtr(src.vbo_static) + p->attribs[first_static].start, vc * static_stride);
    const bool p_wide = p->is_ebo_32bit != 0;
    const uint64_t read_elem = p->ebo_offset / 2;
    for (uint64_t i = 0; i < p->index_count; ++i) {
      const uint32_t index = ReadIndex(src.ebo, read_elem + i * (p_wide ? 2 : 1), p_wide);
      // Indices count from their own draw call's first vertex, so index 7 behind 100 earlier
      // vertices becomes 107. Sources of either width are written in the merged width.
      WriteIndex(ebo, write_elem, wide, static_cast<uint32_t>(index + base_vertex));
      write_elem += wide ? 2 : 1;
    }
    // Maps with the same key are joined in list order, the order in which the vertices are laid
    // out.
    if (!p->topology.empty()) {
      const auto& [key, topo] = *p->topology.begin();
      VertexTopology& out = c.topology[key];
      out.name = key;
      out.vertex_map.insert(out.vertex_map.end(), topo.vertex_map.begin(), topo.vertex_map.end());
    }
    base_vertex += vc;
  }
  PlaceSlots(c, static_cast<uint32_t>(dyn_base), dyn_stride, static_cast<uint32_t>(static_base), static_stride);
  primitives.push_back(std::move(c));
  return true;
}

// Finds the vertices of each dynamic draw call that were split from the same shared vertex and
// appends their positions in vbo_dyn as a group to share_normal_groups.
void Mesh::UpdateCombineNormalInfo() {
  std::vector<std::pair<int32_t, int32_t>> by_id;  // (shared vertex id, element index)
  for (const MeshPrimitive& p : primitives) {
    if (!p.is_dynamic) continue;
    const int32_t base = GetVertexIndexAfterSort(p, 0);
    if (base < 0) {
      KLOGE(LOG_MODULE_KELO, "vertex index after sort is invalid: {}", p.name);
      continue;
    }
    int64_t k = 0;
    for (const auto& [key, topo] : p.topology) {
      by_id.clear();
      for (size_t i = 0; i < topo.vertex_map.size(); ++i) {
        // A dynamic vertex takes 8 elements of 16 bits. With base 800, vertex 3 lies at 824.
        const int64_t element = base + 8 * (k + static_cast<int64_t>(i));
        if (topo.vertex_map[i] < 0 || element > std::numeric_limits<int32_t>::max()) continue;
        by_id.emplace_back(topo.vertex_map[i], static_cast<int32_t>(element));
      }
      // Sorting puts equal ids side by side. The map {5, 7, 5} at base 800 gives the group 800,
      // 816; id 7 occurs once and forms none.
      std::sort(by_id.begin(), by_id.end());
      for (size_t i = 0; i < by_id.size();) {
        size_t j = i;
        while (j < by_id.size() && by_id[j].first == by_id[i].first) ++j;
        if (j - i >= 2) {
          std::vector<int32_t>& group = share_normal_groups.emplace_back();
          for (size_t q = i; q < j; ++q) group.push_back(by_id[q].second);
        }
        i = j;
      }
      // Advances by the full map size, including skipped entries, so the next topology starts at
      // its own first vertex. As by_id is cleared for each topology, equal ids of different ones
      // are not joined.
      k += static_cast<int64_t>(topo.vertex_map.size());
    }
  }
}

}  // namespace kelo
