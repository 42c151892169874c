// Landmark face shape: a warp snippet giving, for each output position st, the position the
// frame is read from. Points come over the frame height (st * dims is in their space); nothing
// outside the face box (xmin .. ymax) moves. Eyes grow around the pupils (g_intensity_eye), the
// cheeks and jaw come in (g_intensity_face, g_intensity_face_narrow, g_intensity_face_small), the
// mouth grows or shrinks (g_intensity_mouth, 0.5 keeps it), the chin moves along the face's
// direction (g_intensity_chin, 0.5 keeps it) and the nose narrows (g_intensity_nose). The cheek,
// jaw and chin moves fade out just beyond the face contour (points 0 to 14, closed between the
// temples), so the neck, the collar and the background beside the cheeks stay where they are.
vec2 magnify_now(vec2 p, vec2 centre, float radius, float amount) {
  float r = length(p - centre) / max(radius, 1e-4);
  if (r >= 1.0) return p;
  return centre + (p - centre) * (1.0 - amount * (1.0 - r * r));
}
vec2 pull_now(vec2 p, vec2 from, vec2 to, float radius, float amount) {
  vec2 d = p - from;
  float w = max(0.0, 1.0 - dot(d, d) / (radius * radius));
  return p - (to - from) * (w * w * amount);
}
// One edge of the contour: the distance to it so far, and the crossings of a ray along +x.
void edge_now(vec2 p, vec2 a, vec2 b, inout float d, inout float crossings) {
  vec2 e = b - a, w = p - a;
  float t = clamp(dot(w, e) / max(dot(e, e), 1e-10), 0.0, 1.0);
  d = min(d, length(w - e * t));
  if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * e.x / e.y) crossings += 1.0;
}
// The distance from p to the face contour, positive inside it.
float contour_now(vec2 p) {
  float d = 1e4, crossings = 0.0;
  edge_now(p, p0, p1, d, crossings);
  edge_now(p, p1, p2, d, crossings);
  edge_now(p, p2, p3, d, crossings);
  edge_now(p, p3, p4, d, crossings);
  edge_now(p, p4, p5, d, crossings);
  edge_now(p, p5, p6, d, crossings);
  edge_now(p, p6, p7, d, crossings);
  edge_now(p, p7, p8, d, crossings);
  edge_now(p, p8, p9, d, crossings);
  edge_now(p, p9, p10, d, crossings);
  edge_now(p, p10, p11, d, crossings);
  edge_now(p, p11, p12, d, crossings);
  edge_now(p, p12, p13, d, crossings);
  edge_now(p, p13, p14, d, crossings);
  edge_now(p, p14, p0, d, crossings);
  return mod(crossings, 2.0) > 0.5 ? d : -d;
}
vec2 shader_main_shader_now(vec2 st) {
  vec2 at = st * dims, p = at;
  if (p.x < xmin || p.x > xmax || p.y < ymin || p.y > ymax) return st;
  float s = standardLength;
  float eye = clamp(g_intensity_eye + g_intensity_eye_v2, 0.0, 2.0) * 0.2;
  p = magnify_now(p, p_eyea, 0.5 * s, eye);
  p = magnify_now(p, p_eyeb, 0.5 * s, eye);
  float face = clamp(g_intensity_face + g_intensity_face_v2, 0.0, 2.0) * 0.12;
  float narrow = clamp(g_intensity_face_narrow + g_intensity_face_narrow_v2, 0.0, 2.0) * 0.08;
  float small = clamp(g_intensity_face_small + g_intensity_face_small_v2, 0.0, 2.0) * 0.06;
  vec2 q = pull_now(p, p_faceleft, p_nose, 0.9 * s, face + narrow);
  q = pull_now(q, p_faceright, p_nose, 0.9 * s, face + narrow);
  q = pull_now(q, p4, p_nose, 0.8 * s, face);
  q = pull_now(q, p10, p_nose, 0.8 * s, face);
  q = pull_now(q, p_chinleft_u, p_chin, 0.6 * s, face * 0.8 + small);
  q = pull_now(q, p_chinright_u, p_chin, 0.6 * s, face * 0.8 + small);
  q = pull_now(q, p_chinleft, p_chin, 0.5 * s, face * 0.6 + small);
  q = pull_now(q, p_chinright, p_chin, 0.5 * s, face * 0.6 + small);
  q = pull_now(q, p_chin, p_chin + vDirection * s * 0.4, 0.7 * s, (g_intensity_chin - 0.5) * 0.5);
  // Full inside the face, nearly so on the contour (which moves in), none beyond a quarter of the
  // pupil distance outside it; the fall-off is gentle enough that no part of the frame folds over.
  p += (q - p) * smoothstep(-0.28 * s, 0.05 * s, contour_now(at));
  vec2 mouth = 0.5 * (p46 + p52);
  p = magnify_now(p, mouth, 0.75 * length(p46 - p52), (g_intensity_mouth - 0.5) * 0.5);
  vec2 nose = 0.5 * (p37 + p41);
  p = pull_now(p, p37, nose, 0.3 * s, g_intensity_nose * 0.4);
  p = pull_now(p, p41, nose, 0.3 * s, g_intensity_nose * 0.4);
  return p / dims;
}
