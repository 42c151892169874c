// Coloured pupils: each iris's quad, given by three corners in clip coordinates, lays the pupil
// texture over the iris; the eye template's opening mask keeps it inside the lids. A hidden eye's
// corners coincide and it draws nothing.
vec2 quad_coords(vec2 p, vec2 v0, vec2 v1, vec2 v3) {
  vec2 e1 = v1 - v0, e2 = v3 - v0;
  float det = e1.x * e2.y - e1.y * e2.x;
  if (abs(det) < 1e-8) return vec2(-1.0);
  vec2 d = p - v0;
  return vec2((d.x * e2.y - d.y * e2.x) / det, (e1.x * d.y - e1.y * d.x) / det);
}
vec4 iris(vec2 q) {
  float inside = step(0.0, q.x) * step(q.x, 1.0) * step(0.0, q.y) * step(q.y, 1.0);
  return texture2D(tex_makeup, clamp(q, 0.0, 1.0)) * inside;
}
void main() {
  vec4 C = texture2D(tex, stf);
  vec2 p = stf * 2.0 - 1.0;
  vec4 pupil = iris(quad_coords(p, left_eye0, left_eye1, left_eye2)) +
               iris(quad_coords(p, right_eye0, right_eye1, right_eye2));
  float a = clamp(pupil.a * texture2D(tex_eye_mask, uv).r * makeup_intensity, 0.0, 1.0);
  vec3 tint = use_color > 0.5 ? color.rgb * (0.35 + 1.3 * dot(pupil.rgb, vec3(0.333))) : pupil.rgb;
  vec3 color_out = mix(C.rgb, clamp(tint, 0.0, 1.0), a);
  float factor = 1.0;
  gl_FragColor = vec4(color_out, factor);
}
