/*
 * Applies weighted blendshape deltas to 16-bit vertex data and, for a nonzero mode, recomputes the
 * normals. Two paths share the helpers: bulk data with 6 values per vertex, driven by a plan built
 * from its header, and Mesh primitives with 8. Both start each call from the unchanged base
 * arrays, add deltas in dyn_work, gather face normals in float_work and write them back to
 * dyn_work. From mode 2 up, normals are also summed over groups of vertices before the write-back.
 * The bulk path then uploads, while the mesh path marks its data dirty.
 */
#include "core/mesh/blendshape_eval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "core/mesh/bs_gl_upload.h"
#include "utils/fast_mad.h"
#include "utils/log.h"

namespace kelo {
namespace {

// The weight a blendshape is applied with; false when it is skipped (tiny or NaN).
bool EffectiveWeight(float w, float& out) {
  // Written as a negated >= because a NaN fails every comparison and so is skipped as well.
  if (!(std::fabs(w) >= 1e-6f)) return false;
  // Only the upper side is capped: 1.5 becomes 1, while -2 stays -2.
  out = std::min(w, 1.0f);
  return true;
}

// dst[0..n) += deltas; the aligned kernel only where alignment and padding are proven.
void AddDeltas(int16_t* dst_base, size_t dst_size, size_t dst_elem, const int16_t* src_base, size_t src_size,
               size_t src_elem, uint32_t n, float weight) {
  // Rounded up to whole groups of eight values, so 9 becomes 16. The aligned kernel is chosen only
  // if that whole padded range lies inside both arrays.
  const size_t padded = (size_t{n} + 7) / 8 * 8;
  int16_t* dst = dst_base + dst_elem;
  const int16_t* src = src_base + src_elem;
  // Eight 16-bit values are 16 bytes, the alignment of the arrays' first element, so an offset
  // divisible by 8 is itself aligned.
  const bool aligned = dst_elem % 8 == 0 && src_elem % 8 == 0 && dst_elem + padded <= dst_size &&
                       src_elem + padded <= src_size;
  if (aligned)
    fast_mad_s16_kelo(dst, src, static_cast<int>(n), &weight);
  else
    fast_mad_s16_unaligned_kelo(dst, src, static_cast<int>(n), &weight);
}

glm::vec3 PositionAt(const int16_t* dyn, size_t elem) {
  return glm::vec3(dyn[elem], dyn[elem + 1], dyn[elem + 2]);
}

void Add(float* slot, const glm::vec3& v) {
  slot[0] += v.x;
  slot[1] += v.y;
  slot[2] += v.z;
}

// Adds a triangle's face normal to the normal slots of its three vertices.
void AccumulateFace(int mode, const glm::vec3& pa, const glm::vec3& pb, const glm::vec3& pc, float* na, float* nb,
                    float* nc) {
  // Mode 1 adds the raw cross product, so a triangle counts by its area. The other modes also
  // weight it by the triangle's angle at each corner, so how a flat surface is cut into triangles
  // matters less.
  if (mode == 1) {
    const glm::vec3 n = glm::cross(pa - pb, pc - pb);
    Add(na, n);
    Add(nb, n);
    Add(nc, n);
    return;
  }
  const glm::vec3 n = glm::cross(pa - pb, pb - pc);
  const float len = glm::length(n);
  // A triangle with almost no area is dropped before the divisions below, which would otherwise
  // divide by a length near zero.
  if (len < 1e-6f) return;
  const glm::vec3 unit = n / len;
  const glm::vec3 ab = glm::normalize(pb - pa), ac = glm::normalize(pc - pa), bc = glm::normalize(pc - pb);
  // Rounding can push a dot product slightly past 1, where acos gives NaN; the clamp prevents
  // that.
  auto angle = [](float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); };
  Add(na, angle(glm::dot(ab, ac)) * unit * len);
  Add(nb, angle(glm::dot(-ab, bc)) * unit * len);
  Add(nc, angle(glm::dot(-ac, -bc)) * unit * len);
}

// Normalises an accumulated normal in unscaled space and stores it as 16-bit values.
void WriteBackNormal(const float* acc, const std::array<float, 3>& scales, int16_t* out) {
  // Unequal axis scales would tilt the normal, so they are divided out before normalising. With
  // scales of 1, (3,0,4) has length 5 and is stored as (19660, 0, 26213).
  glm::vec3 n(acc[0] / scales[0], acc[1] / scales[1], acc[2] / scales[2]);
  const float len = glm::length(n);
  // A zero or non-finite length is stored as a zero normal, since converting NaN to an integer is
  // undefined.
  if (len > 0.0f && std::isfinite(len))
    n /= len;
  else
    n = glm::vec3(0.0f);
  out[0] = static_cast<int16_t>(n.x * 32767.0f);
  out[1] = static_cast<int16_t>(n.y * 32767.0f);
  out[2] = static_cast<int16_t>(n.z * 32767.0f);
}

// Gives every vertex of a group the sum of the group's normals. The sum is complete before
// anything is written, so no member reads an already replaced value. Starts {0, 16} with offset 4
// read values 4 to 6 and 20 to 22, and both places receive the total. Starts outside the array are
// passed over.
void SumGroup(float* work, size_t size, const std::vector<int32_t>& starts, int slot_offset) {
  float sum[3] = {0, 0, 0};
  for (int32_t e : starts) {
    if (e < 0 || size_t(e) + slot_offset + 3 > size) continue;
    for (int c = 0; c < 3; ++c) sum[c] += work[e + slot_offset + c];
  }
  for (int32_t e : starts) {
    if (e < 0 || size_t(e) + slot_offset + 3 > size) continue;
    for (int c = 0; c < 3; ++c) work[e + slot_offset + c] = sum[c];
  }
}

// Package records: 6 values per vertex, normal at +3.
void WriteBackPackage(CBSBulkData& data, const BSDrawCallPlan& p) {
  for (int32_t v = 0; v < p.vertex_count; ++v) {
    const size_t e = size_t(p.start) + 6 * size_t(v);
    WriteBackNormal(&data.float_work[e + 3], p.scales, &data.dyn_work[e + 3]);
  }
}

// Clears this drawcall's normals first, because float_work was just filled from the base data and
// the faces only add to it.
void AccumulatePackage(CBSBulkData& data, const BSDrawCallPlan& p, int mode) {
  for (int32_t v = 0; v < p.vertex_count; ++v) {
    float* slot = &data.float_work[size_t(p.start) + 6 * size_t(v) + 3];
    slot[0] = slot[1] = slot[2] = 0.0f;
  }
  const uint32_t step = p.ebo_32bit ? 2 : 1;
  for (uint32_t t = 0; t < p.triangles; ++t) {
    size_t vert[3];
    for (int k = 0; k < 3; ++k) {
      const size_t e = p.ebo_elem + (size_t(t) * 3 + k) * step;
      // A 32-bit index takes two 16-bit elements, low half first: the elements 1 and 1 give 65537.
      const uint32_t index = p.ebo_32bit ? (data.ebo[e] | (uint32_t{data.ebo[e + 1]} << 16)) : data.ebo[e];
      vert[k] = size_t(p.start) + 6 * size_t(index);  // every index was checked against the range
    }
    const int16_t* dyn = data.dyn_work.data();
    float* work = data.float_work.data();
    AccumulateFace(mode, PositionAt(dyn, vert[0]), PositionAt(dyn, vert[1]), PositionAt(dyn, vert[2]),
                   work + vert[0] + 3, work + vert[1] + 3, work + vert[2] + 3);
  }
}

}  // namespace

