/*
 * Builds mesh packages in memory: a JSON header plus one binary blob whose regions the header
 * locates by offset and size. Specs come from HeadSpec or from MakeSpec over draw calls such as
 * FloorQuad and BoxMesh, and WritePackage serialises them. Vertex data a spec leaves out is filled
 * by the Pkg formulas, which depend only on their arguments, so a test can recompute the expected
 * values.
 */
#include "support/mesh_package_writer.h"

#include <cmath>
#include <cstring>

namespace kelo::test {
namespace {

template <class T>
void Append(std::vector<uint8_t>& out, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

void Pad(std::vector<uint8_t>& out, size_t align) {
  while (out.size() % align) out.push_back(0);
}

// Clamping first keeps the result within -32767 to 32767, so the cast cannot overflow. Halves
// round away from zero: 0.5 gives 16383.5, stored as 16384.
int16_t Normalised(float value) { return static_cast<int16_t>(std::lround(std::fmax(-1.0f, std::fmin(1.0f, value)) * 32767.0f)); }

}  // namespace

// For non-negative arguments the result lies in -999 to 999, and 64-bit arithmetic leaves room for
// the cube. Draw call 1, vertex 2 has x = 5 and gives (-814, 337, -29).
int16_t PkgPosition(int dc, int v, int c) {
  const int64_t x = v + 3 * dc;  // a curved surface: no three vertices in a line
  const int64_t value = c == 0 ? x * 37 : c == 1 ? x * x * 53 + 11 * dc : x * x * x * 7 + x * 19;
  return static_cast<int16_t>(value % 1999 - 999);
}
// The first two components stay within -100 to 99 while the third is near 20000, so these normals
// point mostly along +z.
int16_t PkgNormal(int dc, int v, int c) {
  return static_cast<int16_t>((v * 7 + c * 3 + dc) % 200 - 100 + (c == 2 ? 20000 : 0));
}
int16_t PkgDelta(int target, int block, int value) {
  return static_cast<int16_t>((target * 31 + block * 17 + value * 7) % 401 - 200);
}

// Vertices are numbered row by row, two triangles to a cell. At width 4 the first cell gives 0, 1,
// 4 and 1, 5, 4. A grid under two vertices either way has no cells and gives an empty list.
std::vector<uint32_t> GridIndices(int w, int h) {
  std::vector<uint32_t> out;
  for (int y = 0; y + 1 < h; ++y)
    for (int x = 0; x + 1 < w; ++x) {
      const uint32_t a = y * w + x, b = a + 1, c = a + w, d = c + 1;
      out.insert(out.end(), {a, b, c, b, d, c});
    }
  return out;
}

PkgDrawCall FloorQuad(const std::string& name, float half, float y) {
  PkgDrawCall dc;
  dc.name = name;
  dc.positions = {{-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}};
  dc.normals.assign(4, {0.0f, 1.0f, 0.0f});
  dc.uvs = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  dc.vert_count = 4;
  dc.indices = {0, 1, 2, 0, 2, 3};  // counter-clockwise seen from above
  return dc;
}

PkgDrawCall BoxMesh(const std::string& name, std::array<float, 3> min, std::array<float, 3> max) {
  PkgDrawCall dc;
  dc.name = name;
  const std::array<float, 3> centre{(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2};
  const std::array<float, 3> half{(max[0] - min[0]) / 2, (max[1] - min[1]) / 2, (max[2] - min[2]) / 2};
  // Per face: the normal axis and sign; u and v are the next two axes, ordered so u x v = n.
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      const int a = (axis + 1) % 3, b = (axis + 2) % 3;
      // Swapping u and v on the negative side flips the winding, so both faces of an axis are
      // counter-clockwise seen from outside.
      const int u = sign > 0 ? a : b, v = sign > 0 ? b : a;
      // Corners are not shared between faces, as each face needs its own normal: a box has 24
      // vertices and 36 indices.
      const uint32_t first = static_cast<uint32_t>(dc.positions.size());
      for (auto [su, sv] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
        std::array<float, 3> p = centre;
        p[axis] += sign * half[axis];
        p[u] += su * half[u];
        p[v] += sv * half[v];
        std::array<float, 3> n{0.0f, 0.0f, 0.0f};
        n[axis] = sign;
        dc.positions.push_back(p);
        dc.normals.push_back(n);
        dc.uvs.push_back({(su + 1) / 2, (sv + 1) / 2});
      }
      dc.indices.insert(dc.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
  dc.vert_count = static_cast<int>(dc.positions.size());
  return dc;
}

PackageSpec HeadSpec(int blendshapes) {
  PackageSpec spec;
  spec.blendshape_cnt = blendshapes;
  PkgDrawCall face;
  face.name = "face";
  face.vert_count = 16;
  face.indices = GridIndices(4, 4);
  face.scales = {0.5f, 2.0f, 1.0f};
  face.streams = {{"SKEL0", 4}, {"WEIGHT0", 4}};
  // At six values a vertex, the first block covers vertices 0 to 7 and the second four vertices
  // from 8 + t % 4, which end at 15 at most, the last of the 16.
  for (int t = 0; t < blendshapes; ++t) face.targets.push_back({{0, 0, 6 * 8}, {8 + t % 4, 0, 6 * 4}});
  PkgDrawCall eyes;
  eyes.name = "eyes";
  eyes.vert_count = 8;
  eyes.indices = GridIndices(4, 2);
  for (int t = 0; t < blendshapes; ++t) eyes.targets.push_back({{4, 0, 24}});
  PkgDrawCall hair;
  hair.name = "hair";
  hair.dynamic = false;
  hair.vert_count = 6;
  hair.indices = GridIndices(3, 2);
  hair.streams = {{"dPds", 4}};
  spec.drawcalls = {face, eyes, hair};
  return spec;
}

PackageSpec MakeSpec(std::vector<PkgDrawCall> drawcalls, int blendshapes) {
  PackageSpec spec;
  spec.drawcalls = std::move(drawcalls);
  spec.blendshape_cnt = blendshapes;
  return spec;
}

Package WritePackage(const PackageSpec& spec) {
  std::vector<uint8_t> dyn, stat, ebo, deltas, add, padd;
  nlohmann::json drawcalls = nlohmann::json::array();
  int triples = 0;
  for (size_t i = 0; i < spec.drawcalls.size(); ++i) {
    const PkgDrawCall& dc = spec.drawcalls[i];
    const int id = static_cast<int>(i);
    nlohmann::json e = {{"name", dc.name},           {"count", dc.indices.size() / 3}, {"is_dynamic", dc.dynamic ? 1 : 0},
                        {"is_ebo_32bit", dc.ebo32 ? 1 : 0}, {"scales", dc.scales}};
    if (dc.write_vert_count) e["vert_count"] = dc.vert_count;
    std::vector<uint8_t>& pn = dc.dynamic ? dyn : stat;
    e["ofs_PN"] = pn.size();
    for (int v = 0; v < dc.vert_count; ++v) {
      // vert_count decides how many vertices are written: surplus positions are dropped, and
      // missing ones come from the formula as raw int16 values.
      const size_t at = static_cast<size_t>(v);
      for (int c = 0; c < 3; ++c)
        Append(pn, at < dc.positions.size() ? Normalised(dc.positions[at][c]) : PkgPosition(id, v, c));
      for (int c = 0; c < 3; ++c)
        Append(pn, at < dc.normals.size() ? Normalised(dc.normals[at][c]) : PkgNormal(id, v, c));
    }
    e["ofs_st"] = stat.size();
    for (int v = 0; v < dc.vert_count; ++v) {
      const size_t at = static_cast<size_t>(v);
      Append(stat, at < dc.uvs.size() ? dc.uvs[at][0] : v * 0.25f);
      Append(stat, at < dc.uvs.size() ? dc.uvs[at][1] : id + 0.5f);
    }
    e["alt_streams"] = nlohmann::json::array();
    for (size_t s = 0; s < dc.streams.size(); ++s) {
      e["alt_streams"].push_back({{"name", dc.streams[s].name}, {"ofs", stat.size()}, {"channels", dc.streams[s].channels}});
      const PkgStream& stream = dc.streams[s];
      for (int v = 0; v < dc.vert_count; ++v)
        for (int c = 0; c < stream.channels; ++c) {
          const size_t at = static_cast<size_t>(v * stream.channels + c);
          Append(stat, at < stream.values.size() ? stream.values[at] : float(v + c) + 0.125f * float(s));
        }
    }
    // Three 16-bit indices leave 6 bytes, so the next draw call starts at 8, where 32-bit indices
    // are aligned too.
    Pad(ebo, 4);
    e["ofs_ebo"] = ebo.size();
    for (uint32_t index : dc.indices) {
      if (dc.ebo32)
        Append(ebo, index);
      else
        Append(ebo, static_cast<uint16_t>(index));
    }
    if (dc.dynamic) {
      e["p_bs_padd_ranges"] = padd.size() / 4;
      const int pn_ofs = e["ofs_PN"].get<int>();
      for (int t = 0; t <= spec.blendshape_cnt; ++t) {
        // Each entry is the int32 index in add where target t starts, and the extra last entry
        // closes the final range. With HeadSpec(2), face writes 0, 6, 12 and eyes 12, 15, 18,
        // since triples runs on across draw calls. A target without blocks gets an empty range.
        Append(padd, int32_t{3 * triples});
        if (t == spec.blendshape_cnt || t >= static_cast<int>(dc.targets.size())) continue;
        for (size_t b = 0; b < dc.targets[t].size(); ++b) {
          const PkgBlock& blk = dc.targets[t][b];
          // A byte offset into the dynamic region, at 12 bytes a vertex. In HeadSpec, eyes follows
          // the 192 bytes of face, so its vertex 4 is at 240.
          Append(add, int32_t(pn_ofs + 12 * blk.vertex + 2 * blk.value_offset));
          Append(add, int32_t(deltas.size()));
          Append(add, int32_t(blk.values));
          for (int k = 0; k < blk.values; ++k) Append(deltas, PkgDelta(t, static_cast<int>(b), k));
          Pad(deltas, 16);
          ++triples;
        }
      }
    }
    // Merged last, so extra can override any field above; the binary data already written stays as
    // it was.
    e.update(dc.extra);
    drawcalls.push_back(e);
  }

  Package pkg;
  pkg.header = {{"drawcalls", drawcalls}, {"blendshape_cnt", spec.blendshape_cnt}};
  if (spec.version) pkg.header["version"] = *spec.version;
  auto region = [&pkg](const char* key, const std::vector<uint8_t>& bytes) {
    // Padding must come before the offset is recorded: after a 20-byte region at 0, the next one
    // starts at 32.
    Pad(pkg.blob, 16);
    pkg.header[key] = {pkg.blob.size(), bytes.size()};
    pkg.blob.insert(pkg.blob.end(), bytes.begin(), bytes.end());
  };
  region("ofs_vbo_dyn", dyn);
  region("ofs_vbo_static", stat);
  region("ofs_ebo", ebo);
  region("ofs_bs_deltas", deltas);
  region("ofs_bs_add_ranges", add);
  region("ofs_bs_padd_ranges", padd);
  if (!spec.feature_pos.empty()) {
    std::vector<uint8_t> fp;
    for (float f : spec.feature_pos) Append(fp, f);
    region("feature_pos", fp);
  }
  return pkg;
}

}  // namespace kelo::test
