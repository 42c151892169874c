// Image passes: the whole target.
varying vec2 texc;
void main() {
  texc = Pquad;
  gl_Position = vec4(Pquad * 2.0 - 1.0, 0.0, 1.0);
}
