// Whitening, first version: the logarithmic lift log(c (b - 1) + 1) / log(b), b growing with
// color_level (times color_scale).
vec4 shader_main_s_color_shader_whitten(vec2 st, vec4 C) {
  float amount = clamp(color_level_s_color_shader_whitten * color_scale_s_color_shader_whitten, 0.0, 1.0);
  if (amount <= 0.0) return C;
  float b = 1.0 + 4.0 * amount;
  return vec4(log(C.rgb * (b - 1.0) + 1.0) / log(b), C.a);
}
