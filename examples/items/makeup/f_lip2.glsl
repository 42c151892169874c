// Lipstick: the lip mask tints the lips towards the lipstick colour, keeping their shading.
void main() {
  vec4 s = texture2D(tex, stf);
  float a = clamp(texture2D(tex_makeup, uv).a * makeup_intensity, 0.0, 1.0);
  float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
  vec3 lipstick = lipstick_color_0 * (0.45 + 0.9 * luma);
  gl_FragColor = vec4(mix(s.rgb, clamp(lipstick, 0.0, 1.0), a), 1.0);
}
