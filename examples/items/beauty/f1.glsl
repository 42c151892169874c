// Detail blur, separable Gaussian: nine taps at the positions of the vertex stage.
void main() {
  vec4 sum = texture2D(tex_src, st) * 0.2270270;
  sum += (texture2D(tex_src, textureShift_1.xy) + texture2D(tex_src, textureShift_1.zw)) * 0.1945946;
  sum += (texture2D(tex_src, textureShift_2.xy) + texture2D(tex_src, textureShift_2.zw)) * 0.1216216;
  sum += (texture2D(tex_src, textureShift_3.xy) + texture2D(tex_src, textureShift_3.zw)) * 0.0540541;
  sum += (texture2D(tex_src, textureShift_4.xy) + texture2D(tex_src, textureShift_4.zw)) * 0.0162162;
  gl_FragColor = sum;
}
