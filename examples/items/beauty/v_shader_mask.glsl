// Face-region mask: the face mesh in frame-normalised positions, the template coordinates.
void main() {
  uv = st;
  stf = st2;
  gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0);
}
