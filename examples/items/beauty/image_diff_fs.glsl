// Skin-mask change since the last frame: how far each texel moved.
varying vec2 texc;
void main() {
  float d = abs(texture2D(tex_mask, texc).r - texture2D(tex_last_mask, texc).r);
  gl_FragColor = vec4(vec3(d), 1.0);
}
