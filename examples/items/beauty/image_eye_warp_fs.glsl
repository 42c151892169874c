// Eye enlarging: both eyes grow along their axes (hor, ver and hor2, ver2) by intensity,
// each side by its own share (leftRotIntensity, rightRotIntensity).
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
  vec2 d = push_at(tex_force, st);
  vec2 left = (d.x * hor + d.y * ver) * leftRotIntensity, right = (d.x * hor2 + d.y * ver2) * rightRotIntensity;
  gl_FragColor = texture2D(tex_origin, st - (left + right) * intensity);
}
