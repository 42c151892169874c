// Face-thinning mask: the template smoothed over a 5 x 5 Gaussian (offsets, kernel, offset_blur)
// so the thinning has no seams.
void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 25; ++i) sum += texture2D(tex_force, maskCoordOut + offsets[i] * offset_blur) * kernel[i];
  gl_FragColor = sum;
}
