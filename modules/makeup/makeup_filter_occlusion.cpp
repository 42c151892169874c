// The makeup filter's mouth occlusion: whether the mouth is seen, and the occlusion pass that the
// pupils and the second pipeline blend their layers with.
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/global/passes/ai_image_orientation.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace kelo::makeup {
namespace {

using C = MakeUpController;
// Decides whether a face's mouth is seen, and draws the occlusion target only when a layer that is
// switched on would use it. OcclusionPhase picks the segmentation result the frame carries,
// fetches the face's mask and matrix, asks OcclusionNeeded, then fills f.occlusion with the
// uniforms and draws. A mouth mask (type 1) matters to the lips alone, while a face mask (type 2)
// matters to the other layers too. PupilPhase reads makeup_occlusion_type and f.occlusion, so this
// phase has to run before it.
bool OcclusionNeeded(const C& c, const FaceFrame& f, int type) {
  const C::MakeupParams& p = c.param_;
  const bool lips = LayerOn(c.SlotFlag(C::kLip), p.makeup_intensity_lip) && f.is_mouth &&
                    double(p.makeup_lip_color[3]) > kIntensityOn;
  if (type == 1 || lips) return lips;
  const bool eyes = c.SlotFlag(C::kEye) || c.SlotFlag(C::kEye2) || c.SlotFlag(C::kEye3) || c.SlotFlag(C::kEye4);
  return LayerOn(eyes, p.makeup_intensity_eye) || LayerOn(c.SlotFlag(C::kEyeLiner), p.makeup_intensity_eyeLiner) ||
         LayerOn(c.SlotFlag(C::kEyeLash), p.makeup_intensity_eyelash) ||
         LayerOn(c.SlotFlag(C::kBrow), p.makeup_intensity_eyeBrow) ||
         LayerOn(c.SlotFlag(C::kBlusher) || c.SlotFlag(C::kBlusher2), p.makeup_intensity_blusher) ||
         LayerOn(c.SlotFlag(C::kFoundation), p.makeup_intensity_foundation) ||
         LayerOn(c.SlotFlag(C::kHighlight), p.makeup_intensity_highlight) ||
         LayerOn(c.SlotFlag(C::kShadow), p.makeup_intensity_shadow) || LayerOn(c.SlotFlag(C::kPupil), p.makeup_intensity_pupil);
}

}  // namespace

void OcclusionPhase(C& c, FaceFrame& f) {
  C::MakeupParams& p = c.param_;
  if (p.makeup_lip_occlusion != 0.0f) {
    // The score is asked for only when lip occlusion is on; a score of exactly 0.5 counts as a
    // hidden mouth.
    f.is_mouth = VkAIWrapper::Instance().FaceProcessorGetMouthScore(f.face) > 0.5f;
    KLOGD(LOG_MODULE_KELO_BEAUTY, "is_mouth:{}", f.is_mouth ? 1 : 0);
  } else {
    f.is_mouth = true;
  }
  SetFill u(f.occlusion, f.spare.occlusion);
  // Reset ahead of the early returns below, so a face without a mask does not inherit the type of
  // the face or frame before it.
  p.makeup_occlusion_type = 0;
  // The destructor runs at whichever return ends the phase, so the early exits need no clean-up of
  // their own.
  struct EndOfPhase {  // the set is only good while its target exists
    FaceFrame& f;
    ~EndOfPhase() {
      if (!g_context.QueryRtt("fbo_occu_pass")) SetAside(f.occlusion, f.spare.occlusion);
    }
  } end{f};
  const std::string& fragment = Entry(c.shader_sources, "occu_shader.glsl");
  if (fragment.empty()) {
    // This writes to the shared parameters, so occlusion stays off after this call until something
    // sets it again.
    p.makeup_occlusion = 0.0f;
    return;
  }
  if (p.makeup_occlusion == 0.0f) return;

  struct Source {
    int64_t bit;
    bool mouth;
    int type;
  };
  // Order is priority: when the frame carries both results, the face mask is taken and the mouth
  // mask ignored.
  constexpr Source kSources[] = {{VKAITYPE_FACEPROCESSOR_FACEOCCUSEGMENT, false, 2},
                                 {VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT, true, 1}};
  const Source* source = nullptr;
  for (const Source& s : kSources)
    if (g_context.m_frame_ai_type & uint64_t(s.bit)) {
      source = &s;
      break;
    }
  if (!source) return;
  VkAIWrapper& ai = VkAIWrapper::Instance();
  std::shared_ptr<GLTexture> mask =
      source->mouth ? ai.GetFaceprocessorMouthMaskTexId(f.face) : ai.GetFaceprocessorFaceMaskTexId(f.face);
  std::vector<float>& matrix = f.occlusion_matrix;
  ai.GetFaceprocessorOcclusionMaskMatrix(f.face, source->mouth, matrix);
  if (!mask || matrix.size() < 6) return;  // no mask for this face: no occlusion
  // Set before the check below, so the type can be non-zero although nothing was drawn; PupilPhase
  // therefore also tests f.occlusion and the target.
  p.makeup_occlusion_type = float(source->type);
  if (!OcclusionNeeded(c, f, source->type)) return;

  const unsigned maskName = mask->GetTexture(0, false);
  const unsigned occlusion = FilterRenderer().OcclusionTexture(maskName, mask->getWidth(), mask->getHeight());

  const AIImageOrientation o = AIImageOrientationOf(g_context.m_buf_mat, f.w, f.h);

  u.TextureName("tex_origin", unsigned(f.input_pass));
  u.TextureName("tex_mouthoccu", occlusion);
  u.TextureName("tex_occudebug", mask->getTex());
  u.Vector("occumatrix_inv1", {matrix[0], matrix[1], matrix[2]});
  u.Vector("occumatrix_inv2", {matrix[3], matrix[4], matrix[5]});
  u.Float("width", f.w);
  u.Float("height", f.h);
  u.Float("width_rot", o.width_rot);
  u.Float("height_rot", o.height_rot);
  u.Float("sub_width", float(mask->getWidth()));
  u.Float("sub_height", float(mask->getHeight()));
  u.Float("cosAngle", o.cos_angle);
  u.Float("sinAngle", o.sin_angle);
  u.Float("flip_x", o.flip_x);
  u.Float("flip_y", o.flip_y);
  const C::FilterItem& blur = Entry(c.filter_items, "face_occu_blur.png");
  if (blur.texture) u.TextureName("tex_face_occu_blur", blur.texture->GetTexture(0, false));
  // The corners (1,1), (1,0), (0,0), (0,1) as one block of eight values, then the same block
  // again. The indices make two triangles that share the edge between corners 1 and 3.
  static const auto& kVertices = *new std::vector<float>{1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1};
  static const auto& kIndices = *new std::vector<int>{0, 1, 3, 1, 2, 3};
  FilterRenderer().OcclusionPass(c.shader_sources["v2.glsl"], fragment, f.occlusion, kVertices, kIndices);
}

}  // namespace kelo::makeup
