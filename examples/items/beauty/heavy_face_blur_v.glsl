// Heavy smoothing, vertical pass: a 9-tap Gaussian along y whose reach grows with the strength
// given as image_ratio_to_std_size.
vec4 shader_main(sampler2D tex, vec2 st) {
  vec2 step_ = vec2(0.0, sizeInv.y * (1.0 + 6.0 * image_ratio_to_std_size));
  vec4 sum = texture2D(tex, st) * 0.2270270;
  sum += (texture2D(tex, st - step_) + texture2D(tex, st + step_)) * 0.1945946;
  sum += (texture2D(tex, st - 2.0 * step_) + texture2D(tex, st + 2.0 * step_)) * 0.1216216;
  sum += (texture2D(tex, st - 3.0 * step_) + texture2D(tex, st + 3.0 * step_)) * 0.0540541;
  sum += (texture2D(tex, st - 4.0 * step_) + texture2D(tex, st + 4.0 * step_)) * 0.0162162;
  return sum;
}
