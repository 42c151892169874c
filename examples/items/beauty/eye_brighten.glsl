// Eye brightening: around each pupil (p_eyea, p_eyeb, over the frame height) the frame is lifted
// through the tone curve tex_curve and its detail raised a little, by sharpness and by how open
// each eye is (left_intensity, right_intensity); the radius follows the pupil distance
// (standardLength). The face mask bounds it: its green channel (the eyes and brows) and its
// alpha, the eye region itself, which fades to nothing inside the pass's eye rectangles.
float eye_weight_s_eye_brighten_shader(vec2 p, vec2 pupil, float radius) {
  float r = length(p - pupil) / radius;
  return 1.0 - smoothstep(0.55, 1.0, r);
}
vec4 shader_main_s_eye_brighten_shader(vec2 st, vec4 C) {
  vec2 p = st * dims_s_eye_brighten_shader;
  float radius = 0.42 * standardLength_s_eye_brighten_shader;
  float w = max(eye_weight_s_eye_brighten_shader(p, p_eyea_s_eye_brighten_shader, radius) * left_intensity_s_eye_brighten_shader,
                eye_weight_s_eye_brighten_shader(p, p_eyeb_s_eye_brighten_shader, radius) * right_intensity_s_eye_brighten_shader);
  vec4 mask = texture2D(tex_mask, st);
  w *= clamp(mask.g * 1.5, 0.0, 1.0) * mask.a * clamp(sharpness_s_eye_brighten_shader, 0.0, 1.0);
#ifdef DEBUG_MASK
  return vec4(vec3(w * mask_intensity_s_eye_brighten_shader), 1.0);
#else
  vec3 lifted = vec3(texture2D(tex_curve_s_eye_brighten_shader, vec2(C.r, 0.5)).r,
                     texture2D(tex_curve_s_eye_brighten_shader, vec2(C.g, 0.5)).r,
                     texture2D(tex_curve_s_eye_brighten_shader, vec2(C.b, 0.5)).r);
  // One pixel each way: the reciprocals are of the longer and the shorter side.
  bool wide = dims_s_eye_brighten_shader.x >= 1.0;
  vec2 dx = vec2(wide ? sizeInvW_s_eye_brighten_shader : sizeInvH_s_eye_brighten_shader, 0.0);
  vec2 dy = vec2(0.0, wide ? sizeInvH_s_eye_brighten_shader : sizeInvW_s_eye_brighten_shader);
  vec3 around = 0.25 * (texture2D(tex, st + dx).rgb + texture2D(tex, st - dx).rgb + texture2D(tex, st + dy).rgb +
                        texture2D(tex, st - dy).rgb);
  vec3 c = clamp(lifted + (C.rgb - around) * 0.6, 0.0, 1.0);
  return vec4(mix(C.rgb, c, w), C.a);
#endif
}
