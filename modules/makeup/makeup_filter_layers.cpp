// The makeup filter's face, eye and brow layers: the uniform sets of the renderer's face, eye and
// brow passes, and the face points of the second pipeline.
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"
#include "utils/face_points.h"
#include "utils/log.h"

namespace kelo::makeup {
namespace {

using C = MakeUpController;

float Update(C& c, const char* file) { return float(Entry(c.filter_items, file).update); }
float Flag(const C& c, C::Slot slot) { return c.SlotFlag(slot) ? 1.0f : 0.0f; }

}  // namespace

// The SetFill below moves the last call's entries aside before the checks, so both early returns
// hand on an empty set. One layer being on fills the whole set; the layers that are off then get
// an intensity of 0.
void FaceLayerPhase(C& c, FaceFrame& f) {
  SetFill u(f.face_layers, f.spare.face_layers);
  const C::MakeupParams& p = c.param_;
  // Either blusher slot turns the layer on, and both share one intensity. LayerOn compares in
  // double, so 0.001f, which widens to about 0.00100000005, counts as on, while 0.0009f does not.
  const bool blusher = LayerOn(c.SlotFlag(C::kBlusher) || c.SlotFlag(C::kBlusher2), p.makeup_intensity_blusher);
  const bool foundation = LayerOn(c.SlotFlag(C::kFoundation), p.makeup_intensity_foundation);
  const bool highlight = LayerOn(c.SlotFlag(C::kHighlight), p.makeup_intensity_highlight);
  const bool shadow = LayerOn(c.SlotFlag(C::kShadow), p.makeup_intensity_shadow);
  // Returning before the point check keeps the warning below for faces that wanted a face layer.
  if (!(blusher || foundation || highlight || shadow)) return;
  // The face mesh reaches the two extra points: a face without them (zeros) or with a value that
  // is not finite gets no face layer rather than one stretched to the frame's corner.
  if (kelo::FirstNonFinite(f.extra) >= 0 || kelo::FirstMissingPoint(f.extra) >= 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "MakeupFilter: face {} has no usable extra points; face layer skipped", f.face);
    return;  // the set stays empty
  }
  constexpr int kCentrePoint = 64;
  // extra holds two points as x, y, x, y, so even indices are divided by the width and odd ones by
  // the height: in a 1000 by 2000 frame the point 500, 500 becomes 0.5, 0.25. The result goes to
  // the controller, not to the frame, so the next face that gets this far overwrites it.
  for (size_t i = 0; i < 4; ++i) c.face_points[i] = f.extra[i] / (i % 2 == 0 ? f.w : f.h);
  // The centre point is the third pair, read from floats 128 and 129, which both landmark layouts
  // have.
  c.face_points[4] = f.landmarks[2 * kCentrePoint] / f.w;
  c.face_points[5] = f.landmarks[2 * kCentrePoint + 1] / f.h;

  const float mi = p.makeup_intensity;
  u.Texture("tex_lut", c.filter_items["4.png"].texture.get());
  u.Float("makeup_intensity", mi * p.makeup_intensity_blusher);
  u.Float("reverse_alpha", p.reverse_alpha);
  // The number ending a key names its layer: 1 and 12 are the two blushers, 2 foundation, 3
  // highlight and 4 shadow. The textures, intensities and colours below follow the same numbers,
  // but 12 has no intensity of its own.
  u.Float("update1", Update(c, "zhuangrong_sh.png"));
  u.Float("update12", Update(c, "zhuangrong_sh2.png"));
  u.Float("update2", Update(c, "zhuangrong_fd.png"));
  u.Float("update3", Update(c, "zhuangrong_gg.png"));
  u.Float("update4", Update(c, "zhuangrong_yy.png"));
  u.Texture("tex_makeup1", c.SlotTexture(C::kBlusher));
  u.Texture("tex_makeup12", c.SlotTexture(C::kBlusher2));
  u.Texture("tex_makeup2", c.SlotTexture(C::kFoundation));
  u.Texture("tex_makeup3", c.SlotTexture(C::kHighlight));
  u.Texture("tex_makeup4", c.SlotTexture(C::kShadow));
  // A layer that is off still has its texture and colour in the set, so the intensity of 0 is what
  // marks it as off. For one that is on, 0.5 under an overall 0.8 gives 0.4.
  u.Float("makeup_intensity1", blusher ? p.makeup_intensity_blusher * mi : 0.0f);
  u.Float("makeup_intensity2", foundation ? p.makeup_intensity_foundation * mi : 0.0f);
  u.Float("makeup_intensity3", highlight ? p.makeup_intensity_highlight * mi : 0.0f);
  u.Float("makeup_intensity4", shadow ? p.makeup_intensity_shadow * mi : 0.0f);
  u.Vector("makeup_color1", p.makeup_blusher_color);
  u.Vector("makeup_color12", p.makeup_blusher_color2);
  u.Vector("makeup_color2", p.makeup_foundation_color);
  u.Vector("makeup_color3", p.makeup_highlight_color);
  u.Vector("makeup_color4", p.makeup_shadow_color);
  // The skin model the face shader's highlight and contour work from.
  u.Vector("skin_y_cb_cr_average", {0.59661f, 0.45551f, 0.57565f});
  u.Float("highlight", 0.92639f);
  u.Float("highlight_th", 0.72044f);
  u.Float("skin_mask_forehead_face_boundary", -1.0237f);
  u.Float("blend_type_tex_blusher", p.blend_type_tex_blusher);
  u.Float("blend_type_tex_blusher2", p.blend_type_tex_blusher2);
  u.Float("blend_type_tex_highlight", p.blend_type_tex_highlight);
  u.Float("blend_type_tex_shadow", p.blend_type_tex_shadow);
  // The two blushers share makeup_intensity1, so these raw slot flags tell them apart: with the
  // second slot alone set they are 0 and 1.
  u.Float("makeup_saihong1", Flag(c, C::kBlusher));
  u.Float("makeup_saihong2", Flag(c, C::kBlusher2));
}

