// The face colour layers, each by its texture's alpha, its intensity and its colour's alpha:
// foundation evens the skin towards its colour (keeping the shading), contour deepens, highlight
// lightens, and the two blushes tint the skin softly (multiplied, so the shading stays).
void main() {
  vec4 s = texture2D(tex, stf);
  vec3 c = s.rgb;
  float luma = dot(c, vec3(0.299, 0.587, 0.114));
  float foundation = clamp(texture2D(tex_makeup2, uv).a * makeup_intensity2 * makeup_color2.a, 0.0, 1.0);
  c = mix(c, clamp(makeup_color2.rgb * (0.45 + 0.75 * luma), 0.0, 1.0), 0.6 * foundation);
  float contour = clamp(texture2D(tex_makeup4, uv).a * makeup_intensity4 * makeup_color4.a, 0.0, 1.0);
  c = mix(c, c * makeup_color4.rgb * 1.3, contour);
  float highlight = clamp(texture2D(tex_makeup3, uv).a * makeup_intensity3 * makeup_color3.a, 0.0, 1.0);
  c = mix(c, 1.0 - (1.0 - c) * (1.0 - 0.6 * makeup_color3.rgb), highlight);
  float a = texture2D(tex_makeup1, uv).a * makeup_intensity1 * makeup_color1.a * makeup_saihong1;
  c = mix(c, mix(c, c * makeup_color1.rgb * 1.35, 0.7), clamp(a, 0.0, 1.0));
  float a2 = texture2D(tex_makeup12, uv).a * makeup_intensity1 * makeup_color12.a * makeup_saihong2;
  c = mix(c, mix(c, c * makeup_color12.rgb * 1.35, 0.7), clamp(a2, 0.0, 1.0));
  gl_FragColor = vec4(c, 1.0);
}
