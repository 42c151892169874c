// The example's screen copy: the image as it is, or linear colour encoded for the screen, with a
// fixed alpha where asked (the background colour's).
uniform sampler2D tex_color;
uniform float fixed_alpha;
varying vec2 uv;
void main() {
  vec4 c = texture2D(tex_color, uv);
#ifdef USE_LINEAR_TO_SRGB
  c.rgb = pow(max(c.rgb, 0.0), vec3(1.0 / 2.2));
#endif
#ifdef USE_FIXED_ALPHA
  c.a = fixed_alpha;
#endif
  gl_FragColor = c;
}
