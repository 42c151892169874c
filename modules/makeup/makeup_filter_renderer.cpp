// The makeup filter's calls into the makeup renderer, with the argument lists of its data set-ups
// and pipelines.
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"

#include <utility>

namespace kelo::makeup {
namespace {

// The renderer's eye template size and its second pair of sizes.
constexpr int kEyeTemplateW = 300, kEyeTemplateH = 200, kBrowTemplateW = 200, kBrowTemplateH = 100;

// Forwards the filter's renderer interface to the CMakeup singleton and keeps no state of its own.
// DataInit hands over the templates, index maps and shader texts of one landmark layout; the mask,
// pupil and occlusion calls pass a single request through; Pipeline draws the remaining layers
// from the sets collected in the FaceFrame. The second_gen flag selects the layout in DataInit and
// in Pipeline, so both must see the same value for a face. Float sizes and switches are turned
// into integers here, at the border to the renderer.
class CMakeupCalls final : public MakeupFilterRenderer {
 public:
  // Each layout has its own tables: the second generation reads uv_map and uv_map_v2 with
  // mirror_map_189, the first reads uv_map_old with mirror_map_209. Mixing them would pair point
  // numbers of one layout with the landmarks of the other.
  void DataInit(MakeUpController& c, bool second_gen, const std::vector<float>& quad,
                const std::vector<int>& quad_indices) override {
    // Returns a reference into the controller's shader table, so the long texts are not copied on
    // their way into the argument lists.
    auto text = [&c](const char* file) -> const std::string& { return c.shader_sources[file]; };
    const int flip = TruncatedOrZero(c.param_.is_flip_points);
    CMakeup& m = *CMakeup::Instance();
    if (second_gen) {
      const MakeUpController::UVMap &u = c.uv_map, &u2 = c.uv_map_v2;
      // The arguments are matched by position only, and many neighbours share a type, so two
      // swapped shader texts or sizes would still compile. v2.glsl is repeated because several
      // fragment shaders are each paired with a vertex shader of their own.
      m.MakeupDataInit2_Native(quad, quad_indices, flip, c.mirror_map_189, u.face_index, u.face_img_width,
                               u.face_img_height, u.face_uv, u.face_uv2, u2.face_uv_extra_standard, u.face_ebo3,
                               c.eye_points, c.eye_points_v2, c.eye_points_v2_standard, u.triangle_new, kEyeTemplateW,
                               kEyeTemplateH, u.eye_interpolate, text("v2.glsl"), text("f_lip2.glsl"),
                               text("lip_new.glsl"), text("v2.glsl"), text("f_face_color.glsl"), text("v2.glsl"),
                               text("f_eye_color.glsl"), text("v2.glsl"), text("f_brow_color.glsl"), u.brow_uv_new,
                               u2.brow_uv_new, u2.brow_uv_new_standard, u.brow_triangle_new, kBrowTemplateW,
                               kBrowTemplateH, c.brow_mesh_v2, c.brow_triangles_v2, u.brow_interpolate,
                               text("v_shader2.glsl"), text("v_shader3.glsl"), text("f_shader.glsl"), text("v3.glsl"),
                               text("f_eye_color_v2.glsl"), text("f_brow_color_v2.glsl"), text("occu_shader.glsl"));
      return;
    }
    const MakeUpController::UVMap& u = c.uv_map_old;
    m.MakeupDataInit_Native(quad, quad_indices, flip, c.mirror_map_209, u.face_index, u.face_img_width,
                            u.face_img_height, u.face_uv, u.face_uv2, u.face_ebo3, c.eye_points_old,
                            c.eye_triangles_old, kEyeTemplateW, kEyeTemplateH, u.eye_interpolate, text("v2.glsl"),
                            text("f_lip2.glsl"), text("v2.glsl"), text("f_face_color.glsl"), text("v2.glsl"),
                            text("f_eye_color.glsl"), text("v2.glsl"), text("f_brow_color.glsl"), u.brow_uv_new,
                            u.brow_triangle_new, kBrowTemplateW, kBrowTemplateH, c.brow_mesh_v1, c.brow_triangles_v1,
                            u.brow_interpolate, text("v_shader2.glsl"), text("v_shader3.glsl"), text("f_shader.glsl"),
                            0);
  }

  void LipMaskInit(const std::vector<int>& indices, const std::vector<float>& uv,
                   const std::vector<float>& uv_standard, const std::string& vs, const std::string& fs) override {
    CMakeup::Instance()->LipMaskInit(indices, uv, uv_standard, vs, fs);
  }

  int RenderInput() override { return CMakeup::Instance()->CheckRttAndRenderInput(); }

