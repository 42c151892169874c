// Eyebrow thickness and eyelid in one pass: the brows thicken along leftVec and rightVec by
// intensity (tex_force), the upper lids lift by intensity_eye (tex_force_eye).
// The displacement mask (tex_force, drawn over the box offset, wh of the frame) holds in red
// and green the push across and along the feature, 127/255 for none (the colour the mask is
// cleared to); the frame (tex_origin) is read from the pushed position.
varying vec2 st;
// part: warp_push push_at
vec2 push_at(sampler2D mask, vec2 p) {
  vec2 m = (p - offset) / wh;
  if (m.x < 0.0 || m.y < 0.0 || m.x > 1.0 || m.y > 1.0) return vec2(0.0);
  return texture2D(mask, m).rg - 127.0 / 255.0;
}
// end of part
void main() {
  vec2 b = push_at(tex_force, st), e = push_at(tex_force_eye, st);
  vec2 brows = (b.x * leftVec * leftRotIntensity_b + b.y * rightVec * rightRotIntensity_b) * intensity * scale;
  vec2 lids = vec2(0.0, e.y) * intensity_eye * 0.05 * (leftRotIntensity + rightRotIntensity);
  gl_FragColor = texture2D(tex_origin, st - brows - lids);
}
