// What one blendshape draw reads, checked against the arrays its GL buffers are made from:
// the indices inside ebo and every declared stream inside its buffer for the largest index.
// Script-given and header-given layouts, dynamic or static, all pass here before a draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

class CBSBulkData;

struct BSDrawLayout {
  int64_t ofs_ebo = 0;
  int64_t triangles = 0;
  bool ebo_32bit = false;
  bool is_dynamic = false;
  bool declare_streams = true;  // false: the draw declares no vertex stream (header version 2)
  int64_t ofs_PN = 0;
  int64_t ofs_st = 0;
  struct Stream {
    int64_t ofs = 0;
    int64_t channels = 0;
  };
  std::vector<Stream> streams;
};

// Largest index of the draw (scanned once per range and remembered in the data), or -1 when
// the range lies outside ebo or is misaligned.
int64_t BlendshapeDrawTopIndex(CBSBulkData& data, const BSDrawLayout& layout);

// False (logged under the draw-call name) when the draw would read outside an array.
bool CheckBlendshapeDraw(CBSBulkData& data, const BSDrawLayout& layout, const std::string& name);

}  // namespace kelo
