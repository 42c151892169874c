// Landmark face shape, first form: a warp snippet giving, for each output position st, the
// position the frame is read from. Points come over the frame height, so st * dims is in the same
// space. The eyes are enlarged around their centres (point0, point1) by eye_scale, the cheeks
// pulled in towards the nose (g_intensity_face), the lips made fuller (g_intensity_lip_thick) and
// the chin lengthened or shortened (g_intensity_chin_v2, 0.5 keeps it).
vec2 magnify_face_warp2(vec2 p, vec2 centre, float radius, float amount) {
  float r = length(p - centre) / max(radius, 1e-4);
  if (r >= 1.0) return p;
  return centre + (p - centre) * (1.0 - amount * (1.0 - r * r));
}
vec2 pull_face_warp2(vec2 p, vec2 from, vec2 to, float radius, float amount) {
  vec2 d = p - from;
  float w = max(0.0, 1.0 - dot(d, d) / (radius * radius));
  return p - (to - from) * (w * w * amount);
}
vec2 shader_main_face_warp2(vec2 st) {
  vec2 p = st * dims;
  float s = standardLength;
  float eye = clamp(eye_scale, 0.0, 4.0) * 0.06;
  p = magnify_face_warp2(p, point0, 2.4 * eye_radius0 + 0.2 * s, eye);
  p = magnify_face_warp2(p, point1, 2.4 * eye_radius1 + 0.2 * s, eye);
  float face = clamp(g_intensity_face + g_intensity_face_v2, 0.0, 2.0) * 0.18;
  p = pull_face_warp2(p, p3, p_nose, 0.9 * s, face);
  p = pull_face_warp2(p, p4, p_nose, 0.8 * s, face);
  p = pull_face_warp2(p, p5, p_chin, 0.6 * s, face);
  p = pull_face_warp2(p, p11, p_nose, 0.9 * s, face);
  p = pull_face_warp2(p, p10, p_nose, 0.8 * s, face);
  p = pull_face_warp2(p, p9, p_chin, 0.6 * s, face);
  vec2 lips = 0.5 * (p49 + p55);
  float lip = (g_intensity_lip_thick - 0.5 * 1.65) * 0.12;
  p = magnify_face_warp2(p, lips, 0.6 * length(p46 - p52), lip);
  vec2 down = p_chin - p_nose;
  p = pull_face_warp2(p, p_chin, p_chin + down * 0.4, 0.7 * s, (g_intensity_chin_v2 - 0.5) * 0.5);
  return p / dims;
}
