// Skin-mask box filter: the mean of the 5 x 5 texels (offset apart) around each one.
varying vec2 texc;
void main() {
  vec4 sum = vec4(0.0);
  for (int y = -2; y <= 2; ++y)
    for (int x = -2; x <= 2; ++x) sum += texture2D(tex_origin, texc + vec2(float(x), float(y)) * offset);
  gl_FragColor = sum / 25.0;
}
