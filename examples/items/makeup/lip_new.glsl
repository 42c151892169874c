// The glossy lipstick: the lip mask tints the lips towards the lipstick colour, and the gloss
// mask lightens them where it is set.
void main() {
  vec4 s = texture2D(tex, stf);
  float a = clamp(texture2D(tex_lipMask, uv).a * makeup_intensity, 0.0, 1.0);
  float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
  vec3 c = mix(s.rgb, clamp(lipcolor.rgb * (0.45 + 0.9 * luma), 0.0, 1.0), a);
  c += texture2D(tex_glossDelta, uv).r * u_enableGlossDelta * a * 0.25;
  gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
