// Eye shadow (four textures: the lid, a smudge under the lower lid, a glint at the inner corner,
// the crease), liner and lashes from the eye template's textures, each tinting towards its colour
// by its intensity; the pass that draws the lashes sets the others to 0 and the other pass the
// lashes. Where every texture is clear the frame passes through unchanged.
void main() {
  vec4 s = texture2D(tex, stf);
  vec3 c = s.rgb;
  float shadow = texture2D(tex_makeup1, uv).a * makeup_intensity1 * makeup_color1.a * makeup11;
  c = mix(c, c * makeup_color1.rgb * 1.2, clamp(shadow, 0.0, 1.0));
  float smudge = texture2D(tex_makeup12, uv).a * makeup_intensity1 * makeup_color12.a * makeup12;
  c = mix(c, c * makeup_color12.rgb * 1.2, clamp(smudge, 0.0, 1.0));
  float glint = texture2D(tex_makeup13, uv).a * makeup_intensity1 * makeup_color13.a * makeup13;
  c = mix(c, 1.0 - (1.0 - c) * (1.0 - makeup_color13.rgb), clamp(glint, 0.0, 1.0));
  float crease = texture2D(tex_makeup14, uv).a * makeup_intensity1 * makeup_color14.a * makeup14;
  c = mix(c, c * makeup_color14.rgb, clamp(crease, 0.0, 1.0));
  float liner = texture2D(tex_makeup2, uv).a * makeup_intensity2 * makeup_color2.a;
  c = mix(c, makeup_color2.rgb, clamp(liner, 0.0, 1.0));
  float lash = texture2D(tex_makeup3, uv).a * makeup_intensity3 * makeup_color3.a;
  c = mix(c, makeup_color3.rgb, clamp(lash, 0.0, 1.0));
  gl_FragColor = vec4(c, 1.0);
}
