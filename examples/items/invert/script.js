// Draws the camera frame inverted in the right half of the image.
({
  name: "invert",
  opts: {},
  RenderNonFace: function (frame) {
    Vantelisk.RenderScreenQuad(
      "vec4 shader_main() {\n" +
      "  vec4 c = texture2D(tex_in, st);\n" +
      "  return st.x > 0.5 ? vec4(1.0 - c.rgb, 1.0) : vec4(c.rgb, 1.0);\n" +
      "}\n",
      { tex_in: Vantelisk.m_texid_raw_input }, this.opts);
  }
})
