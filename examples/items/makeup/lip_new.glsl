// The glossy lipstick: the lip mask tints the lips towards the lipstick colour, the gloss table
// deepens their shading by the colour-mix strength, and the gloss mask lightens them where set.
// The mask is a 128 x 128 crop of the mouth, read as the mean over a small disc (the centre and
// four diagonal neighbours a texel out), so its texel steps do not show along the lips' edge.
void main() {
  vec4 s = texture2D(tex, stf);
  vec2 d = vec2(1.2 / 128.0), e = vec2(d.x, -d.y);
  float m = 0.25 * texture2D(tex_lipMask, uv).a;
  m += 0.1875 * (texture2D(tex_lipMask, uv + d).a + texture2D(tex_lipMask, uv - d).a + texture2D(tex_lipMask, uv + e).a +
                 texture2D(tex_lipMask, uv - e).a);
  float a = clamp(m * makeup_intensity, 0.0, 1.0);
  float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
  float shade = mix(luma, texture2D(tex_lipLut, vec2(luma, 0.5)).r, clamp(lipLut, 0.0, 1.0));
  vec3 c = mix(s.rgb, clamp(lipcolor.rgb * (0.45 + 0.9 * shade), 0.0, 1.0), a);
  c += texture2D(tex_glossDelta, uv).r * u_enableGlossDelta * a * 0.5;
  gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
