// Face beautification: skin smoothing, whitening and reddening, sharpening, brighter eyes and
// whiter teeth, and the face shape (larger eyes, thinner cheeks, a smaller mouth), all by the
// beauty controller from this package's shaders, images and tables. The frame's beauty callbacks
// go to the controller as they come; parameters set on the item go to it by name, numbers and
// texts alike ("filter_name" picks a lookup table of filter_config.json).
(function () {
  var FACE_PROCESSOR = 256;
  var SKIN_SEGMENT = 549755813888;  // the face processor's skin segmentation
  // What the item starts with: a visible, natural-looking beautification.
  var looks = {
    blur_type: 2,          // 0 clear, 1 heavy, 2 detail, 3 surface blur
    blur_level: 5,         // 0 .. 6
    blur_use_mask: 1,
    color_level: 0.6,      // whitening
    red_level: 0.3,
    sharpen: 0.2,
    eye_bright: 0.6,
    tooth_whiten: 0.6,
    face_shape: 4,         // the landmark face shape
    face_shape_level: 1,
    eye_enlarging: 0.6,
    cheek_thinning: 0.6,
    intensity_mouth: 0.5   // 0.5 leaves the mouth as it is
  };
  var controller = new BeautificationController();
  var loaded = controller.LoadResource();
  var set = function (key, value) {
    return typeof value === 'string' ? controller.SetParamS(key, value) : controller.SetParamD(key, value);
  };
  var values = {};
  for (var key in looks) {
    values[key] = looks[key];
    set(key, looks[key]);
  }
  return {
    aitype: FACE_PROCESSOR + SKIN_SEGMENT,
    controller: controller,
    loaded: loaded,
    SetParam: function (key, value) {
      values[key] = value;
      return set(key, value);
    },
    // The face shape warps the frame's grid on the CPU.
    GetParam: function (key) { return key === 'enableVwarp' ? 1 : values[key]; },
    BeautifyImage: function () { return controller.BeautifyImage(); },
    FilterImage: function () { return controller.FilterImage(); },
    FilterImage2: function () { return controller.FilterImage2(); },
    CheckBackgroundGreen: function () { return controller.CheckBackgroundGreen(); },
    CheckBackgroundGreen2: function () { return controller.CheckBackgroundGreen2(); },
    FaceWarp: function () { return controller.FaceWarp(); },
    VideoFilters: function () { return controller.VideoFilters(); }
  };
})()
