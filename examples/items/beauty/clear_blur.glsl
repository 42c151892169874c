// Clear blur: one pass over the frame, the centre, its four neighbours and four diagonals, at a
// step that grows with the strength given as image_ratio_to_std_size.
vec4 shader_main(sampler2D tex, vec2 st) {
  vec2 step_ = sizeInv * (1.0 + 2.0 * image_ratio_to_std_size);
  vec2 sx = vec2(step_.x, 0.0), sy = vec2(0.0, step_.y), d = step_ * 1.5;
  vec4 sum = texture2D(tex, st) * 0.2;
  sum += (texture2D(tex, st + sx) + texture2D(tex, st - sx) + texture2D(tex, st + sy) + texture2D(tex, st - sy)) * 0.12;
  sum += (texture2D(tex, st + d) + texture2D(tex, st - d) + texture2D(tex, st + vec2(d.x, -d.y)) +
          texture2D(tex, st + vec2(-d.x, d.y))) * 0.08;
  return sum;
}
