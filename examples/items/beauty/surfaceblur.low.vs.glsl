// Surface blur for few varyings: the whole target.
varying vec2 st;
void main() {
  st = Pquad;
  gl_Position = vec4(Pquad * 2.0 - 1.0, 0.0, 1.0);
}
