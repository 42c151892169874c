// Detail blur, merge within the face mask (its red channel): the frame goes toward its mean where
// the blurred local variance (tex_diff) is low, as on skin, and keeps its detail where it is high.
// The local contrast maps through the piecewise-linear curve frequencyRangeValue ->
// frequencyRangeBlur to the mean's weight, times blurAlpha; strength mixes the result with the
// frame. Where the detail stays, it is pushed away from the mean (an unsharp mask at the mean's
// radius), which needs no fetch of its own.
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
  float toward = clamp(k * blurAlpha, 0.0, 1.0) - 0.25 * (1.0 - k);
  vec3 smoothed = clamp(src.rgb + (mean - src.rgb) * toward, 0.0, 1.0);
  float inside = texture2D(tex_mask, st).r;
  gl_FragColor = vec4(mix(src.rgb, smoothed, strength * inside), src.a);
}