bool EvaluateBlendshapeGeometry(CBSBulkData& data, const nlohmann::json& header, const std::vector<float>& weights,
                                int count, int mode) {
  // The plan is kept for as long as the same header object comes in and valid stays set. Code that
  // edits a header in place must clear valid, or the old plan is used.
  if (data.plan.header != &header || !data.plan.valid) {
    if (!BuildBlendshapePlan(header, data, data.plan)) return false;
  }
  const size_t size = data.vbo_dyn.size();
  // Deltas are added to a fresh copy of the base, so weights do not pile up from call to call.
  if (size) std::memcpy(data.dyn_work.data(), data.vbo_dyn.data(), size * sizeof(int16_t));
  if (mode != 0 && size) std::memcpy(data.float_work.data(), data.vbo_dyn_float.data(), size * sizeof(float));
  count = std::clamp(count, 0, static_cast<int>(std::min<size_t>(weights.size(), 1 << 30)));

  for (const BSDrawCallPlan& p : data.plan.drawcalls) {
    const int targets = std::min(count, p.blendshapes);
    for (int j = 0; j < targets; ++j) {
      float w = 0;
      if (!EffectiveWeight(weights[j], w)) continue;
      // Consecutive entries bound the ranges of blendshape j, so the list needs one entry more
      // than there are blendshapes.
      const int32_t a = data.bs_padd_ranges[size_t(p.padd_first) + j];
      const int32_t b = data.bs_padd_ranges[size_t(p.padd_first) + j + 1];
      for (int32_t r = a; r < b; r += 3) {
        const int32_t* t = &data.bs_add_ranges[size_t(r)];
        // A range is destination byte offset, source byte offset and value count. The triple {24,
        // 16, 9} adds 9 values from element 8 to element 12, and takes the unaligned kernel since
        // 12 is not a multiple of 8.
        AddDeltas(data.dyn_work.data(), size, size_t(t[0] >> 1), data.bs_deltas.data(), data.bs_deltas.size(),
                  size_t(t[1] >> 1), uint32_t(t[2]), w);
      }
    }
    if (mode == 0) continue;
    AccumulatePackage(data, p, mode);
    if (mode < 2) {
      WriteBackPackage(data, p);
    } else {
      for (const auto& group : p.combined_normal) {
        if (group.empty()) continue;
        std::vector<int32_t> starts;
        starts.reserve(group.size());
        // Group entries are vertex numbers in the whole array, not relative to the drawcall's
        // start, so only the record size is applied.
        for (int32_t n : group) starts.push_back(6 * n);
        SumGroup(data.float_work.data(), size, starts, 3);
      }
    }
  }
  // From mode 2 up the write-back waits until all groups of all drawcalls are summed, as it reads
  // the sums from float_work.
  if (mode >= 2)
    for (const BSDrawCallPlan& p : data.plan.drawcalls) WriteBackPackage(data, p);
  return true;
}

