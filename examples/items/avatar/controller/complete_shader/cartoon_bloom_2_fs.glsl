// What glows: the part of the brightness (luminance, or the largest channel) above the
// threshold, scaled.
uniform sampler2D tex_color;
uniform vec2 texelsize;
uniform float _EnableLum;
uniform float _Scaler;
uniform float _Threshhold;
varying vec2 uv;
void main() {
  vec3 c = texture2D(tex_color, uv).rgb;
  float l = _EnableLum > 0.5 ? dot(c, vec3(0.2126, 0.7152, 0.0722)) : max(c.r, max(c.g, c.b));
  float keep = max(l - _Threshhold, 0.0) / max(l, 1e-4);
  gl_FragColor = vec4(c * keep * _Scaler, 1.0);
}
