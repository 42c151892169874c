// The makeup filter's face, eye and brow layers: the uniform sets of the renderer's face, eye and
// brow passes, and the face points of the second pipeline.
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"

namespace kelo::makeup {
namespace {

using C = MakeUpController;

float Update(C& c, const char* file) { return float(c.filter_items[file].update); }
float Flag(const C& c, C::Slot slot) { return c.SlotFlag(slot) ? 1.0f : 0.0f; }

}  // namespace

void FaceLayerPhase(C& c, FaceFrame& f) {
  const C::MakeupParams& p = c.param_;
  const bool blusher = LayerOn(c.SlotFlag(C::kBlusher) || c.SlotFlag(C::kBlusher2), p.makeup_intensity_blusher);
  const bool foundation = LayerOn(c.SlotFlag(C::kFoundation), p.makeup_intensity_foundation);
  const bool highlight = LayerOn(c.SlotFlag(C::kHighlight), p.makeup_intensity_highlight);
  const bool shadow = LayerOn(c.SlotFlag(C::kShadow), p.makeup_intensity_shadow);
  if (!(blusher || foundation || highlight || shadow)) return;
  constexpr int kCentrePoint = 64;
  for (size_t i = 0; i < 4; ++i) c.face_points[i] = f.extra[i] / (i % 2 == 0 ? f.w : f.h);
  c.face_points[4] = f.landmarks[2 * kCentrePoint] / f.w;
  c.face_points[5] = f.landmarks[2 * kCentrePoint + 1] / f.h;

  const float mi = p.makeup_intensity;
  UniformSet& u = f.face_layers;
  u["tex_lut"] = TextureUniform(c.filter_items["4.png"].texture.get());
  u["makeup_intensity"] = FloatUniform(mi * p.makeup_intensity_blusher);
  u["reverse_alpha"] = FloatUniform(p.reverse_alpha);
  u["update1"] = FloatUniform(Update(c, "zhuangrong_sh.png"));
  u["update12"] = FloatUniform(Update(c, "zhuangrong_sh2.png"));
  u["update2"] = FloatUniform(Update(c, "zhuangrong_fd.png"));
  u["update3"] = FloatUniform(Update(c, "zhuangrong_gg.png"));
  u["update4"] = FloatUniform(Update(c, "zhuangrong_yy.png"));
  u["tex_makeup1"] = TextureUniform(c.SlotTexture(C::kBlusher));
  u["tex_makeup12"] = TextureUniform(c.SlotTexture(C::kBlusher2));
  u["tex_makeup2"] = TextureUniform(c.SlotTexture(C::kFoundation));
  u["tex_makeup3"] = TextureUniform(c.SlotTexture(C::kHighlight));
  u["tex_makeup4"] = TextureUniform(c.SlotTexture(C::kShadow));
  u["makeup_intensity1"] = FloatUniform(blusher ? p.makeup_intensity_blusher * mi : 0.0f);
  u["makeup_intensity2"] = FloatUniform(foundation ? p.makeup_intensity_foundation * mi : 0.0f);
  u["makeup_intensity3"] = FloatUniform(highlight ? p.makeup_intensity_highlight * mi : 0.0f);
  u["makeup_intensity4"] = FloatUniform(shadow ? p.makeup_intensity_shadow * mi : 0.0f);
  u["makeup_color1"] = VectorUniform(p.makeup_blusher_color);
  u["makeup_color12"] = VectorUniform(p.makeup_blusher_color2);
  u["makeup_color2"] = VectorUniform(p.makeup_foundation_color);
  u["makeup_color3"] = VectorUniform(p.makeup_highlight_color);
  u["makeup_color4"] = VectorUniform(p.makeup_shadow_color);
  // The skin model the face shader's highlight and contour work from.
  u["skin_y_cb_cr_average"] = VectorUniform({0.59661f, 0.45551f, 0.57565f});
  u["highlight"] = FloatUniform(0.92639f);
  u["highlight_th"] = FloatUniform(0.72044f);
  u["skin_mask_forehead_face_boundary"] = FloatUniform(-1.0237f);
  u["blend_type_tex_blusher"] = FloatUniform(p.blend_type_tex_blusher);
  u["blend_type_tex_blusher2"] = FloatUniform(p.blend_type_tex_blusher2);
  u["blend_type_tex_highlight"] = FloatUniform(p.blend_type_tex_highlight);
  u["blend_type_tex_shadow"] = FloatUniform(p.blend_type_tex_shadow);
  u["makeup_saihong1"] = FloatUniform(Flag(c, C::kBlusher));
  u["makeup_saihong2"] = FloatUniform(Flag(c, C::kBlusher2));
}

void EyeBrowPhase(C& c, FaceFrame& f) {
  const C::MakeupParams& p = c.param_;
  const float mi = p.makeup_intensity;
  const bool anyShadow = c.SlotFlag(C::kEye) || c.SlotFlag(C::kEye2) || c.SlotFlag(C::kEye3) || c.SlotFlag(C::kEye4);
  const bool shadow = LayerOn(anyShadow, p.makeup_intensity_eye);
  const bool liner = LayerOn(c.SlotFlag(C::kEyeLiner), p.makeup_intensity_eyeLiner);
  const bool lashes = LayerOn(c.SlotFlag(C::kEyeLash), p.makeup_intensity_eyelash);
  if (shadow || liner || lashes) {
    UniformSet& u = f.eye;
    u["tex_lut"] = TextureUniform(c.filter_items["4.png"].texture.get());
    u["makeup_intensity"] = FloatUniform(mi * p.makeup_intensity_blusher);
    u["reverse_alpha"] = FloatUniform(p.reverse_alpha);
    u["update1"] = FloatUniform(Update(c, "eye.png"));
    u["update12"] = FloatUniform(Update(c, "eye2.png"));
    u["update13"] = FloatUniform(Update(c, "eye3.png"));
    u["update14"] = FloatUniform(Update(c, "eye4.png"));
    u["update2"] = FloatUniform(Update(c, "eyeLiner.png"));
    u["update3"] = FloatUniform(Update(c, "eyeLash.png"));
    u["tex_makeup1"] = TextureUniform(c.SlotTexture(C::kEye));
    u["tex_makeup12"] = TextureUniform(c.SlotTexture(C::kEye2));
    u["tex_makeup13"] = TextureUniform(c.SlotTexture(C::kEye3));
    u["tex_makeup14"] = TextureUniform(c.SlotTexture(C::kEye4));
    u["tex_makeup2"] = TextureUniform(c.SlotTexture(C::kEyeLiner));
    u["tex_makeup3"] = TextureUniform(c.SlotTexture(C::kEyeLash));
    u["makeup11"] = FloatUniform(Flag(c, C::kEye));
    u["makeup12"] = FloatUniform(Flag(c, C::kEye2));
    u["makeup13"] = FloatUniform(Flag(c, C::kEye3));
    u["makeup14"] = FloatUniform(Flag(c, C::kEye4));
    u["makeup_intensity1"] = FloatUniform(shadow ? p.makeup_intensity_eye * mi : 0.0f);
    u["makeup_intensity2"] = FloatUniform(liner ? p.makeup_intensity_eyeLiner * mi : 0.0f);
    u["makeup_intensity3"] = FloatUniform(lashes ? p.makeup_intensity_eyelash * mi : 0.0f);
    u["makeup_color1"] = VectorUniform(p.makeup_eye_color);
    u["makeup_color12"] = VectorUniform(p.makeup_eye_color2);
    u["makeup_color13"] = VectorUniform(p.makeup_eye_color3);
    u["makeup_color14"] = VectorUniform(p.makeup_eye_color4);
    u["makeup_color2"] = VectorUniform(p.makeup_eyeLiner_color);
    u["makeup_color3"] = VectorUniform(p.makeup_eyelash_color);
    u["blend_type_tex_eye"] = FloatUniform(p.blend_type_tex_eye);
    u["blend_type_tex_eye2"] = FloatUniform(p.blend_type_tex_eye2);
    u["blend_type_tex_eye3"] = FloatUniform(p.blend_type_tex_eye3);
    u["blend_type_tex_eye4"] = FloatUniform(p.blend_type_tex_eye4);
    u["blend_type_tex_eyeLash"] = FloatUniform(p.blend_type_tex_eyeLash);
    u["blend_type_tex_eyeLiner"] = FloatUniform(p.blend_type_tex_eyeLiner);
  }
  if (!LayerOn(c.SlotFlag(C::kBrow), p.makeup_intensity_eyeBrow)) return;
  UniformSet& b = f.brow;
  b["tex_lut"] = TextureUniform(c.filter_items["4.png"].texture.get());
  b["makeup_intensity"] = FloatUniform(mi * p.makeup_intensity_eyeBrow);
  b["reverse_alpha"] = FloatUniform(p.reverse_alpha);
  b["update1"] = FloatUniform(Update(c, "brow.png"));
  b["update2"] = FloatUniform(0.0f);
  b["update3"] = FloatUniform(0.0f);
  b["tex_makeup"] = TextureUniform(c.SlotTexture(C::kBrow));
  b["makeup_color1"] = VectorUniform(p.makeup_eyeBrow_color);
  b["blend_type_tex_brown"] = FloatUniform(p.blend_type_tex_brown);
}

}  // namespace kelo::makeup
