// Detail blur, separable Gaussian: four sample positions each way along the step
// (texelWidthOffset, texelHeightOffset).
void main() {
  st = P_quad;
  vec2 step_ = vec2(texelWidthOffset, texelHeightOffset);
  textureShift_1 = vec4(st - step_, st + step_);
  textureShift_2 = vec4(st - 2.0 * step_, st + 2.0 * step_);
  textureShift_3 = vec4(st - 3.0 * step_, st + 3.0 * step_);
  textureShift_4 = vec4(st - 4.0 * step_, st + 4.0 * step_);
  gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);
}
