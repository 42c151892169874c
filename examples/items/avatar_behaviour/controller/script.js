// The behaviour example's avatar controller: it makes the controller, whose bundle is this package
// (the mesh shaders under complete_shader/, the retargeter's files under rigging/).
(function () {
  Vantelisk.ControllerCreate(0);
  return { controller_manager: {} };
})()
