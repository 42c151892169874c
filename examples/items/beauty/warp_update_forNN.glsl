// Landmark face shape: a warp snippet giving, for each output position st, the position the
// frame is read from. Points come over the frame height (st * dims is in their space); nothing
// outside the face box (xmin .. ymax) moves. Eyes grow around the pupils (g_intensity_eye), the
// cheeks and jaw come in (g_intensity_face, g_intensity_face_narrow, g_intensity_face_small), the
// mouth grows or shrinks (g_intensity_mouth, 0.5 keeps it), the chin moves along the face's
// direction (g_intensity_chin, 0.5 keeps it) and the nose narrows (g_intensity_nose).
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
vec2 shader_main_shader_now(vec2 st) {
  vec2 p = st * dims;
  if (p.x < xmin || p.x > xmax || p.y < ymin || p.y > ymax) return st;
  float s = standardLength;
  float eye = clamp(g_intensity_eye + g_intensity_eye_v2, 0.0, 2.0) * 0.2;
  p = magnify_now(p, p_eyea, 0.5 * s, eye);
  p = magnify_now(p, p_eyeb, 0.5 * s, eye);
  float face = clamp(g_intensity_face + g_intensity_face_v2, 0.0, 2.0) * 0.2;
  float narrow = clamp(g_intensity_face_narrow + g_intensity_face_narrow_v2, 0.0, 2.0) * 0.12;
  float small = clamp(g_intensity_face_small + g_intensity_face_small_v2, 0.0, 2.0) * 0.1;
  p = pull_now(p, p_faceleft, p_nose, 0.9 * s, face + narrow);
  p = pull_now(p, p_faceright, p_nose, 0.9 * s, face + narrow);
  p = pull_now(p, p4, p_nose, 0.8 * s, face);
  p = pull_now(p, p10, p_nose, 0.8 * s, face);
  p = pull_now(p, p_chinleft_u, p_chin, 0.6 * s, face * 0.8 + small);
  p = pull_now(p, p_chinright_u, p_chin, 0.6 * s, face * 0.8 + small);
  p = pull_now(p, p_chinleft, p_chin, 0.5 * s, face * 0.6 + small);
  p = pull_now(p, p_chinright, p_chin, 0.5 * s, face * 0.6 + small);
  vec2 mouth = 0.5 * (p46 + p52);
  p = magnify_now(p, mouth, 0.75 * length(p46 - p52), (g_intensity_mouth - 0.5) * 0.5);
  p = pull_now(p, p_chin, p_chin + vDirection * s * 0.4, 0.7 * s, (g_intensity_chin - 0.5) * 0.5);
  vec2 nose = 0.5 * (p37 + p41);
  p = pull_now(p, p37, nose, 0.3 * s, g_intensity_nose * 0.4);
  p = pull_now(p, p41, nose, 0.3 * s, g_intensity_nose * 0.4);
  return p / dims;
}
