// The uniform names of a whitening lookup: base + "_" + the shader key they were written for,
// kept as strings so that warm frames make none.
#pragma once

#include <string>

namespace kelo::beautify {

struct WhitenUniformNames {
  explicit WhitenUniformNames(const std::string& key)
      : strip("stripHeight_" + key), table("tex_filter_" + key), index("filterIdx_" + key),
        level("color_level_" + key), scale("color_scale_" + key), raw("raw_" + key), col("col_" + key),
        dim("dim_" + key) {}
  const std::string strip, table, index, level, scale, raw, col, dim;
};

}  // namespace kelo::beautify
