// Surface-blur pre-enlighten: inside the face mask the frame is lifted through the whitening
// lookup table (raw x col tiles of dim levels, blue by tile) as its pre-blurred copy is, by
// blur_intensity.
varying vec2 st;
vec3 lookup_s_pre_enlighten(vec3 c) {
  float dim = dim_s_pre_enlighten, col = col_s_pre_enlighten, raw = raw_s_pre_enlighten;
  float tile = floor(c.b * (dim - 1.0) + 0.5);
  vec2 t = vec2(mod(tile, col), floor(tile / col));
  vec2 at = (t * dim + 0.5 + c.rg * (dim - 1.0)) / vec2(col * dim, raw * dim);
  return texture2D(tex_enlighten, at).rgb;
}
void main() {
  vec4 c = texture2D(tex_origin, st);
  vec3 blurred = texture2D(tex_pre_blur, st).rgb;
  vec3 lifted = c.rgb + (lookup_s_pre_enlighten(blurred) - blurred);
  float amount = clamp(blur_intensity * texture2D(tex_mask, st).r, 0.0, 1.0);
  gl_FragColor = vec4(mix(c.rgb, clamp(lifted, 0.0, 1.0), amount), c.a);
}
