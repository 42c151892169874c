// Whitening on the skin: the logarithmic lift log(c (b - 1) + 1) / log(b), b growing with
// color_level (times color_scale), where the skin mask (tex_skin) is set.
vec4 shader_main_s_color_shader_whitten(vec2 st, vec4 C) {
  float amount = clamp(color_level_s_color_shader_whitten * color_scale_s_color_shader_whitten, 0.0, 1.0);
  float b = 1.0 + 4.0 * amount;
  vec3 lifted = log(C.rgb * (b - 1.0) + 1.0) / log(b);
  return vec4(mix(C.rgb, lifted, texture2D(tex_skin, st).r), C.a);
}
