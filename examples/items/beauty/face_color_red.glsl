// Reddening: skin tones warmed toward red by color_level (times color_scale), most in the
// mid-tones: red lifted, green and blue lowered.
vec4 shader_main_s_color_shader_red(vec2 st, vec4 C) {
  float amount = clamp(color_level_s_color_shader_red * color_scale_s_color_shader_red, 0.0, 1.0);
  float mid = 4.0 * C.g * (1.0 - C.g);
  vec3 warmed = clamp(C.rgb + vec3(0.12, -0.02, -0.06) * mid, 0.0, 1.0);
  return vec4(mix(C.rgb, warmed, amount), C.a);
}
