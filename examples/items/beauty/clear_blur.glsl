// Clear blur: one pass over the frame, four samples in a pinwheel around the pixel (each a step
// along one axis and half a step along the other), at a step that grows with the strength given
// as image_ratio_to_std_size; the pinwheel reaches the axes and the diagonals alike.
vec4 shader_main(sampler2D tex, vec2 st) {
  vec2 step_ = sizeInv * (1.0 + 2.0 * image_ratio_to_std_size);
  vec2 a = vec2(step_.x, 0.5 * step_.y), b = vec2(-0.5 * step_.x, step_.y);
  return (texture2D(tex, st + a) + texture2D(tex, st - a) + texture2D(tex, st + b) + texture2D(tex, st - b)) * 0.25;
}
