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
  var lipMesh = {"ebo_mouth2":[1,2,33,2,3,34,2,34,33,3,4,35,3,35,34,4,5,36,4,36,35,5,6,36,6,7,37,6,37,36,7,8,38,7,38,37,8,9,39,8,39,38,9,10,39,10,11,40,10,40,39,11,12,41,11,41,40,12,13,42,12,42,41,13,14,42,14,15,43,15,44,43,16,17,45,17,18,46,17,46,45,18,19,46,19,20,47,19,47,46,20,21,48,20,48,47,21,22,48,22,23,49,22,49,48,23,24,50,23,50,49,24,25,50,25,26,51,25,51,50,26,27,52,26,52,51,27,28,53,27,53,52,28,29,53,29,30,54,29,54,53,30,31,55,30,55,54],"uv_mouth":[0.1875,0.43547,0.22872,0.42452,0.27008,0.41344,0.31187,0.40519,0.35423,0.40064,0.39673,0.39609,0.43938,0.39879,0.48188,0.40221,0.52452,0.40462,0.5673,0.40576,0.60995,0.4069,0.65216,0.41315,0.69438,0.41997,0.73517,0.43106,0.77384,0.44926,0.8125,0.46745,0.79146,0.49005,0.75593,0.51379,0.71968,0.53639,0.68258,0.55771,0.64548,0.57889,0.60483,0.58983,0.56261,0.5968,0.52054,0.60391,0.47875,0.59964,0.43696,0.5904,0.39531,0.58116,0.35679,0.56396,0.32012,0.54207,0.28345,0.52004,0.25047,0.49318,0.21906,0.46432,0.1875,0.43547,0.24137,0.44058,0.2951,0.4457,0.34912,0.45025,0.40313,0.45238,0.45714,0.45466,0.51116,0.45707,0.56503,0.46162,0.6189,0.46603,0.67277,0.47058,0.72679,0.471,0.78094,0.471,0.80596,0.47598,0.75479,0.49375,0.70376,0.51166,0.65145,0.52402,0.59787,0.5307,0.54414,0.53753,0.49055,0.53923,0.43724,0.53042,0.38394,0.52146,0.33121,0.5108,0.2833,0.48564,0.2354,0.46063,0.0,0.0,0.0,1.0,1.0,0.0,1.0,1.0],"uv_mouth_standard":[0.1875,0.43547,0.22872,0.42452,0.27008,0.41344,0.31187,0.40519,0.35423,0.40064,0.39673,0.39609,0.43938,0.39879,0.48188,0.40221,0.52452,0.40462,0.5673,0.40576,0.60995,0.4069,0.65216,0.41315,0.69438,0.41997,0.73517,0.43106,0.77384,0.44926,0.8125,0.46745,0.79146,0.49005,0.75593,0.51379,0.71968,0.53639,0.68258,0.55771,0.64548,0.57889,0.60483,0.58983,0.56261,0.5968,0.52054,0.60391,0.47875,0.59964,0.43696,0.5904,0.39531,0.58116,0.35679,0.56396,0.32012,0.54207,0.28345,0.52004,0.25047,0.49318,0.21906,0.46432,0.1875,0.43547,0.24137,0.44058,0.2951,0.4457,0.34912,0.45025,0.40313,0.45238,0.45714,0.45466,0.51116,0.45707,0.56503,0.46162,0.6189,0.46603,0.67277,0.47058,0.72679,0.471,0.78094,0.471,0.80596,0.47598,0.75479,0.49375,0.70376,0.51166,0.65145,0.52402,0.59787,0.5307,0.54414,0.53753,0.49055,0.53923,0.43724,0.53042,0.38394,0.52146,0.33121,0.5108,0.2833,0.48564,0.2354,0.46063,0.0,0.0,0.0,1.0,1.0,0.0,1.0,1.0]};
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
