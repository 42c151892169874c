// Face-region mask, second pass: the mask smoothed over its four neighbours, one mask pixel
// apart on each axis (the first two of arrvec2_sampleDirs, both ways), the same in every
// orientation of the frame.
void main() {
  vec2 dx = arrvec2_sampleDirs[0], dy = arrvec2_sampleDirs[1];
  vec4 sum = texture2D(tex_mask, st) * 2.0;
  sum += texture2D(tex_mask, st + dx) + texture2D(tex_mask, st - dx);
  sum += texture2D(tex_mask, st + dy) + texture2D(tex_mask, st - dy);
  gl_FragColor = sum / 6.0;
}
