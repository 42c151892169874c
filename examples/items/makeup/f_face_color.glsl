// Blush: the cheek texture's alpha tints the skin towards the blush colour, softly (multiplied
// so the skin's shading stays), scaled by the blush intensity.
void main() {
  vec4 s = texture2D(tex, stf);
  float a = texture2D(tex_makeup1, uv).a * makeup_intensity1 * makeup_color1.a;
  vec3 tinted = mix(s.rgb, s.rgb * makeup_color1.rgb * 1.35, 0.7);
  gl_FragColor = vec4(mix(s.rgb, tinted, clamp(a, 0.0, 1.0)), 1.0);
}
