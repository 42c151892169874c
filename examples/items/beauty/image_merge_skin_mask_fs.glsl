// Skin-mask merge: the eroded mask's soft edge (tex_skin_blur) over the raw one (tex_skin).
varying vec2 texc;
void main() {
  gl_FragColor = vec4(vec3(max(texture2D(tex_skin, texc).r * 0.5, texture2D(tex_skin_blur, texc).r)), 1.0);
}
