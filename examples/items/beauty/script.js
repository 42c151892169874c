// Face beautification: skin smoothing, whitening and reddening, sharpening, brighter eyes and
// whiter teeth, and the face shape (larger eyes, thinner cheeks, a smaller mouth), all by the
// beauty controller from this package's shaders, images and tables. The frame's beauty callbacks
// go to the controller as they come; parameters set on the item go to it by name, numbers and
// texts alike ("filter_name" picks a lookup table of filter_config.json), and a name the
// controller does not have, or an array, is answered 0. "skin_segment" 1 asks the AI library for
// the skin mask as well: the controller then whitens only the skin, in its video filters, instead
// of the whole frame's colours; a "delspot_level" above 0 asks it for the face's spot-removal
// result.
(function () {
  var FACE_PROCESSOR = 256;
  var SKIN_SEGMENT = 549755813888;  // the face processor's skin segmentation
  var DEL_SPOT = 1099511627776;     // the face processor's spot removal
  // What the item starts with: a visible, natural-looking beautification.
  var looks = {
    // The clear blur mixes in through the face mask while the eyes are brightened (as here), so
    // only the faces' skin is smoothed; with eye_bright 0 it smooths skin tones over the whole
    // frame, hair and background of that colour too.
    blur_type: 0,          // 0 clear, 1 heavy, 2 detail, 3 surface blur
    blur_level: 5,         // 0 .. 6
    blur_use_mask: 1,
    skin_detect: 1,        // the blurs act on skin tones only
    color_level: 0.6,      // whitening
    red_level: 0.3,
    use_new_whiten: 1,     // through the package's custom whitening table
    sharpen: 0.2,
    eye_bright: 0.6,
    eye_bright_v2: 0,
    tooth_whiten: 0.6,
    delspot_level: 0,      // spot removal from the AI's spot-free face, off
    face_shape: 4,         // the landmark face shape
    face_shape_level: 1,
    is_cpu_warp: 0,        // by this package's warp shader, which keeps the moves on the face
    eye_enlarging: 0.6,
    cheek_thinning: 0.6,
    cheek_narrow: 0,
    cheek_small: 0,
    intensity_nose: 0,
    // 0.5 leaves these as they are.
    intensity_mouth: 0.5,
    intensity_chin: 0.5,
    intensity_brow_space: 0.5,
    intensity_brow_height: 0.5,
    intensity_brow_thick: 0.5,
    intensity_eye_height: 0.5,
    intensity_lip_thick: 0.5,
    intensity_eye_lid: 0,
    remove_pouch_strength: 0,
    remove_nasolabial_folds_strength: 0,
    remove_pouch_strength_v2: 0,
    remove_nasolabial_folds_strength_v2: 0,
    face_threed: 0,
    filter_name: 'origin', // the colour filter that changes nothing
    filter_level: 0,
    skin_segment: 0
  };
  var controller = new BeautificationController();
  var loaded = controller.LoadResource();
  // The controller takes numbers and texts by name and answers 0 for a name it does not have; an
  // array, or any other value, is none of its, and is answered 0 before it reaches the controller.
  var set = function (key, value) {
    if (typeof value === 'string') return controller.SetParamS(key, value);
    if (typeof value !== 'number' || !isFinite(value)) return 0;
    return key === 'skin_segment' ? 1 : controller.SetParamD(key, value);
  };
  var values = {};
  var item = {
    aitype: FACE_PROCESSOR,
    controller: controller,
    loaded: loaded,
    SetParam: function (key, value) {
      if (!set(key, value)) return 0;
      values[key] = value;
      // The AI results asked for follow the parameters that need them.
      item.aitype = FACE_PROCESSOR + (values.skin_segment > 0.5 ? SKIN_SEGMENT : 0) +
                    (values.delspot_level > 0.001 ? DEL_SPOT : 0);
      return 1;
    },
    GetParam: function (key) { return values[key]; },
    BeautifyImage: function () { return controller.BeautifyImage(); },
    FilterImage: function () { return controller.FilterImage(); },
    FilterImage2: function () { return controller.FilterImage2(); },
    CheckBackgroundGreen: function () { return controller.CheckBackgroundGreen(); },
    CheckBackgroundGreen2: function () { return controller.CheckBackgroundGreen2(); },
    FaceWarp: function () { return controller.FaceWarp(); },
    VideoFilters: function () { return controller.VideoFilters(); }
  };
  for (var key in looks) item.SetParam(key, looks[key]);
  return item;
})()
