// Detail blur, merge: the frame goes toward its mean where the blurred local variance (tex_diff)
// is low, as on skin, and keeps its detail where it is high. The local contrast maps through the
// piecewise-linear curve frequencyRangeValue -> frequencyRangeBlur to the mean's weight, times
// blurAlpha; strength mixes the result with the frame. Where the detail stays, an unsharp mask
// sharpens it: two linear fetches half a pixel (widthOffset, heightOffset) off on the diagonal
// give a blur of the pixel's 3x3 neighbourhood.
float piece_s_mp_3(float c, float a, float b, float ya, float yb) {
  return mix(ya, yb, clamp((c - a) / max(b - a, 0.0001), 0.0, 1.0));
}
void main() {
  vec4 src = texture2D(tex_src, st);
  vec3 mean = texture2D(tex_mean, st).rgb;
  float variance = dot(texture2D(tex_diff, st).rgb, vec3(1.0 / 3.0)) / 16.0;
  float c = sqrt(max(variance, 0.0)) * 8.0;
  vec4 x = frequencyRangeValue, y = frequencyRangeBlur;
  float k = c < x.y ? piece_s_mp_3(c, x.x, x.y, y.x, y.y)
          : c < x.z ? piece_s_mp_3(c, x.y, x.z, y.y, y.z) : piece_s_mp_3(c, x.z, x.w + 0.1, y.z, y.w);
  vec3 smoothed = mix(src.rgb, mean, clamp(k * blurAlpha, 0.0, 1.0));
  vec2 half_ = 0.5 * vec2(widthOffset, heightOffset);
  vec3 around = (texture2D(tex_src, st + half_).rgb + texture2D(tex_src, st - half_).rgb) * 0.5;
  smoothed = clamp(smoothed + (src.rgb - around) * 0.5 * (1.0 - k), 0.0, 1.0);
  gl_FragColor = vec4(mix(src.rgb, smoothed, strength), src.a);
}
