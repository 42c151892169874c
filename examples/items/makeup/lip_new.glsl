// The glossy lipstick: the lip mask tints the lips towards the lipstick colour, the gloss table
// deepens their shading by the colour-mix strength, and the gloss mask lightens them where set.
void main() {
  vec4 s = texture2D(tex, stf);
  float a = clamp(texture2D(tex_lipMask, uv).a * makeup_intensity, 0.0, 1.0);
  float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
  float shade = mix(luma, texture2D(tex_lipLut, vec2(luma, 0.5)).r, clamp(lipLut, 0.0, 1.0));
  vec3 c = mix(s.rgb, clamp(lipcolor.rgb * (0.45 + 0.9 * shade), 0.0, 1.0), a);
  c += texture2D(tex_glossDelta, uv).r * u_enableGlossDelta * a * 0.5;
  gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
