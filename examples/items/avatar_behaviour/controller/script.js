// The behaviour example's avatar controller: it makes the controller, whose bundle is this package
// (the mesh shaders under complete_shader/, the retargeter's files under rigging/), follows the
// tracked face in its first scene, and hands the host's parameters to the current scene.
(function () {
  Vantelisk.ControllerCreate(0);
  Vantelisk.ControllerSetParam(0, 'enable_face_processor', 1);
  return {
    controller_manager: {},
    SetParam: function (name, value) { return Vantelisk.ControllerSetParam(0, name, value); },
    GetParam: function (name) { return Vantelisk.ControllerGetParam(0, name); }
  };
})()
