// Eye-bag and fold removal: where the face mask (tex_mask; green the bags under the eyes, blue the
// folds beside the mouth) marks them, the frame takes the shading of the blurred half-size copy
// and keeps its own detail (the frame against the unblurred copy), by intensity_pouch and
// intensity_fold.
vec4 shader_main(vec2 st, vec4 C) {
  vec4 m = texture2D(tex_mask, st);
  float amount = clamp(m.g * intensity_pouch + m.b * intensity_fold, 0.0, 1.0);
#ifdef DEBUG_MASK
  return vec4(vec3(amount), 1.0);
#else
  vec3 detail = C.rgb - texture2D(tex_inputScaled, st).rgb;
  vec3 lifted = texture2D(tex_inputScaledBlur, st).rgb + detail * 0.5;
  return vec4(mix(C.rgb, clamp(lifted, 0.0, 1.0), amount), C.a);
#endif
}
