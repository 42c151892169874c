// Detail blur, separable Gaussian: the centre and one paired fetch each way, at the positions of
// the vertex stage.
void main() {
  vec4 sum = texture2D(tex_src, st) * 0.375;
  sum += (texture2D(tex_src, textureShift_1.xy) + texture2D(tex_src, textureShift_1.zw)) * 0.3125;
  gl_FragColor = sum;
}
