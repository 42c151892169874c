// Heavy smoothing mix: the heavy blur (tex_beautified, blended with the frame by ratio) mixed in
// by blur_amount; with skin_detect on, off the skin only by nonskin_blur_scale of it; across edges
// of the frame (its neighbours one step of sizeInvW, sizeInvH away, and where the blur is far from
// the frame's colour) less. The chain renames this
// snippet's uniforms by substring, so no other name here may hold one of them: the frame ratio,
// whose name holds "ratio", is not used.
vec4 shader_main(vec2 st, vec4 C) {
  vec3 blurred = texture2D(tex_beautified, st).rgb;
  if (is_rgba < 0.5) blurred = blurred.bgr;
  blurred = mix(C.rgb, blurred, clamp(ratio, 0.0, 1.0));
  float weight = 1.0;
  if (skin_detect > 0.5) {
    float cb = 0.5 + dot(C.rgb, vec3(-0.168736, -0.331264, 0.5));
    float cr = 0.5 + dot(C.rgb, vec3(0.5, -0.418688, -0.081312));
    float skin = smoothstep(0.28, 0.32, cb) * (1.0 - smoothstep(0.48, 0.52, cb)) * smoothstep(0.50, 0.54, cr) *
                 (1.0 - smoothstep(0.66, 0.70, cr));
    weight = mix(nonskin_blur_scale, 1.0, skin);
  }
  vec2 dx = vec2(sizeInvW, 0.0), dy = vec2(0.0, sizeInvH);
  vec3 around = (texture2D(tex, st + dx).rgb + texture2D(tex, st - dx).rgb + texture2D(tex, st + dy).rgb +
                 texture2D(tex, st - dy).rgb) * 0.25;
  weight *= 1.0 - smoothstep(0.08, 0.2, length(around - C.rgb));
  weight *= 0.8 * (1.0 - smoothstep(0.03, 0.1, length(blurred - C.rgb)));
  return vec4(mix(C.rgb, blurred, clamp(blur_amount * weight, 0.0, 1.0)), C.a);
}
