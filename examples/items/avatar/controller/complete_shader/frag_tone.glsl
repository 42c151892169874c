// The example's tone map over the avatar: bloom added, exposure, the ACES curve when asked,
// contrast around its centre, saturation and vignette, then encoded for the screen and passed
// through the colour lookup when there is one.
uniform sampler2D tex_color;
uniform sampler2D tex_bloom;
uniform sampler2D tex_lut;
uniform vec4 bloom_color;
uniform float lut_size;
uniform vec4 viewport_size;
uniform vec4 vignette;
uniform vec4 exposure;
uniform vec4 scale;
uniform vec4 bias;
uniform vec4 saturation;
varying vec2 uv;

vec3 Aces(vec3 x) { return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }

// The table as lut_size square tiles side by side, one per blue step.
vec3 Lookup(vec3 c) {
  float n = max(lut_size, 2.0);
  float b = c.b * (n - 1.0);
  float lo = floor(b);
  float hi = min(lo + 1.0, n - 1.0);
  vec2 st = (c.rg * (n - 1.0) + 0.5) / vec2(n * n, n);
  vec3 a = texture2D(tex_lut, st + vec2(lo / n, 0.0)).rgb;
  vec3 d = texture2D(tex_lut, st + vec2(hi / n, 0.0)).rgb;
  return mix(a, d, b - lo);
}

void main() {
  vec4 hdr = texture2D(tex_color, uv);
  vec3 c = hdr.rgb;
#ifdef ENABLE_BLOOM
  c += texture2D(tex_bloom, uv).rgb * bloom_color.rgb;
#endif
  c *= exposure.rgb;
#ifdef TONE_MAPPING_ACES
  c = Aces(c);
#endif
  c = max(c * scale.rgb + bias.rgb, 0.0);
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = max(mix(vec3(l), c, saturation.rgb), 0.0);
  vec2 d = gl_FragCoord.xy * viewport_size.zw * 2.0 - 1.0;
  float edge = pow(clamp(dot(d, d) * 0.5, 0.0, 1.0), 1.0 + vignette.w);
  c *= clamp(1.0 - vignette.xyz * edge, 0.0, 1.0);
  c = pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2));
#ifdef ENABLE_LUT
  c = Lookup(c);
#endif
  gl_FragColor = vec4(c, hdr.a);
}
