// Face-region mask, second pass: the mask smoothed over its four neighbours (arrvec2_sampleDirs).
void main() {
  vec4 sum = texture2D(tex_mask, st) * 2.0;
  for (int i = 0; i < 4; ++i) sum += texture2D(tex_mask, st + arrvec2_sampleDirs[i]);
  gl_FragColor = sum / 6.0;
}
