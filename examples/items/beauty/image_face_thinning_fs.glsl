// Face thinning: the frame read from positions pushed by the thinning mask (tex_force, red and
// green 0.5 for none) over the box offset, wh.
varying vec2 st;
void main() {
  vec2 m = (st - offset) / wh;
  vec2 d = (m.x < 0.0 || m.y < 0.0 || m.x > 1.0 || m.y > 1.0) ? vec2(0.0) : texture2D(tex_force, m).rg - 0.5;
  gl_FragColor = texture2D(tex_origin, st - d * 0.1);
}
