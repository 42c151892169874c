// The avatar controller of the example: it makes the controller, whose bundle is this package
// (the mesh shaders under complete_shader/), hands the host's parameters to the current scene,
// and draws the scene in its non-face pass when a frame path calls it. The name and the positive
// controller_manager mark it as the controller item for the host's GL preparation.
(function () {
  Vantelisk.ControllerCreate(0);
  return {
    name: "controller",
    controller_manager: 1,
    SetParam: function (name, value) { return Vantelisk.ControllerSetParam(0, name, value); },
    GetParam: function (name) { return Vantelisk.ControllerGetParam(0, name); },
    RenderNonFace: function () { Vantelisk.ControllerRender(0); }
  };
})()
