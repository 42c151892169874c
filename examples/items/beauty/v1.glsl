// Detail blur, separable and Gaussian-like in three fetches: the centre and a pair 1.8 steps
// (texelWidthOffset, texelHeightOffset) out, where the linear filter blends the texels around
// each; only the first shift varying is needed.
void main() {
  st = P_quad;
  vec2 step_ = vec2(texelWidthOffset, texelHeightOffset);
  textureShift_1 = vec4(st - 1.8 * step_, st + 1.8 * step_);
  gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);
}
