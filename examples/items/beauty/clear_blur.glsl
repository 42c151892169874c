// Clear blur: one pass over the frame, four samples on the diagonals around the pixel, at a step
// that grows with the strength given as image_ratio_to_std_size; each sample falls between
// texels, so the four of them cover the pixel's neighbours on the axes as well. The pattern is
// the same under every mirror and quarter turn, so a turned frame is smoothed the same way.
vec4 shader_main(sampler2D tex, vec2 st) {
  vec2 step_ = sizeInv * (1.0 + 2.0 * image_ratio_to_std_size);
  vec2 a = 0.8 * step_, b = vec2(a.x, -a.y);
  return (texture2D(tex, st + a) + texture2D(tex, st - a) + texture2D(tex, st + b) + texture2D(tex, st - b)) * 0.25;
}
