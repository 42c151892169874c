// Skin-mask smoothing over time: where the mask hardly changed (the blurred change tex_diff is
// small) it keeps much of the last frame's, so it does not flicker; where it moved, the new one.
varying vec2 texc;
void main() {
  float now = texture2D(tex_mask, texc).r, last = texture2D(tex_last_mask, texc).r;
  float keep = 0.7 * (1.0 - smoothstep(0.02, 0.15, texture2D(tex_diff, texc).r));
  gl_FragColor = vec4(vec3(mix(now, last, keep)), 1.0);
}
