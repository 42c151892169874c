// Lipstick: the lip mask tints the lips towards the lipstick colour, keeping their shading. The
// mask is a 128 x 128 crop of the mouth, whose texel steps would show along the lips' edge on a
// large frame: it is read as the mean over a small disc around each point (the centre and four
// diagonal neighbours a texel out, each between texels), so the lipstick's edge is soft.
void main() {
  vec4 s = texture2D(tex, stf);
  vec2 d = vec2(1.2 / 128.0), e = vec2(d.x, -d.y);
  float m = 0.25 * texture2D(tex_makeup, uv).a;
  m += 0.1875 * (texture2D(tex_makeup, uv + d).a + texture2D(tex_makeup, uv - d).a + texture2D(tex_makeup, uv + e).a +
                 texture2D(tex_makeup, uv - e).a);
  float a = clamp(m * makeup_intensity, 0.0, 1.0);
  float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
  vec3 lipstick = lipstick_color_0 * (0.45 + 0.9 * luma);
  gl_FragColor = vec4(mix(s.rgb, clamp(lipstick, 0.0, 1.0), a), 1.0);
}
