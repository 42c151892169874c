// Whitening video filter: the logarithmic lift log(c (b - 1) + 1) / log(b), b growing with
// color_level (times color_scale), where the skin mask (tex_skin) is set.
varying vec2 texc;
void main() {
  vec4 C = texture2D(tex_origin, texc);
  float skin = texture2D(tex_skin, texc).r;
#ifdef DEBUG_MASK
  gl_FragColor = vec4(vec3(skin), 1.0);
#else
  float amount = clamp(color_level_s_color_shader_whitten * color_scale_s_color_shader_whitten, 0.0, 1.0);
  float b = 1.0 + 4.0 * amount;
  gl_FragColor = vec4(mix(C.rgb, log(C.rgb * (b - 1.0) + 1.0) / log(b), skin), C.a);
#endif
}
