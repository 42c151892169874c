// Sharpening without smoothing: an unsharp mask over the frame's four neighbours (one pixel:
// widthOffset, heightOffset), by sharpen.
vec4 shader_main_s_sharpen_mix(vec2 st, vec4 C) {
  vec2 dx = vec2(widthOffset_s_sharpen_mix, 0.0), dy = vec2(0.0, heightOffset_s_sharpen_mix);
  vec3 around = (texture2D(tex, st + dx).rgb + texture2D(tex, st - dx).rgb + texture2D(tex, st + dy).rgb +
                 texture2D(tex, st - dy).rgb) * 0.25;
  return vec4(clamp(C.rgb + (C.rgb - around) * sharpen_s_sharpen_mix, 0.0, 1.0), C.a);
}
