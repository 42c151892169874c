// Face editing on every tracked face, in three editors that each edit the frame target in place,
// one after the other:
//   "smile"  the global editor's drag tool lifts the mouth corners (in face heights), every other
//            control point held where it is;
//   "eyes"   an editor of the item's own (new VEZedovav) enlarges both eyes with its ellipse tool
//            (a level of 5% steps);
//   "slim"   a second one narrows the lower face with an ellipse that shrinks across (a level of
//            5% steps).
// "overlay" 1 shows the control points, the wireframe and the tools' outlines.
({
  aitype: 256,      // the face processor
  smile: 0.05,
  eyes: 5,
  slim: 4,
  overlay: 0,
  grid: [80, 45],   // cells across and down: 16 pixels a cell at 1280 x 720
  eyeEditor: null,
  jawEditor: null,
  ready: false,     // every editor made and configured

  // Mouth points lifted towards the brows, as a share of the lift at the corners.
  lift: { 46: 1.0, 52: 1.0, 47: 0.5, 51: 0.5, 57: 0.5, 53: 0.5 },

  configure: function () {
    var drags = [], flags = [], i;
    for (i = 0; i < 92; i++) { drags.push(0, 0); flags.push(1); }
    for (i in this.lift) drags[2 * i + 1] = -this.smile * this.lift[i];
    Vantelisk.FaceSetDragInfo(drags, flags);
    Vantelisk.FaceSetRatio(0);  // weights by distance alone, so the edit stays on the mouth
    // Around the eye at point 74, mirrored at point 73.
    this.eyeEditor.FaceEllipseInfo(74, [0, 0], 73, [0, 0], 0.62, 0.16, this.eyes, this.eyes, 0.05, true);
    // Across the jaw, centred a little below the lower lip (point 55).
    this.jawEditor.FaceEllipseInfo(55, [0, 0.12], -1, [0, 0], 1.9, 0.62, -this.slim, 0, 0.05, false);
    var show = this.overlay > 0.5;
    Vantelisk.FaceRenderQuad(show);
    Vantelisk.FaceRenderPoint(show);
    Vantelisk.FaceRenderRect(show);
    this.eyeEditor.FaceRenderRect(show);
    this.jawEditor.FaceRenderRect(show);
  },

  // An editor with its grid; kept only once made whole.
  editor: function () {
    var editor = new VEZedovav();
    editor.FaceInit(this.grid[0], this.grid[1]);
    return editor;
  },

  RenderNonFace: function (frame) {
    // Each step is kept only once done and the set-up marked done last: a first frame stopped part
    // way (its time up on a slow machine) leaves the rest to the next frame, not undone for good.
    if (!this.ready) {
      Vantelisk.CreateFaceEditor(this.grid[0], this.grid[1]);
      if (!this.eyeEditor) this.eyeEditor = this.editor();
      if (!this.jawEditor) this.jawEditor = this.editor();
      this.configure();
      this.ready = true;
    }
    if (this.slim != 0) this.jawEditor.FaceRender();
    if (this.eyes != 0) this.eyeEditor.FaceRender();
    if (this.smile != 0 || this.overlay > 0.5) Vantelisk.FaceRender();
  },

  // Each of the four takes a number; another name, or another kind of value, is answered 0.
  SetParam: function (name, value) {
    if (name != "smile" && name != "eyes" && name != "slim" && name != "overlay") return 0;
    if (typeof value !== "number" || !isFinite(value)) return 0;
    this[name] = value;
    if (this.ready) this.configure();
    return 1;
  },
  GetParam: function (name) { return this[name]; },
  Destroy: function () {
    Vantelisk.DestoryFaceEditor();
    this.eyeEditor = null;
    this.jawEditor = null;
    this.ready = false;
  }
})