  unsigned OcclusionTexture(unsigned texture, int width, int height) override {
    return CMakeup::Instance()->LipOccuMaskProcess_Native(texture, width, height);
  }

  void OcclusionPass(const std::string& vs, const std::string& fs, const UniformSet& uniforms,
                     const std::vector<float>& vertices, const std::vector<int>& indices) override {
    // The pass is called "occu_pass" here, while OcclusionPhase and PupilPhase look up its target
    // as "fbo_occu_pass"; keep the names in step.
    CMakeup::Instance()->MakeupFilterPassKELO_Native(vs, fs, uniforms, vertices, indices, 0, "occu_pass", {});
  }

  unsigned LipMask(const LipMaskRequest& q) override {
    CMakeup& m = *CMakeup::Instance();
    // Only the highlight variant takes the highlight and lip_mask_v; without with_highlight those
    // two fields of the request have no effect.
    if (q.with_highlight)
      return m.LipMaskGetTexture2_Native2(*q.landmarks, q.input, q.w, q.h, q.two_color, q.frame, q.mask, q.bite,
                                          q.highlight, q.lip_type, q.layout, q.lip_mask_v);
    return m.LipMaskGetTexture2_Native(*q.landmarks, q.input, q.w, q.h, q.two_color, q.frame, q.mask, q.bite,
                                       q.lip_type, q.layout);
  }

  unsigned GlossMask(const GlossMaskRequest& q) override {
    // The seven texts go over by position, so the request has to hold at least seven, in the order
    // the renderer expects.
    const auto& t = q.texts;
    return CMakeup::Instance()->LipGlossMaskGetTexture(*q.landmarks, q.w, q.h, q.input, t[0], t[1], t[2], t[3], t[4],
                                                       t[5], t[6], q.frame, q.gloss, q.layout, q.tilt, q.strength,
                                                       q.lip_mask_v);
  }

  const std::vector<float>& LipBounds() override { return CMakeup::Instance()->LipMaskBounds(); }

  void Pupils(const FaceFrame& f, const std::string& fs, const std::string& vs, const UniformSet& uniforms,
              float eye_mask_v) override {
    CMakeup::Instance()->DrawEyePupil(f.landmarks, TruncatedOrZero(f.w), TruncatedOrZero(f.h), fs, vs, uniforms, eye_mask_v);
  }

  // The second pipeline reads the call's sets in place, so they keep their storage for the next
  // call; the first takes them by value and they are moved in.
  void Pipeline(const MakeUpController& c, FaceFrame& f) override {
    const MakeUpController::MakeupParams& p = c.param_;
    CMakeup& m = *CMakeup::Instance();
    // After this branch the landmarks and the moved sets of f hold unspecified contents. Pupils
    // reads f.landmarks, so for a first-generation face it has to be called before Pipeline.
    if (!f.second_gen) {
      m.MakeupPipeline_Native(std::move(f.landmarks), TruncatedOrZero(f.w), TruncatedOrZero(f.h), std::move(f.lip),
                              std::move(f.lip_quad), std::move(f.face_layers), std::move(f.eye), std::move(f.brow),
                              p.brow_warp, f.lens, f.angles, std::move(f.lip_quad_big));
      return;
    }
    int lipType = 0;
    // The flag is 1 only when lip_type converts to an integer and that integer is 7; after a
    // failed conversion it is 0, whatever lipType holds.
    const float lipStyle7 = TruncatedInt(p.lip_type, lipType) && lipType == 7 ? 1.0f : 0.0f;
    // Unlike the first pipeline, this one also receives the original landmarks with their own
    // size, the four scores and the occlusion set, so OcclusionPhase must have finished with
    // f.occlusion by now.
    m.MakeupPipeline2_Native(f.landmarks, f.landmarks_origin, TruncatedOrZero(f.w), TruncatedOrZero(f.h),
                             TruncatedOrZero(f.w_dd), TruncatedOrZero(f.h_dd), f.lip, f.lip_quad, f.face_layers, f.eye,
                             f.brow, p.brow_warp, f.lens, f.angles, f.lip_quad_big, p.use_brow_v2, p.use_eye_v2,
                             lipStyle7, p.brow_mask_v, p.eye_mask_v, p.lip_mask_v, p.face_mask_v, {}, false,
                             f.scores[0], f.scores[1], f.scores[2], f.scores[3], f.occlusion, c.face_points);
  }
};

}  // namespace

// The object is built on the first call and never deleted, so the reference stays valid even while
// other statics are being destroyed at exit.
MakeupFilterRenderer& CMakeupFilterRenderer() {
  static auto& calls = *new CMakeupCalls();
  return calls;
}

}  // namespace kelo::makeup
