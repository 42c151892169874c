// Face warp of one face: the eyes enlarged around the pupils (p_eyea, p_eyeb over the frame
// height) by eye_scale; a warp snippet giving the position each output pixel is read from.
vec2 shader_main_face_warp(vec2 st) {
  vec2 p = st * dims;
  float radius = 0.5 * length(p_eyea - p_eyeb);
  for (int i = 0; i < 2; ++i) {
    vec2 c = i == 0 ? p_eyea : p_eyeb;
    float r = length(p - c) / radius;
    if (r < 1.0) p = c + (p - c) * (1.0 - eye_scale * 0.1 * (1.0 - r * r));
  }
  return p / dims;
}
