// Eye-bag and fold removal, separable blur: a nine-tap Gaussian at the vertex stage's positions.
void main() {
  vec4 sum = texture2D(tex, vUV) * 0.2270270;
  sum += (texture2D(tex, textureShift_1.xy) + texture2D(tex, textureShift_1.zw)) * 0.1945946;
  sum += (texture2D(tex, textureShift_2.xy) + texture2D(tex, textureShift_2.zw)) * 0.1216216;
  sum += (texture2D(tex, textureShift_3.xy) + texture2D(tex, textureShift_3.zw)) * 0.0540541;
  sum += (texture2D(tex, textureShift_4.xy) + texture2D(tex, textureShift_4.zw)) * 0.0162162;
  gl_FragColor = sum;
}
