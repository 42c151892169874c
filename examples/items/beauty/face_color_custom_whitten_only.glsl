// Whitening video filter through the table tex_filter (raw x col tiles of dim levels), mixed in
// by color_level (times color_scale) where the skin mask (tex_skin) is set.
varying vec2 texc;
// part: lookup lut_whiten_only
// A colour through a lookup table of dim levels a channel: dim tiles of dim x dim texels (red
// along x, green along y), col to a row and raw rows, a tile for each blue level; tables stacked
// in a strip, each strip of its height, the index-th one read.
vec3 lut_whiten_only(sampler2D table, vec3 c, float raw, float col, float dim, float strip, float index) {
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
void main() {
  vec4 C = texture2D(tex_origin, texc);
  float skin = texture2D(tex_skin, texc).r;
#ifdef DEBUG_MASK
  gl_FragColor = vec4(vec3(skin), 1.0);
#else
  vec3 graded = lut_whiten_only(tex_filter_s_color_custom_shader_whitten, C.rgb, raw_s_color_custom_shader_whitten,
                                col_s_color_custom_shader_whitten, dim_s_color_custom_shader_whitten, 1.0, 0.0);
  float amount = clamp(color_level_s_color_custom_shader_whitten * color_scale_s_color_custom_shader_whitten, 0.0, 1.0);
  gl_FragColor = vec4(mix(C.rgb, graded, amount * skin), C.a);
#endif
}
