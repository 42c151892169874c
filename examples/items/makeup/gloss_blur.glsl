// A small blur of the lip crop, the base step apart.
void main() {
  vec4 c = 2.0 * texture2D(tex, st);
  c += texture2D(tex, st + vec2(base, 0.0)) + texture2D(tex, st - vec2(base, 0.0));
  c += texture2D(tex, st + vec2(0.0, base)) + texture2D(tex, st - vec2(0.0, base));
  gl_FragColor = c / 6.0;
}
