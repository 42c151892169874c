// The behaviour example's avatar controller: it makes the controller, whose bundle is this package
// (the mesh shaders under complete_shader/, the retargeter's files under rigging/), follows the
// tracked face in its first scene, and hands the host's parameters to the current scene. The
// host parameter "bvh_frame" poses the arm from frame k of its BVH motion (the BVH tests' arm:
// shoulder, elbow and wrist) through the scene's BVH input.
(function () {
  var ARM_BVH =
    'HIERARCHY\n' +
    'ROOT Shoulder\n' +
    '{\n' +
    '  OFFSET 1.00 2.00 3.00\n' +
    '  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n' +
    '  JOINT Elbow\n' +
    '  {\n' +
    '    OFFSET 0.00 -10.00 0.00\n' +
    '    CHANNELS 3 Zrotation Xrotation Yrotation\n' +
    '    JOINT Wrist\n' +
    '    {\n' +
    '      OFFSET 0.00 -8.00 0.00\n' +
    '      CHANNELS 3 Zrotation Xrotation Yrotation\n' +
    '      End Site\n' +
    '      {\n' +
    '        OFFSET 0.00 -2.00 0.00\n' +
    '      }\n' +
    '    }\n' +
    '  }\n' +
    '}\n' +
    'MOTION\n' +
    'Frames: 4\n' +
    'Frame Time: 0.033333\n' +
    '10.0 20.0 30.0 90.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n' +
    '10.0 20.0 30.0 0.0 0.0 0.0 90.0 0.0 0.0 0.0 0.0 0.0\n' +
    '0.0 0.0 0.0 0.0 90.0 0.0 0.0 0.0 0.0 -45.0 0.0 0.0\n' +
    '1.5 -2.5 0.5 0.0 0.0 30.0 0.0 0.0 60.0 0.0 15.0 0.0\n';
  var ARM_MOTION = [
    [10.0, 20.0, 30.0, 90.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0],
    [10.0, 20.0, 30.0, 0.0, 0.0, 0.0, 90.0, 0.0, 0.0, 0.0, 0.0, 0.0],
    [0.0, 0.0, 0.0, 0.0, 90.0, 0.0, 0.0, 0.0, 0.0, -45.0, 0.0, 0.0],
    [1.5, -2.5, 0.5, 0.0, 0.0, 30.0, 0.0, 0.0, 60.0, 0.0, 15.0, 0.0]
  ];
  var ARM_MAPPING = '{"map": {"Shoulder": "LeftArm", "Elbow": "LeftForeArm", "Wrist": "LeftHand"}}';
  function set(name, value) { return Vantelisk.ControllerSetParam(0, name, value); }
  function poseArm(k) {
    var frame = ARM_MOTION[Math.round(k)];
    if (!frame) return false;
    set('enable_human_anim_driver', 1);
    set('anim_transition_max_time_human_3d_track', 0);
    set('set_human_processor_type', 1);
    set('enable_bvhinput_processor', 1);
    set('set_rigging_bvhinput_bvh_header', ARM_BVH);
    set('set_rigging_bvhinput_retarget_mapping', ARM_MAPPING);
    return set('feed_rigging_bvhinput_motion_data', frame);
  }
  Vantelisk.ControllerCreate(0);
  set('enable_face_processor', 1);
  return {
    controller_manager: {},
    SetParam: function (name, value) {
      if (name !== 'bvh_frame') return set(name, value);
      return typeof value === 'number' && poseArm(value) ? 1 : 0;
    },
    GetParam: function (name) { return Vantelisk.ControllerGetParam(0, name); }
  };
})()
