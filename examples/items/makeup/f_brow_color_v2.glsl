// Brows: the brow texture fills the brow in the brow colour, keeping the hairs' shading.
void main() {
  vec4 s = texture2D(tex, stf);
  float a = clamp(texture2D(tex_makeup, uv).a * makeup_intensity * makeup_color1.a, 0.0, 1.0);
  float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
  vec3 brow = makeup_color1.rgb * (0.6 + 0.8 * luma);
  gl_FragColor = vec4(mix(s.rgb, clamp(brow, 0.0, 1.0), a), 1.0);
}