bool ComputeBlendshapeGeometry(CBSBulkData* data, nlohmann::json* header, const std::vector<float>& weights,
                               int count, int mode) {
  if (!data || !header) return false;
  data->CheckDeviceAge();
  // Nothing is uploaded when no valid plan can be built; the upload takes the finished dyn_work.
  if (!EvaluateBlendshapeGeometry(*data, *header, weights, count, mode)) return false;
  UploadBlendshapeDynamicVBO(*data);
  return true;
}

namespace {

// Mesh records: 8 values per vertex, normal at +4.
void AccumulateMeshPrimitive(Mesh& mesh, const MeshPrimitive& p, int mode, const std::vector<char>* mask) {
  const int32_t start = GetVertexIndexAfterSort(p, 0);
  const uint32_t width = p.IndexWidth();
  // Checks the primitive's whole vertex and index ranges once, so the loop below only has to
  // compare each index with vert_count. Index offsets are in bytes and the array holds 16-bit
  // elements, hence the halving.
  if (start < 0 || size_t(start) + 8 * size_t(p.vert_count) > mesh.float_work.size() ||
      size_t(p.ebo_offset / 2) + size_t(p.index_count) * (width / 2) > mesh.ebo.size()) {
    KLOGE(LOG_MODULE_AVT, "{}: drawcall {} lies outside the mesh arrays", "ComputeBlendShapeNew", p.name);
    return;
  }
  if (p.index_count < 3) return;
  const int16_t* dyn = mesh.dyn_work.data();
  float* work = mesh.float_work.data();
  const size_t first = p.ebo_offset / 2;
  for (uint32_t t = 0; t < p.index_count / 3; ++t) {
    uint32_t v[3];
    for (int k = 0; k < 3; ++k) {
      const size_t e = first + (size_t(t) * 3 + k) * (width / 2);
      v[k] = width == 4 ? (mesh.ebo[e] | (uint32_t{mesh.ebo[e + 1]} << 16)) : mesh.ebo[e];
    }
    if (v[0] >= p.vert_count || v[1] >= p.vert_count || v[2] >= p.vert_count) continue;
    // Left out only when all three corners are masked; a triangle on the border of the excluded
    // area still counts.
    if (mask && (*mask)[v[0]] && (*mask)[v[1]] && (*mask)[v[2]]) continue;
    const size_t e0 = start + 8 * size_t(v[0]), e1 = start + 8 * size_t(v[1]), e2 = start + 8 * size_t(v[2]);
    AccumulateFace(mode, PositionAt(dyn, e0), PositionAt(dyn, e1), PositionAt(dyn, e2), work + e0 + 4,
                   work + e1 + 4, work + e2 + 4);
  }
}

// Vertices of a primitive whose shared vertex is listed as excluded.
std::vector<char> BuildMask(const MeshPrimitive& p, std::vector<int> excluded) {
  // Vertices beyond the end of the vertex map stay unmasked, and a primitive without topology
  // excludes nothing. The list is taken by value because it is sorted here for the binary search.
  std::vector<char> mask(p.vert_count, 0);
  if (p.topology.empty()) return mask;
  std::sort(excluded.begin(), excluded.end());
  const std::vector<int32_t>& map = p.topology.begin()->second.vertex_map;
  const size_t n = std::min<size_t>(map.size(), p.vert_count);
  for (size_t v = 0; v < n; ++v) mask[v] = std::binary_search(excluded.begin(), excluded.end(), map[v]);
  return mask;
}

}  // namespace

