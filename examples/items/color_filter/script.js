// A warm sepia tone over the whole frame, as a video filter after the items' own passes.
({
  name: "color_filter",
  strength: 0.85,
  VideoFilters: function (frame) {
    Vantelisk.RunVideoFilters("example_sepia",
      "void main() {\n" +
      "  vec4 c = texture2D(tex, st);\n" +
      "  vec3 sepia = vec3(dot(c.rgb, vec3(0.393, 0.769, 0.189)),\n" +
      "                    dot(c.rgb, vec3(0.349, 0.686, 0.168)),\n" +
      "                    dot(c.rgb, vec3(0.272, 0.534, 0.131)));\n" +
      "  gl_FragColor = vec4(mix(c.rgb, min(sepia, vec3(1.0)), strength), 1.0);\n" +
      "}\n",
      null, { strength: this.strength });
  },
  SetParam: function (name, value) {
    if (name != "strength" || typeof value !== "number" || !isFinite(value)) return 0;
    this.strength = value;
    return 1;
  },
  GetParam: function (name) { if (name == "strength") return this.strength; }
})
