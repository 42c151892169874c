// Tooth whitening: inside the open mouth (an ellipse between the inner lips p62 and p59, its
// width from the pupil distance) bright, low-saturation pixels (the teeth) go through the teeth
// table tex_lut2 (4 x 8 tiles of 32 levels) and towards tooth_color's cool white, by sharpness
// and by how far the mouth is open.
vec3 teeth_lut_s_tooth_whiten_shader(vec3 c) {
  float dim = 32.0, col = 8.0, raw = 4.0;
  float b = clamp(c.b, 0.0, 1.0) * (dim - 1.0);
  float b0 = floor(b), b1 = min(b0 + 1.0, dim - 1.0);
  vec2 inTile = clamp(c.rg, 0.0, 1.0) * (dim - 1.0) + 0.5;
  vec2 size = vec2(col, raw) * dim;
  vec2 uv0 = (vec2(mod(b0, col), floor(b0 / col)) * dim + inTile) / size;
  vec2 uv1 = (vec2(mod(b1, col), floor(b1 / col)) * dim + inTile) / size;
  return mix(texture2D(tex_lut2_s_tooth_whiten_shader, uv0).rgb, texture2D(tex_lut2_s_tooth_whiten_shader, uv1).rgb, b - b0);
}
vec4 shader_main_s_tooth_whiten_shader(vec2 st, vec4 C) {
  vec2 p = st * dims_s_tooth_whiten_shader;
  vec2 centre = 0.5 * (p62_s_tooth_whiten_shader + p59_s_tooth_whiten_shader);
  float s = standardLength_s_tooth_whiten_shader;
  vec2 axes = vec2(0.45 * s, 0.5 * length(p62_s_tooth_whiten_shader - p59_s_tooth_whiten_shader) + 0.04 * s);
  float inside = 1.0 - smoothstep(0.7, 1.0, length((p - centre) / axes));
  float y = dot(C.rgb, vec3(0.299, 0.587, 0.114));
  float chroma = max(C.r, max(C.g, C.b)) - min(C.r, min(C.g, C.b));
  float tooth = smoothstep(0.25, 0.45, y) * (1.0 - smoothstep(0.12, 0.3, chroma));
  float w = inside * tooth * clamp(sharpness_s_tooth_whiten_shader, 0.0, 1.0) * mouth_open_intensity_s_tooth_whiten_shader;
#ifdef DEBUG_MASK
  return vec4(vec3(w), 1.0);
#else
  vec3 white = teeth_lut_s_tooth_whiten_shader(C.rgb);
  white = mix(white, vec3(dot(white, vec3(0.333))) + 0.04 * (tooth_color_s_tooth_whiten_shader - 0.4), 0.35);
  return vec4(mix(C.rgb, clamp(white, 0.0, 1.0), w), C.a);
#endif
}
