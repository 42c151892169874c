// Landmark face shape: a warp snippet giving, for each output position st, the position the
// frame is read from. Points come over the frame height (st * dims is in their space); nothing
// outside the face box (xmin .. ymax) moves. Eyes grow around the pupils (g_intensity_eye), the
// cheeks and jaw come in (g_intensity_face, g_intensity_face_narrow, g_intensity_face_small), the
// mouth grows or shrinks (g_intensity_mouth, 0.5 keeps it), the chin moves along the face's
// direction (g_intensity_chin, 0.5 keeps it) and the nose narrows (g_intensity_nose). The cheek,
// jaw and chin moves fade out just beyond the jaw line (the ellipse through the temples, points 0
// and 14, and the chin, point 7), so the neck, the collar and the background beside the cheeks
// stay where they are. Built with OUTSIDE_FACES, it is the part of the pass beyond the face boxes.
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
// How far p lies inside the jaw ellipse (negative outside), measured along the ray from its
// centre, midway between the temples.
float jaw_now(vec2 p) {
  vec2 centre = 0.5 * (p0 + p14), down = p7 - centre, d = p - centre;
  float b = max(length(down), 1e-4), a = max(0.5 * length(p14 - p0), 1e-4);
  vec2 v = down / b;
  vec2 q = vec2(dot(d, vec2(v.y, -v.x)) / a, dot(d, v) / b);
  float r = max(length(q), 1e-4);
  return length(d) * (1.0 / r - 1.0);
}
vec2 shader_main_shader_now(vec2 st) {
#ifdef OUTSIDE_FACES
  return st;  // drawn only beyond every face box
#endif
  vec2 at = st * dims, p = at;
  if (p.x < xmin || p.x > xmax || p.y < ymin || p.y > ymax) return st;
  float s = standardLength;
  float eye = clamp(g_intensity_eye + g_intensity_eye_v2, 0.0, 2.0) * 0.2;
  p = magnify_now(p, p_eyea, 0.5 * s, eye);
  p = magnify_now(p, p_eyeb, 0.5 * s, eye);
  float face = clamp(g_intensity_face + g_intensity_face_v2, 0.0, 2.0) * 0.12;
  float narrow = clamp(g_intensity_face_narrow + g_intensity_face_narrow_v2, 0.0, 2.0) * 0.08;
  float small = clamp(g_intensity_face_small + g_intensity_face_small_v2, 0.0, 2.0) * 0.06;
  // Each side: the cheek (towards the nose) and the jaw under it (towards the chin).
  vec2 q = pull_now(p, 0.5 * (p_faceleft + p4), p_nose, 0.9 * s, 2.0 * face + narrow);
  q = pull_now(q, 0.5 * (p_faceright + p10), p_nose, 0.9 * s, 2.0 * face + narrow);
  q = pull_now(q, 0.5 * (p_chinleft_u + p_chinleft), p_chin, 0.6 * s, face * 1.4 + 2.0 * small);
  q = pull_now(q, 0.5 * (p_chinright_u + p_chinright), p_chin, 0.6 * s, face * 1.4 + 2.0 * small);
  q = pull_now(q, p_chin, p_chin + vDirection * s * 0.4, 0.7 * s, (g_intensity_chin - 0.5) * 0.5);
  // Full inside the face, nearly so on the jaw line (which moves in), none beyond a quarter of
  // the pupil distance outside it; the fall-off is gentle enough that no part of the frame folds.
  p += (q - p) * smoothstep(-0.28 * s, 0.05 * s, jaw_now(at));
  vec2 mouth = 0.5 * (p46 + p52);
  p = magnify_now(p, mouth, 0.75 * length(p46 - p52), (g_intensity_mouth - 0.5) * 0.5);
  vec2 nose = 0.5 * (p37 + p41);
  p = pull_now(p, p37, nose, 0.3 * s, g_intensity_nose * 0.4);
  p = pull_now(p, p41, nose, 0.3 * s, g_intensity_nose * 0.4);
  return p / dims;
}
