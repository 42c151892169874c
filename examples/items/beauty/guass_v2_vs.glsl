// Eye-bag and fold removal, second version: the face-box quad, its sample pairs along one texel
// step (widthOffset, heightOffset) scaled by the face's size (rate), so a near face blurs wider.
void main() {
  vUV = P_quad;
  vec2 step_ = vec2(widthOffset, heightOffset) * max(rate, 0.25);
  textureShift_1 = vec4(vUV - step_, vUV + step_);
  textureShift_3 = vec4(vUV - 2.0 * step_, vUV + 2.0 * step_);
  textureShift_4 = vec4(vUV - 3.0 * step_, vUV + 3.0 * step_);
  textureShift_5 = vec4(vUV - 4.0 * step_, vUV + 4.0 * step_);
  textureShift_6 = vec4(vUV - 5.0 * step_, vUV + 5.0 * step_);
  gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);
}
