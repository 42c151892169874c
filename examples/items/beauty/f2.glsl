// Detail blur, difference: the frame's local variance against its mean, (frame - mean)^2 scaled
// by 16 into range; the frame is averaged over the footprint of one w_small x h_small texel by
// two linear fetches half a texel apart, each the mean of the frame texels around it.
void main() {
  vec2 q = 0.25 / vec2(w_small, h_small);
  vec3 s = (texture2D(tex_src, st - q).rgb + texture2D(tex_src, st + q).rgb) * 0.5;
  vec3 d = s - texture2D(tex_mean, st).rgb;
  gl_FragColor = vec4(clamp(d * d * 16.0, 0.0, 1.0), 1.0);
}
