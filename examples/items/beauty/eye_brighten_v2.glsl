// Eye brightening, second version: the irises (centres and radii from the dense landmarks, or the
// pupils) are lifted through the tone curve tex_eye_curve and sharpened over blur_r pixels, by
// sharpness_v2 and by how well the two landmark sets agree on each eye; the eye corners
// (corner_point_v2, corner_radius_v2) get half of it. The fold mask (tex_mask) takes out its
// regions.
float iris_weight_s_eye_brighten_shader(vec2 p, vec2 centre, float radius) {
  return 1.0 - smoothstep(0.8, 1.6, length(p - centre) / max(radius, 1e-4));
}
vec4 shader_main_s_eye_brighten_shader(vec2 st, vec4 C) {
  vec2 p = st * dims_s_eye_brighten_shader;
  float w = max(iris_weight_s_eye_brighten_shader(p, left_iris_center_eye_brighten_shader, left_iris_radius_eye_brighten_shader) * left_dis_between_75239,
                iris_weight_s_eye_brighten_shader(p, right_iris_center_eye_brighten_shader, right_iris_radius_eye_brighten_shader) * right_dis_between_75239);
  float corners = max(iris_weight_s_eye_brighten_shader(p, left_corner_point_v2_s_eye_brighten_shader, left_corner_radius_v2_s_eye_brighten_shader),
                      iris_weight_s_eye_brighten_shader(p, right_corner_point_v2_s_eye_brighten_shader, right_corner_radius_v2_s_eye_brighten_shader));
  w = max(w, 0.5 * corners) * (1.0 - texture2D(tex_mask, st).b) * clamp(sharpness_v2_s_eye_brighten_shader, 0.0, 1.0);
#ifdef DEBUG_MASK
  return vec4(vec3(w * mask_intensity_s_eye_brighten_shader), 1.0);
#else
  vec3 lifted = vec3(texture2D(tex_eye_curve_s_eye_brighten_shader, vec2(C.r, 0.5)).r,
                     texture2D(tex_eye_curve_s_eye_brighten_shader, vec2(C.g, 0.5)).r,
                     texture2D(tex_eye_curve_s_eye_brighten_shader, vec2(C.b, 0.5)).r);
  vec2 dx = vec2(sizeInvW_s_eye_brighten_shader, 0.0) * blur_r_s_eye_brighten_shader * 0.5;
  vec2 dy = vec2(0.0, sizeInvH_s_eye_brighten_shader) * blur_r_s_eye_brighten_shader * 0.5;
  vec3 around = 0.25 * (texture2D(tex, st + dx).rgb + texture2D(tex, st - dx).rgb + texture2D(tex, st + dy).rgb +
                        texture2D(tex, st - dy).rgb);
  vec3 c = clamp(lifted + (C.rgb - around) * 0.5, 0.0, 1.0);
  return vec4(mix(C.rgb, c, w), C.a);
#endif
}
