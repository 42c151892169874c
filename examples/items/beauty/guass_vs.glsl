// Eye-bag and fold removal, separable blur: four sample pairs along one step (widthOffset,
// heightOffset), at 1.5 texel spacing so nine taps reach six texels each way.
void main() {
  vUV = P_quad;
  vec2 step_ = vec2(widthOffset, heightOffset) * 1.5;
  textureShift_1 = vec4(vUV - step_, vUV + step_);
  textureShift_2 = vec4(vUV - 2.0 * step_, vUV + 2.0 * step_);
  textureShift_3 = vec4(vUV - 3.0 * step_, vUV + 3.0 * step_);
  textureShift_4 = vec4(vUV - 4.0 * step_, vUV + 4.0 * step_);
  gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);
}
