// Tooth whitening: inside the open mouth (an ellipse between the inner lips p62 and p59, its
// width across the mouth from the pupil distance) bright, low-saturation pixels (the teeth) go through the teeth
// table tex_lut2 (4 x 8 tiles of 32 levels) and towards tooth_color's cool white, by sharpness
// and by how far the mouth is open.
// part: lookup lut_s_tooth_whiten_shader
// A colour through a lookup table of dim levels a channel: dim tiles of dim x dim texels (red
// along x, green along y), col to a row and raw rows, a tile for each blue level; tables stacked
// in a strip, each strip of its height, the index-th one read.
vec3 lut_s_tooth_whiten_shader(sampler2D table, vec3 c, float raw, float col, float dim, float strip, float index) {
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
vec4 shader_main_s_tooth_whiten_shader(vec2 st, vec4 C) {
#ifdef OUTSIDE_FACES
  // Beyond every face's rectangle there is no mouth: w is 0.
#ifdef DEBUG_MASK
  return vec4(vec3(0.0), 1.0);
#else
  return C;
#endif
#endif
  vec2 p = st * dims_s_tooth_whiten_shader;
  vec2 centre = 0.5 * (p62_s_tooth_whiten_shader + p59_s_tooth_whiten_shader);
  float s = standardLength_s_tooth_whiten_shader;
  // The ellipse's axes follow the mouth (across it, and from lip to lip), however the face is turned.
  vec2 open = p59_s_tooth_whiten_shader - p62_s_tooth_whiten_shader;
  float gap = length(open);
  vec2 along = gap > 1e-6 ? open / gap : vec2(0.0, 1.0), across = vec2(along.y, -along.x);
  vec2 axes = vec2(0.45 * s, 0.5 * gap + 0.04 * s);
  vec2 q = vec2(dot(p - centre, across), dot(p - centre, along));
  float inside = 1.0 - smoothstep(0.7, 1.0, length(q / axes));
  float y = dot(C.rgb, vec3(0.299, 0.587, 0.114));
  float chroma = max(C.r, max(C.g, C.b)) - min(C.r, min(C.g, C.b));
  float tooth = smoothstep(0.25, 0.45, y) * (1.0 - smoothstep(0.12, 0.3, chroma));
  float w = inside * tooth * clamp(sharpness_s_tooth_whiten_shader, 0.0, 1.0) * mouth_open_intensity_s_tooth_whiten_shader;
#ifdef DEBUG_MASK
  return vec4(vec3(w), 1.0);
#else
  vec3 white = lut_s_tooth_whiten_shader(tex_lut2_s_tooth_whiten_shader, C.rgb, 4.0, 8.0, 32.0, 1.0, 0.0);
  white = mix(white, vec3(dot(white, vec3(0.333))) + 0.04 * (tooth_color_s_tooth_whiten_shader - 0.4), 0.35);
  return vec4(mix(C.rgb, clamp(white, 0.0, 1.0), w), C.a);
#endif
}
