// Skin-mask erosion (type 1) or dilation (type 0): the smallest or largest value over eight
// directions (arrfloat4_sampleDirs, two to a vec4) coreSize texels (offset) away.
varying vec2 texc;
void main() {
  float centre = texture2D(tex_origin, texc).r;
  float lo = centre, hi = centre;
  for (int i = 0; i < 4; ++i) {
    vec4 d = arrfloat4_sampleDirs[i] * coreSize;
    float a = texture2D(tex_origin, texc + d.xy * offset).r;
    float b = texture2D(tex_origin, texc + d.zw * offset).r;
    lo = min(lo, min(a, b));
    hi = max(hi, max(a, b));
  }
  gl_FragColor = vec4(vec3(type > 0.5 ? lo : hi), 1.0);
}
