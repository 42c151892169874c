// 3-D look: the face's high points (red of the 3-D mask tex_face_threed_shader: the nose bridge,
// the forehead) lifted through the curve tex_curve_mask, its sides (green) a little darker, by
// sharpness.
vec4 shader_main_s_face_threed_shader(vec2 st, vec4 C) {
  vec4 m = texture2D(tex_face_threed_shader, st);
  float k = clamp(sharpness_s_face_threed_shader, 0.0, 1.0);
  vec3 lifted = vec3(texture2D(tex_curve_mask, vec2(C.r, 0.5)).r, texture2D(tex_curve_mask, vec2(C.g, 0.5)).r,
                     texture2D(tex_curve_mask, vec2(C.b, 0.5)).r);
  vec3 c = mix(C.rgb, lifted, m.r * k) * (1.0 - 0.12 * m.g * k);
  return vec4(c, C.a);
}