// Both sets are emptied here, and the eye part is an if block instead of an early return, so a
// face with no eye layer still gets its brows.
void EyeBrowPhase(C& c, FaceFrame& f) {
  SetFill u(f.eye, f.spare.eye), b(f.brow, f.spare.brow);
  const C::MakeupParams& p = c.param_;
  const float mi = p.makeup_intensity;
  const bool anyShadow = c.SlotFlag(C::kEye) || c.SlotFlag(C::kEye2) || c.SlotFlag(C::kEye3) || c.SlotFlag(C::kEye4);
  const bool shadow = LayerOn(anyShadow, p.makeup_intensity_eye);
  const bool liner = LayerOn(c.SlotFlag(C::kEyeLiner), p.makeup_intensity_eyeLiner);
  const bool lashes = LayerOn(c.SlotFlag(C::kEyeLash), p.makeup_intensity_eyelash);
  if (shadow || liner || lashes) {
    u.Texture("tex_lut", c.filter_items["4.png"].texture.get());
    u.Float("makeup_intensity", mi * p.makeup_intensity_blusher);
    u.Float("reverse_alpha", p.reverse_alpha);
    u.Float("update1", Update(c, "eye.png"));
    u.Float("update12", Update(c, "eye2.png"));
    u.Float("update13", Update(c, "eye3.png"));
    u.Float("update14", Update(c, "eye4.png"));
    u.Float("update2", Update(c, "eyeLiner.png"));
    u.Float("update3", Update(c, "eyeLash.png"));
    u.Texture("tex_makeup1", c.SlotTexture(C::kEye));
    u.Texture("tex_makeup12", c.SlotTexture(C::kEye2));
    u.Texture("tex_makeup13", c.SlotTexture(C::kEye3));
    u.Texture("tex_makeup14", c.SlotTexture(C::kEye4));
    u.Texture("tex_makeup2", c.SlotTexture(C::kEyeLiner));
    u.Texture("tex_makeup3", c.SlotTexture(C::kEyeLash));
    // The four shadow slots share makeup_intensity1, so these flags say which of them are set.
    u.Float("makeup11", Flag(c, C::kEye));
    u.Float("makeup12", Flag(c, C::kEye2));
    u.Float("makeup13", Flag(c, C::kEye3));
    u.Float("makeup14", Flag(c, C::kEye4));
    u.Float("makeup_intensity1", shadow ? p.makeup_intensity_eye * mi : 0.0f);
    u.Float("makeup_intensity2", liner ? p.makeup_intensity_eyeLiner * mi : 0.0f);
    u.Float("makeup_intensity3", lashes ? p.makeup_intensity_eyelash * mi : 0.0f);
    u.Vector("makeup_color1", p.makeup_eye_color);
    u.Vector("makeup_color12", p.makeup_eye_color2);
    u.Vector("makeup_color13", p.makeup_eye_color3);
    u.Vector("makeup_color14", p.makeup_eye_color4);
    u.Vector("makeup_color2", p.makeup_eyeLiner_color);
    u.Vector("makeup_color3", p.makeup_eyelash_color);
    u.Float("blend_type_tex_eye", p.blend_type_tex_eye);
    u.Float("blend_type_tex_eye2", p.blend_type_tex_eye2);
    u.Float("blend_type_tex_eye3", p.blend_type_tex_eye3);
    u.Float("blend_type_tex_eye4", p.blend_type_tex_eye4);
    u.Float("blend_type_tex_eyeLash", p.blend_type_tex_eyeLash);
    u.Float("blend_type_tex_eyeLiner", p.blend_type_tex_eyeLiner);
  }
  if (!LayerOn(c.SlotFlag(C::kBrow), p.makeup_intensity_eyeBrow)) return;
  b.Texture("tex_lut", c.filter_items["4.png"].texture.get());
  b.Float("makeup_intensity", mi * p.makeup_intensity_eyeBrow);
  b.Float("reverse_alpha", p.reverse_alpha);
  b.Float("update1", Update(c, "brow.png"));
  // SetFill keeps just the keys written in this call, so these two are in the set, at 0, because
  // they are written here.
  b.Float("update2", 0.0f);
  b.Float("update3", 0.0f);
  b.Texture("tex_makeup", c.SlotTexture(C::kBrow));
  b.Vector("makeup_color1", p.makeup_eyeBrow_color);
  b.Float("blend_type_tex_brown", p.blend_type_tex_brown);
}

}  // namespace kelo::makeup
