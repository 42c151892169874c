// Lookup-table filter: the table tex_filter in the 8 x 8 tiles of 64 levels, mixed in by color_level
// (times color_scale).
// part: lookup lut_s_color_shader
// A colour through a lookup table of dim levels a channel: dim tiles of dim x dim texels (red
// along x, green along y), col to a row and raw rows, a tile for each blue level; tables stacked
// in a strip, each strip of its height, the index-th one read.
vec3 lut_s_color_shader(sampler2D table, vec3 c, float raw, float col, float dim, float strip, float index) {
  float b = clamp(c.b, 0.0, 1.0) * (dim - 1.0);
  float b0 = floor(b);
  float b1 = min(b0 + 1.0, dim - 1.0);
  vec2 size = vec2(col, raw) * dim;
  vec2 inTile = clamp(c.rg, 0.0, 1.0) * (dim - 1.0) + 0.5;
  float row0 = floor(b0 / col + 0.001), row1 = floor(b1 / col + 0.001);
  vec2 uv0 = (vec2(b0 - row0 * col, row0) * dim + inTile) / size;
  vec2 uv1 = (vec2(b1 - row1 * col, row1) * dim + inTile) / size;
  uv0.y = (uv0.y + index) * strip;
  uv1.y = (uv1.y + index) * strip;
  return mix(texture2D(table, uv0).rgb, texture2D(table, uv1).rgb, b - b0);
}
// end of part
vec4 shader_main_s_color_shader(vec2 st, vec4 C) {
  vec3 graded = lut_s_color_shader(tex_filter_s_color_shader, C.rgb, 8.0, 8.0, 64.0, stripHeight_s_color_shader,
                                   filterIdx_s_color_shader);
  return vec4(mix(C.rgb, graded, clamp(color_level_s_color_shader * color_scale_s_color_shader, 0.0, 1.0)), C.a);
}
