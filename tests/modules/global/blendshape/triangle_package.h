// A blendshape package of two draw calls for draw tests.
#pragma once

#include <cstring>

#include "tests/support/mesh_package_writer.h"

namespace kelo::test {

// Two draw calls, "dyn" and "stat", each one triangle over the lower-left half of the target.
inline Package TrianglePackage() {
  PkgDrawCall dyn, stat;
  dyn.name = "dyn", stat.name = "stat";
  dyn.vert_count = stat.vert_count = 3;
  stat.dynamic = false;
  dyn.indices = stat.indices = {0, 1, 2};
  Package pkg = WritePackage(MakeSpec({dyn, stat}));
  const int16_t corners[3][3] = {{-32767, -32767, 0}, {32767, -32767, 0}, {-32767, 32767, 0}};
  for (int d = 0; d < 2; ++d) {
    const auto& dc = pkg.header["drawcalls"][d];
    const size_t base = pkg.header[d == 0 ? "ofs_vbo_dyn" : "ofs_vbo_static"][0].get<size_t>() +
                        dc["ofs_PN"].get<size_t>();
    for (int v = 0; v < 3; ++v) std::memcpy(&pkg.blob[base + 12 * v], corners[v], 6);
  }
  return pkg;
}

}  // namespace kelo::test
