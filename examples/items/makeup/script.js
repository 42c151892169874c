// Makeup on the face: glossy lipstick, coloured pupils, foundation, contour, highlight, two blushes,
// four eye shadows, liner, lashes and brows from this package's textures, drawn by the makeup
// controller on every face the frame's face stage hands over. The item's parameters are the names
// of looks (numbers) and of colours (four numbers from 0 to 1: red, green, blue, strength), which
// go to the controller; the README lists what each one does. Another name is answered 0, and so is
// a value of the wrong kind, with a warning that says what the name takes.
(function () {
  var FACE_PROCESSOR = 256;
  var DENSE_LANDMARKS = 32768;  // the 239-point set
  var looks = {
    is_makeup_on: 1,
    makeup_intensity: 1,
    makeup_intensity_lip: 0.8,
    makeup_lip_mask: 1,
    lip_mask_v: 0,                       // above 0.5 the standard-layout lip masks
    lip_type: 7,                         // glossy lipstick; 6 is the matte one-colour lipstick
    makeup_lip_highlight_enable: 1,      // the gloss
    makeup_lip_highlight_strength: 1.2,
    makeup_lip_color_mix_strength: 0.5,  // the gloss table's share of the lips' shading
    makeup_intensity_pupil: 0.8,
    eye_mask_v: 0,                       // above 0.5 the pupils' standard-layout eye mask
    makeup_intensity_foundation: 0.5,
    makeup_intensity_highlight: 0.6,
    makeup_intensity_shadow: 0.45,       // the contour
    makeup_intensity_blusher: 0.5,
    makeup_intensity_eye: 0.7,
    makeup_intensity_eyeLiner: 0.8,
    makeup_intensity_eyelash: 0.8,
    makeup_intensity_eyeBrow: 0.7
  };
  var colours = {
    makeup_lip_color: [0.75, 0.12, 0.22, 1.0],
    makeup_lip_color_v2: [0.78, 0.1, 0.25, 1.0],
    makeup_pupil_color: [0.3, 0.55, 0.8, 1.0],
    makeup_foundation_color: [0.92, 0.78, 0.68, 1.0],
    makeup_highlight_color: [1.0, 0.96, 0.9, 1.0],
    makeup_shadow_color: [0.62, 0.47, 0.4, 1.0],
    makeup_blusher_color: [0.95, 0.45, 0.5, 1.0],
    makeup_blusher_color2: [0.95, 0.62, 0.52, 0.8],
    makeup_eye_color: [0.55, 0.35, 0.6, 1.0],
    makeup_eye_color2: [0.45, 0.3, 0.5, 1.0],
    makeup_eye_color3: [1.0, 0.95, 0.85, 1.0],
    makeup_eye_color4: [0.42, 0.3, 0.32, 1.0],
    makeup_eyeLiner_color: [0.08, 0.05, 0.05, 1.0],
    makeup_eyelash_color: [0.05, 0.04, 0.04, 1.0],
    makeup_eyeBrow_color: [0.3, 0.19, 0.13, 1.0]
  };
  // The lip-mask mesh (scripts/makeup_assets.py writes this line).
  var lipMesh = {"ebo_mouth2":[0,1,29,0,29,27,1,2,30,1,30,29,2,3,31,2,31,30,3,4,32,3,32,31,4,5,33,4,33,32,5,6,34,5,34,33,6,7,35,6,35,34,7,8,36,7,36,35,8,9,37,8,37,36,9,10,38,9,38,37,10,11,39,10,39,38,11,12,40,11,40,39,12,13,41,12,41,40,13,14,42,13,42,41,14,15,43,14,43,42,15,16,44,15,44,43,17,18,45,18,19,46,18,46,45,19,20,47,19,47,46,20,21,48,20,48,47,21,22,49,21,49,48,22,23,50,22,50,49,23,24,51,23,51,50,24,25,52,24,52,51,25,26,53,25,53,52,26,27,54,26,54,53,27,29,55,27,55,54],"uv_mouth":[0.1875,0.43611,0.22616,0.42587,0.26483,0.4155,0.30391,0.40739,0.34371,0.40242,0.38337,0.39815,0.42331,0.39844,0.46326,0.40128,0.50306,0.40398,0.54314,0.40569,0.58308,0.40683,0.62288,0.40953,0.66254,0.4155,0.70177,0.4226,0.74015,0.43397,0.77625,0.45103,0.8125,0.46809,0.76773,0.50647,0.71755,0.53817,0.66609,0.56773,0.61108,0.58877,0.55266,0.59914,0.49382,0.60185,0.43554,0.59076,0.37882,0.57441,0.32652,0.54655,0.27634,0.51485,0.23128,0.47619,0.1875,0.43611,0.22616,0.4398,0.26468,0.4435,0.30335,0.44705,0.34187,0.45032,0.38067,0.45217,0.41933,0.45373,0.45814,0.4553,0.4968,0.45714,0.53546,0.4597,0.57413,0.46297,0.61279,0.4661,0.65145,0.46937,0.69012,0.47136,0.72892,0.47164,0.76773,0.47164,0.80596,0.47662,0.75493,0.49439,0.70405,0.51215,0.65145,0.52466,0.59787,0.53134,0.54428,0.53817,0.49041,0.53987,0.4371,0.53106,0.3838,0.5221,0.33092,0.5113,0.28316,0.48614,0.23526,0.46127,0.0,0.0,0.0,1.0,1.0,0.0,1.0,1.0],"uv_mouth_standard":[0.1875,0.43611,0.22616,0.42587,0.26483,0.4155,0.30391,0.40739,0.34371,0.40242,0.38337,0.39815,0.42331,0.39844,0.46326,0.40128,0.50306,0.40398,0.54314,0.40569,0.58308,0.40683,0.62288,0.40953,0.66254,0.4155,0.70177,0.4226,0.74015,0.43397,0.77625,0.45103,0.8125,0.46809,0.76773,0.50647,0.71755,0.53817,0.66609,0.56773,0.61108,0.58877,0.55266,0.59914,0.49382,0.60185,0.43554,0.59076,0.37882,0.57441,0.32652,0.54655,0.27634,0.51485,0.23128,0.47619,0.1875,0.43611,0.22616,0.4398,0.26468,0.4435,0.30335,0.44705,0.34187,0.45032,0.38067,0.45217,0.41933,0.45373,0.45814,0.4553,0.4968,0.45714,0.53546,0.4597,0.57413,0.46297,0.61279,0.4661,0.65145,0.46937,0.69012,0.47136,0.72892,0.47164,0.76773,0.47164,0.80596,0.47662,0.75493,0.49439,0.70405,0.51215,0.65145,0.52466,0.59787,0.53134,0.54428,0.53817,0.49041,0.53987,0.4371,0.53106,0.3838,0.5221,0.33092,0.5113,0.28316,0.48614,0.23526,0.46127,0.0,0.0,0.0,1.0,1.0,0.0,1.0,1.0]};
  var mc = new MakeUpController();
  var loaded = mc.LoadResource(lipMesh, lipMesh);
  var isNumber = function (v) { return typeof v === 'number' && isFinite(v); };
  var isColour = function (v) {
    if (!Array.isArray(v) || v.length !== 4) return false;
    for (var i = 0; i < 4; i++)
      if (!isNumber(v[i]) || v[i] < 0 || v[i] > 1) return false;
    return true;
  };
  // Each name the item takes: what its value must be, and how the controller takes it.
  var kinds = {
    look: {fits: isNumber, takes: 'a number', set: function (k, v) { return mc.SetParamD(k, v); }},
    colour: {fits: isColour, takes: 'red, green, blue and strength, four numbers from 0 to 1',
             set: function (k, v) { return mc.SetParamDV(k, v); }}
  };
  var kindOf = function (key) {
    if (Object.prototype.hasOwnProperty.call(looks, key)) return kinds.look;
    if (Object.prototype.hasOwnProperty.call(colours, key)) return kinds.colour;
    return null;
  };
  var values = {};
  var item = {
    aitype: FACE_PROCESSOR,
    loaded: loaded,
    SetParam: function (key, value) {
      var kind = kindOf(key);
      if (!kind) return 0;  // another item's name
      if (!kind.fits(value)) {
        console.warn('makeup: ' + key + ' takes ' + kind.takes + ', not ' +
                     (Array.isArray(value) ? '[' + value.join(',') + ']' : String(value)));
        return 0;
      }
      values[key] = value;
      return kind.set(key, value);
    },
    GetParam: function (key) { return values[key]; },
    MakeupFilter: function (face) {
      var r = Vantelisk.GetFaceLandmarksResult(DENSE_LANDMARKS, face.face_ord);
      var l = r && r[0] ? r[0].landmarks : [];
      return mc.MakeupFilter({landmarks: l, landmarks_origin: l, w: face.w, h: face.h, w_dd: face.w, h_dd: face.h,
                              face_ord: face.face_ord, rotation: face.rotation});
    }
  };
  for (var key in looks) item.SetParam(key, looks[key]);
  for (var name in colours) item.SetParam(name, colours[name]);
  return item;
})()
