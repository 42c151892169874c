// One direction of a separable blur: nine Gaussian taps along _scaler, in texels.
uniform sampler2D tex_color;
uniform vec2 texelsize;
uniform vec2 _scaler;
varying vec2 uv;
void main() {
  vec2 step = _scaler * texelsize * 1.5;
  vec3 c = texture2D(tex_color, uv).rgb * 0.2270270;
  c += (texture2D(tex_color, uv + step).rgb + texture2D(tex_color, uv - step).rgb) * 0.1945946;
  c += (texture2D(tex_color, uv + 2.0 * step).rgb + texture2D(tex_color, uv - 2.0 * step).rgb) * 0.1216216;
  c += (texture2D(tex_color, uv + 3.0 * step).rgb + texture2D(tex_color, uv - 3.0 * step).rgb) * 0.0540541;
  c += (texture2D(tex_color, uv + 4.0 * step).rgb + texture2D(tex_color, uv - 4.0 * step).rgb) * 0.0162162;
  gl_FragColor = vec4(c, 1.0);
}
