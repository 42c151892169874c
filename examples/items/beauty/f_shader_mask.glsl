// Face-region mask: the template's colour over the mesh; with USE_COLOR_MASK_OUT the second
// template's alpha takes the ear and hair regions out.
void main() {
  vec4 m = texture2D(tex_mask, uv);
#ifdef USE_COLOR_MASK_OUT
  m.rgb *= 1.0 - 0.5 * (1.0 - texture2D(tex_ertou, uv).a);
#endif
  gl_FragColor = m;
}
