// Skin-mask Gaussian, one direction (sampleDirs: one texel forward in xy, back in zw): eleven
// taps spread over r texels with the weights arrfloat_weight (centre first).
varying vec2 texc;
void main() {
  vec2 step_ = sampleDirs.xy * (r / 5.0);
  vec4 sum = texture2D(tex_origin, texc) * arrfloat_weight[0];
  for (int i = 1; i < 6; ++i) {
    float k = float(i);
    sum += (texture2D(tex_origin, texc + step_ * k) + texture2D(tex_origin, texc - step_ * k)) * arrfloat_weight[i];
  }
  gl_FragColor = sum;
}
