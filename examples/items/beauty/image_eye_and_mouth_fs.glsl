// Eye height and lip thickness in one pass: the eyes move along their axes by intensity
// (tex_force), the lips grow across by intensity_mouth (tex_force_mouth).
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
  vec2 e = push_at(tex_force, st), m = push_at(tex_force_mouth, st);
  vec2 eyes = (e.x * hor + e.y * ver) * intensity * 0.5 * (leftRotIntensity + rightRotIntensity);
  vec2 lips = (m.x * hor_mouth + m.y * ver_mouth) * intensity_mouth * scale;
  gl_FragColor = texture2D(tex_origin, st - eyes - lips);
}
