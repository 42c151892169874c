// Skin mask in frame space: each frame position goes through the input orientation (flips,
// rotation) and the model matrix into the AI's skin mask; the eroded and blurred mask
// (tex_skin_blur) gives soft edges, the raw one (tex_skin) keeps its core.
varying vec2 texc;
void main() {
  vec2 p = (texc - 0.5) * vec2(flip_x, flip_y);
  p = vec2(cosAngle * p.x - sinAngle * p.y, sinAngle * p.x + cosAngle * p.y) + 0.5;
  vec2 at = (model_matrix * vec4(p * vec2(width_rot, height_rot), 0.0, 1.0)).xy / out_wh;
  float inside = step(0.0, at.x) * step(at.x, 1.0) * step(0.0, at.y) * step(at.y, 1.0);
  float skin = max(texture2D(tex_skin_blur, at).r, 0.5 * texture2D(tex_skin, at).r) * inside;
  gl_FragColor = vec4(vec3(clamp(skin, 0.0, 1.0)), 1.0);
}
