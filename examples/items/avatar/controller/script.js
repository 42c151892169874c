// The avatar controller of the example: it makes the controller, whose bundle is this package
// (the mesh shaders under complete_shader/). The name and the positive controller_manager mark
// it as the controller item for the host's GL preparation.
(function () {
  Vantelisk.ControllerCreate(0);
  return { name: "controller", controller_manager: 1 };
})()