bool ComputeBlendShapeNew(Mesh* mesh, const std::vector<float>& weights, int count, int mode,
                          const BlendshapeExclusionMap& exclude) {
  if (!mesh) return false;
  const size_t size = mesh->vbo_dyn.size();
  // The work arrays must match the base array's size, as the copies below rely on it.
  if (mesh->vbo_dyn_float.size() != size || mesh->float_work.size() != size || mesh->dyn_work.size() != size) {
    mesh->vbo_dyn_float.assign(mesh->vbo_dyn.begin(), mesh->vbo_dyn.end());
    mesh->float_work.assign(size, 0.0f);
    mesh->dyn_work.assign(size, 0);
  }
  mesh->CheckDeviceAge();
  if (size) std::memcpy(mesh->dyn_work.data(), mesh->vbo_dyn.data(), size * sizeof(int16_t));
  // While there is no dynamic buffer yet, the stored normals are cleared in the float base. The
  // faces are added on top of that base and, unlike the bulk path, AccumulateMeshPrimitive clears
  // nothing itself.
  if (mode != 0 && mesh->dynamic_vbo == 0) {
    KLOGI(LOG_MODULE_AVT, "{}: clear original normal", "ComputeBlendShapeNew");
    for (size_t e = 0; e + 8 <= size; e += 8) mesh->vbo_dyn_float[e + 4] = mesh->vbo_dyn_float[e + 5] =
        mesh->vbo_dyn_float[e + 6] = 0.0f;
  }
  std::vector<int32_t> starts;  // first vertex start of each primitive, -1 for static ones
  if (mode != 0) {
    if (size) std::memcpy(mesh->float_work.data(), mesh->vbo_dyn_float.data(), size * sizeof(float));
    for (const MeshPrimitive& p : mesh->primitives)
      starts.push_back(p.is_dynamic ? static_cast<int32_t>(p.attribs[kAttribPosition].start >> 1) : -1);
    // The array's end closes the list, so the search for the next start below finds one for the
    // last dynamic primitive too.
    starts.push_back(static_cast<int32_t>(std::min<size_t>(size, 0x7fffffff)));
  }
  count = std::clamp(count, 0, static_cast<int>(std::min<size_t>(weights.size(), 1 << 30)));

  for (const MeshPrimitive& p : mesh->primitives) {
    if (!p.is_dynamic) continue;
    auto excluded = exclude.find(p.name);
    const int targets = std::min<int>(count, static_cast<int>(std::min<size_t>(p.morph.targets.size(), 1 << 30)));
    for (int j = 0; j < targets; ++j) {
      float w = 0;
      if (!EffectiveWeight(weights[j], w)) continue;
      for (const MorphTargetBlock& b : p.morph.targets[j].blocks) {
        // Offsets are in bytes and length is in 16-bit values. An odd source offset is refused
        // because the deltas are read as 16-bit values.
        const uint64_t dst = b.dst_offset / 2, src_bytes = b.src_offset;
        if (dst + b.length > size || src_bytes % 2 || src_bytes + 2 * uint64_t{b.length} > p.morph.deltas.size())
          continue;  // a block outside its arrays changes nothing
        AddDeltas(mesh->dyn_work.data(), size, size_t(dst), reinterpret_cast<const int16_t*>(p.morph.deltas.data()),
                  p.morph.deltas.size() / 2, size_t(src_bytes / 2), b.length, w);
      }
    }
    if (mode == 0) continue;
    std::vector<char> mask;
    if (excluded != exclude.end()) {
      if (p.topology.size() >= 2)
        KLOGE(LOG_MODULE_AVT, "{}: the drawcall is combined from multiple meshes", "ComputeBlendShapeNew");
      // Only the first topology's vertex map is used, hence the message above when there are
      // several.
      mask = BuildMask(p, excluded->second);
    }
    AccumulateMeshPrimitive(*mesh, p, mode, mask.empty() ? nullptr : &mask);
  }
  // Shared groups may span primitives, so they are summed only after every primitive has been
  // accumulated.
  if (mode >= 2)
    for (const auto& group : mesh->share_normal_groups) SumGroup(mesh->float_work.data(), size, group, 4);
  if (mode != 0) {
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
      if (starts[i] < 0) continue;
      int32_t next = -1;
      // A dynamic primitive reaches to the next dynamic start, past static ones. With starts {0,
      // -1, 80, 160}, the first writes ten normals from 0 to 72, the static one is skipped and the
      // third covers 80 to 152. This needs dynamic primitives in ascending order.
      for (size_t k = i + 1; k < starts.size() && next < 0; ++k) next = starts[k];
      const MeshPrimitive& p = mesh->primitives[i];
      for (int64_t v = starts[i]; v + 8 <= next && size_t(v) + 8 <= size; v += 8)
        WriteBackNormal(&mesh->float_work[v + 4], p.scales, &mesh->dyn_work[v + 4]);
    }
  }
  // No upload is called here; the flag marks dyn_work as changed.
  mesh->dyn_dirty = true;
  return true;
}

}  // namespace kelo
