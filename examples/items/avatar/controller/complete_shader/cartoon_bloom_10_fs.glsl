// The avatar composited: its edges sharpened where their contrast is high enough, the glow
// added (coeff: frame weight, glow weight, lift), then the contrast raised.
uniform sampler2D tex_main;
uniform sampler2D tex_bloom;
uniform vec4 texelsize;
uniform vec4 texScaleOffset;
uniform vec3 coeff;
uniform float constrast;
uniform float exposure;
uniform float EdgeSharpness;
uniform float EdgeThreshold;
uniform float EdgeThresholdMin;
varying vec2 uv;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec2 st = uv * texScaleOffset.xy + texScaleOffset.zw;
  vec3 m = texture2D(tex_main, st).rgb;
  vec3 n = texture2D(tex_main, st + vec2(0.0, texelsize.y)).rgb;
  vec3 s = texture2D(tex_main, st - vec2(0.0, texelsize.y)).rgb;
  vec3 e = texture2D(tex_main, st + vec2(texelsize.x, 0.0)).rgb;
  vec3 w = texture2D(tex_main, st - vec2(texelsize.x, 0.0)).rgb;
  float lmax = max(Luma(m), max(max(Luma(n), Luma(s)), max(Luma(e), Luma(w))));
  float lmin = min(Luma(m), min(min(Luma(n), Luma(s)), min(Luma(e), Luma(w))));
  if (lmax - lmin > max(EdgeThresholdMin, lmax * EdgeThreshold))
    m = clamp(m + (4.0 * m - n - s - e - w) * EdgeSharpness * 0.05, 0.0, 1.0);
  vec3 glow = 1.0 - exp(-texture2D(tex_bloom, uv).rgb * exposure * 0.1);
  vec3 c = m * coeff.x + glow * coeff.y + coeff.z;
  c = (c - 0.5) * constrast + 0.5;
  gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
