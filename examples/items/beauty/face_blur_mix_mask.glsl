// Skin-smoothing mix with the face mask (while the eyes are brightened): as the plain mix (less
// across edges, off the skin less), only where the mask's red channel has the face's skin, which
// leaves out the eyes, brows and lips, and everything outside the faces (a frame without a face
// gets the black stand-in mask, so nothing is smoothed).
vec4 shader_main_s_clear_blur_mix(vec2 st, vec4 C) {
#ifdef OUTSIDE_FACES
  vec3 c = C.rgb;  // the mask is 0 beyond the faces: nothing is smoothed, only sharpened
#else
  vec3 smoothed = texture2D(tex_beautified_s_clear_blur_mix, st).rgb;
  float weight = texture2D(tex_mask, st).r;
  if (skin_detect_s_clear_blur_mix > 0.5) {
    float cb = 0.5 + dot(C.rgb, vec3(-0.168736, -0.331264, 0.5));
    float cr = 0.5 + dot(C.rgb, vec3(0.5, -0.418688, -0.081312));
    float skin = smoothstep(0.28, 0.32, cb) * (1.0 - smoothstep(0.48, 0.52, cb)) * smoothstep(0.50, 0.54, cr) *
                 (1.0 - smoothstep(0.66, 0.70, cr));
    weight *= mix(nonskin_blur_scale_s_clear_blur_mix, 1.0, skin);
  }
  // Edges by the squared distance: no square root per pixel.
  vec3 d = smoothed - C.rgb;
  weight *= 0.8 * (1.0 - smoothstep(0.0009, 0.01, dot(d, d)));
  vec3 c = mix(C.rgb, smoothed, clamp(blur_amount_s_clear_blur_mix * weight, 0.0, 1.0));
#endif
#ifdef USE_SHARPEN
  vec2 dx = vec2(widthOffset_s_clear_blur_mix, 0.0), dy = vec2(0.0, heightOffset_s_clear_blur_mix);
  vec3 around = (texture2D(tex, st + dx).rgb + texture2D(tex, st - dx).rgb + texture2D(tex, st + dy).rgb +
                 texture2D(tex, st - dy).rgb) * 0.25;
  c = clamp(c + (C.rgb - around) * sharpen_s_clear_blur_mix, 0.0, 1.0);
#endif
  return vec4(c, C.a);
}
