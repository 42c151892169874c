// The least a controller item does: it makes the avatar controller (this package is its bundle:
// the mesh shaders under complete_shader/ and the scene textures of sharetextures.json) and draws
// the current scene in its non-face pass. The name and the positive controller_manager mark it as
// the controller item.
(function () {
  Vantelisk.ControllerCreate(0);
  return {
    name: "controller",
    controller_manager: 1,
    RenderNonFace: function () { Vantelisk.ControllerRender(0); }
  };
})()
