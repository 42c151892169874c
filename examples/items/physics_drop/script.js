// A crate dropped onto the ground. Two physics items: the ground follows its bone and stays put,
// the crate falls under gravity. Each frame steps the world once with the bones, reads the
// crate's bone back and draws both with the item's own shader over the dimmed camera frame.
({
  name: "physics_drop",
  opts: {},
  identity: [0, 0, 0, 15360, 0, 0, 0, 15360],  // the bone record of no move: halves of 0 and 1
  tilt: 0.5,                                   // the crate's own turn about Z ("rot" in crate.json)
  pose: new Float32Array(8),
  ready: false,
  shader:
    "vec4 shader_main() {\n" +
    "  vec4 c = texture2D(tex_in, st);\n" +
    "  vec2 p = vec2((st.x - 0.5) * 6.0 * aspect, 5.0 - st.y * 6.0);\n" +  // metres, y up (st.y 0 on top)
    "  vec3 col = c.rgb * 0.5 + vec3(0.08, 0.1, 0.18);\n" +
    "  if (abs(p.x) < 3.0 && p.y < 0.0 && p.y > -0.4) col = vec3(0.3, 0.26, 0.22);\n" +
    "  vec2 d = p - crate.xy;\n" +
    "  vec2 e = abs(vec2(crate.z * d.x + crate.w * d.y, crate.z * d.y - crate.w * d.x));\n" +
    "  float r = max(e.x, e.y);\n" +
    "  if (r < 0.5) col = r > 0.44 ? vec3(0.35, 0.18, 0.05) : vec3(0.95, 0.55, 0.15);\n" +
    "  return vec4(col, 1.0);\n" +
    "}\n",
  // Each body is added once; a first frame stopped part way (its time up on a slow machine) adds
  // what is missing at the next.
  grounded: false,
  crated: false,
  Start: function () {
    if (!this.grounded) {
      Vantelisk.InitPhysics(Vantelisk.ReadFromCurrentItem("ground.json"), "", 1);
      this.grounded = true;
    }
    if (!this.crated) {
      Vantelisk.InitPhysics(Vantelisk.ReadFromCurrentItem("crate.json"), "", 2, [-0.8, 3.5, 0.0]);
      this.crated = true;
    }
    this.ready = true;
  },
  RenderNonFace: function (frame) {
    if (!this.ready) this.Start();
    var f = { skeletonData: JSON.stringify({
      ground: { InstanceID: "1", skeletonDq: this.identity, memIndex: 0 },
      crate: { InstanceID: "2", skeletonDq: this.identity, memIndex: 8 } }) };
    Vantelisk.UpdatePhysics(f, 0);
    var bone = JSON.parse(f.skeletonData).crate.skeletonDq;
    // The record widened to floats: rotation x, y, z, w, then the position.
    Vantelisk.UploadAnimationFramePhysics(this.pose, new Uint16Array(this.identity), new Uint16Array(bone), 1, 0, 0);
    var p = this.pose, angle = 2 * Math.atan2(p[2], p[3]) + this.tilt;
    Vantelisk.RenderScreenQuad(this.shader, {
      tex_in: Vantelisk.m_texid_raw_input,
      aspect: frame.w / frame.h,
      crate: [p[4], p[5], Math.cos(angle), Math.sin(angle)]
    }, this.opts);
  },
  Destroy: function () {
    Vantelisk.RemovePhysicalObjs(1);
    Vantelisk.RemovePhysicalObjs(2);
  }
})
