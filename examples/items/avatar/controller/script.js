// The avatar controller of the example: it makes the controller, whose bundle is this package
// (the mesh shaders under complete_shader/).
(function () {
  Vantelisk.ControllerCreate(0);
  return { controller_manager: {} };
})()
