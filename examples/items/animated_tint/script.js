// A red tint over the whole frame whose strength plays from the weight track in this package: the
// track is one blendshape weight animated by a looping state of an animator controller, which the
// item steps by its frame count and mixes into the weight every frame.
({
  name: "animated_tint",
  frame: 0,
  strength: 0,
  // Made whole or not at all: what it makes is kept only once all of it is, so a first frame
  // stopped part way (its time up on a slow machine) makes it all again at the next.
  Setup: function () {
    var anim = Vantelisk.LoadAnimationDataForAnimator("tint_anim.json", "", "", "", "tint_weight.bin");
    var weights = Vantelisk.CreateBlendShape(1);
    var controller = Vantelisk.CreateAnimatorController();
    var pair = Vantelisk.CreateBlendShapeAnimPair(controller, weights);
    Vantelisk.CreateLayer(controller, "base", 1.0, 0);
    Vantelisk.AddLayerOrderAnimatorController(controller, "base");
    Vantelisk.CreateState(controller, "base", "pulse", anim.frame_num, anim.fps, 1, 1,
                          0, "", 0, null, null, null, pair, 0, 0, anim.anim_expression);
    this.out = new Float32Array(1);
    this.fps = anim.fps;
    this.weights = weights;
    this.controller = controller;
  },
  VideoFilters: function (frame) {
    if (!this.controller) this.Setup();
    Vantelisk.UpdateAnimatorController(this.controller, this.frame / this.fps);
    Vantelisk.MixLayerAnimatorController(this.controller);
    Vantelisk.CopyBlendShapeToMemory(this.weights, this.out);
    this.strength = this.out[0];
    this.frame += 1;
    Vantelisk.RunVideoFilters("example_animated_tint",
      "void main() {\n" +
      "  vec4 c = texture2D(tex, st);\n" +
      "  vec3 red = vec3(0.5 + 0.5 * c.r, 0.25 * c.g, 0.25 * c.b);\n" +
      "  gl_FragColor = vec4(mix(c.rgb, red, strength), 1.0);\n" +
      "}\n",
      null, { strength: this.strength });
  },
  GetParam: function (name) { if (name == "strength") return this.strength; }
})
