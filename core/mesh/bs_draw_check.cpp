/*
 * Finds the largest index a draw uses, then tests whether each vertex stream reaches that far.
 * Index scans are remembered in the bulk data, so repeated draws of one range cost a short list
 * search instead of a pass over the indices.
 */
#include "core/mesh/bs_draw_check.h"

#include <algorithm>

#include "core/mesh/bs_bulk_data.h"
#include "utils/log.h"

namespace kelo {

int64_t BlendshapeDrawTopIndex(CBSBulkData& data, const BSDrawLayout& l) {
  const int64_t width = l.ebo_32bit ? 4 : 2;
  const int64_t ebo_bytes = int64_t(data.ebo.size()) * 2;
  // Dividing the remaining bytes avoids overflow from a huge triangle count: 24 bytes of 16-bit
  // indices with ofs_ebo = 12 leave room for 12 / 6 = 2 triangles.
  if (l.ofs_ebo < 0 || l.triangles < 0 || l.ofs_ebo % width != 0 || l.ofs_ebo > ebo_bytes ||
      l.triangles > (ebo_bytes - l.ofs_ebo) / (3 * width))
    return -1;
  const auto key0 = uint32_t(l.ofs_ebo), key1 = uint32_t(l.triangles), key2 = uint32_t(width);
  for (const auto& e : data.index_tops)
    if (e[0] == key0 && e[1] == key1 && e[2] == key2) return e[3] == UINT32_MAX ? -2 : int64_t(e[3]);
  const size_t first = size_t(l.ofs_ebo / 2);
  const size_t n = size_t(3 * l.triangles);
  int64_t top = -2;  // no index at all
  for (size_t i = 0; i < n; ++i) {
    const int64_t v = width == 4 ? int64_t(data.ebo[first + 2 * i] | (uint32_t(data.ebo[first + 2 * i + 1]) << 16))
                                 : int64_t(data.ebo[first + i]);
    top = std::max(top, v);
  }
  data.index_tops.push_back({key0, key1, key2, top < 0 ? UINT32_MAX : uint32_t(top)});
  return top;
}

bool CheckBlendshapeDraw(CBSBulkData& data, const BSDrawLayout& l, const std::string& name) {
  const int64_t top = BlendshapeDrawTopIndex(data, l);
  if (top == -1) {
    KLOGE(LOG_MODULE_KELO, "blendshape draw {}: {} triangles at index byte {} lie outside the index buffer", name,
          l.triangles, l.ofs_ebo);
    return false;
  }
  if (top < 0 || !l.declare_streams) return true;  // nothing is read per vertex
  const int64_t vertices = top + 1;
  const int64_t static_bytes = int64_t(data.vbo_static.size()) * 4;
  const int64_t pn_bytes = l.is_dynamic ? int64_t(data.dyn_work.size()) * 2 : static_bytes;
  // The last vertex needs just its record, not a full stride: 40 bytes from offset 12 with record
  // and stride 12 hold 1 + 16 / 12 = 2 vertices. The final test is needed because a small negative
  // remainder divides to 0 and would let a single vertex through.
  auto fits = [&](int64_t ofs, int64_t record, int64_t stride, int64_t bytes) {
    return ofs >= 0 && record > 0 && ofs <= bytes && (vertices - 1) <= (bytes - ofs - record) / stride &&
           bytes - ofs >= record;
  };
  bool ok = fits(l.ofs_PN, 12, 12, pn_bytes) && fits(l.ofs_st, 8, 8, static_bytes);
  for (const auto& s : l.streams) {
    const int64_t record = 4 * s.channels;
    // The channel test comes first so that fits never divides by a zero stride.
    ok = ok && s.channels >= 1 && s.channels <= 4 && fits(s.ofs, record, record, static_bytes);
  }
  if (!ok)
    KLOGE(LOG_MODULE_KELO, "blendshape draw {}: vertex {} lies outside the vertex streams", name, top);
  return ok;
}

}  // namespace kelo
