// Eye-bag and fold removal, scale and combine passes: the unit square over the whole target.
void main() {
  vUV = P_quad;
  gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0);
}
