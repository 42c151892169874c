// Eye-bag and fold removal, second version: inside the fold/pouch mask (tex_fold_pouchmask; red
// the bags, green the folds) the frame goes toward the merged blur (tex_inputCombineBlur), by
// intensity_pouch_v2 and intensity_fold_v2, only where the merged blur is lighter (bags and folds
// are shadows).
vec4 shader_main(vec2 st, vec4 C) {
  vec4 m = texture2D(tex_fold_pouchmask, st);
  float amount = clamp(m.r * intensity_pouch_v2 + m.g * intensity_fold_v2, 0.0, 1.0);
  vec3 smoothed = texture2D(tex_inputCombineBlur, st).rgb;
  float lighter = smoothstep(-0.02, 0.04, dot(smoothed - C.rgb, vec3(0.299, 0.587, 0.114)));
#ifdef DEBUG_MASK
  return vec4(vec3(amount * lighter), 1.0);
#else
  return vec4(mix(C.rgb, smoothed, amount * lighter), C.a);
#endif
}
