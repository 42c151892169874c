// The behaviour example's avatar controller: it makes the controller, whose bundle is this package
// (the mesh shaders under complete_shader/, the retargeter's files under rigging/), and follows
// the tracked face.
(function () {
  Vantelisk.ControllerCreate(0);
  Vantelisk.ControllerSetParam(0, 'enable_face_processor', 1);
  return { controller_manager: {} };
})()
