// The makeup filter's pupils: how far each eye is open, a quad over each iris, and the pupil
// layer drawn at once (with the mouth occlusion when the call has it).
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"
#include "modules/makeup/makeup_points.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

namespace kelo::makeup {
namespace {

using C = MakeUpController;

using Point = LandmarkPoint;

// Landmark points of one eye in each layout.
struct EyePoints {
  int centre, lidA, lidB;
  int corners[4][2];  // contour points A, B of V0..V3 (239-point layout)
};
constexpr EyePoints kRight239 = {189, 105, 113, {{202, 196}, {202, 208}, {208, 190}, {196, 190}}};
constexpr EyePoints kLeft239 = {214, 121, 129, {{215, 221}, {215, 233}, {233, 227}, {221, 227}}};
constexpr EyePoints kRight209 = {74, 32, 34, {}};
constexpr EyePoints kLeft209 = {73, 28, 30, {}};
constexpr int kScaleA = 73, kScaleB = 74;

constexpr char kOcclusionLines[] =
    "float occu_value = texture2D(tex_mouthoccu, stf).r;\n"
    "      gl_FragColor = vec4(mix(color_out, C.rgb, 1.0 - occu_value), factor);";

// How far the eye is open: 0, or 0.6 to 1.
float Opening(const std::vector<float>& lm, const EyePoints& e, float d) {
  if (!(d > 0.0f)) return 0.0f;  // no scale: both eyes hidden
  const float opening = std::min(1.0f, 10.0f * Distance(PointAt(lm, e.lidA), PointAt(lm, e.lidB)) / d);
  return opening < 0.6f ? 0.0f : opening;
}

// Four corners in frame fractions; eight 0.5 for a hidden eye.
std::array<float, 8> Quad(const FaceFrame& f, const EyePoints& e, float value, float hx, float hy) {
  std::array<float, 8> q;
  q.fill(0.5f);
  if (value < 0.5f) return q;
  auto norm = [&f](Point p) { return Point{p.x / f.w, p.y / f.h}; };
  const Point c = norm(PointAt(f.landmarks, e.centre));
  if (f.second_gen) {
    for (int k = 0; k < 4; ++k) {
      const Point a = norm(PointAt(f.landmarks, e.corners[k][0])), b = norm(PointAt(f.landmarks, e.corners[k][1]));
      q[size_t(2 * k)] = c.x + 1.32f * ((a.x - c.x) + (b.x - c.x));
      q[size_t(2 * k + 1)] = c.y + 1.32f * ((a.y - c.y) + (b.y - c.y));
    }
  } else {
    q = {c.x + hx, c.y + hy, c.x + hx, c.y - hy, c.x - hx, c.y - hy, c.x - hx, c.y + hy};
  }
  return q;
}

// The quad reflected along its second edge (V0 with V3, V1 with V2): the same square over the
// iris, the pupil texture mirrored.
void Reflect(std::array<float, 8>& q) {
  for (int k : {0, 1}) {
    std::swap(q[size_t(2 * k)], q[size_t(6 - 2 * k)]);
    std::swap(q[size_t(2 * k + 1)], q[size_t(7 - 2 * k)]);
  }
}

// A quad turning (V0, V1, V3) against the sign wanted is reflected, so the pupil texture takes the
// face's handedness whichever way the iris contour is numbered; a hidden eye's quad, or a face
// of unknown handedness, stays.
void FollowHandedness(std::array<float, 8>& q, float wanted) {
  const Pt v0{q[0], q[1]}, v1{q[2], q[3]}, v3{q[6], q[7]};
  if (Turning(v0, v1, v3) * wanted < 0.0f) Reflect(q);
}

void Corner(SetFill& u, const char* key, const std::array<float, 8>& q, int k) {
  u.Vector(key, {2 * q[size_t(2 * k)] - 1, 2 * q[size_t(2 * k + 1)] - 1});
}

}  // namespace

bool InsertPupilOcclusion(std::string& fragment) {
  const size_t last = fragment.rfind('}');
  if (last == std::string::npos) return false;
  fragment.insert(last, kOcclusionLines);
  return true;
}

void PupilPhase(C& c, FaceFrame& f) {
  SetFill u(f.pupil, f.spare.pupil);
  const C::MakeupParams& p = c.param_;
  if (!LayerOn(c.SlotFlag(C::kPupil), p.makeup_intensity_pupil)) return;
  const std::vector<float>& lm = f.landmarks;
  const EyePoints& right = f.second_gen ? kRight239 : kRight209;
  const EyePoints& left = f.second_gen ? kLeft239 : kLeft209;
  const float d = Distance(PointAt(lm, kScaleA), PointAt(lm, kScaleB));
  const mat_s& m = g_context.m_buf_mat;
  const bool swapped = (m.flip_x != 0) != (p.is_flip_points != 0.0f);
  VkAIWrapper& ai = VkAIWrapper::Instance();
  const float rightScore = ai.FaceProcessorGetRightEyeScore(f.face), leftScore = ai.FaceProcessorGetLeftEyeScore(f.face);
  const float rightValue = (swapped ? leftScore : rightScore) < 0.5f ? 0.0f : Opening(lm, right, d);
  const float leftValue = (swapped ? rightScore : leftScore) < 0.5f ? 0.0f : Opening(lm, left, d);
  const float hx = 0.35f * (d / 3) / f.w, hy = 0.35f * (d / 3) / f.h;
  std::array<float, 8> rq = Quad(f, right, rightValue, hx, hy), lq = Quad(f, left, leftValue, hx, hy);
  // The face's handedness as the renderer places its templates (through the flip table when it is
  // on). On the layout's own face the 239-point quads turn with it at the right eye and against it
  // at the left (each the other's mirror image), the 209-point squares against it at both.
  const std::vector<int>& flipTable = f.second_gen ? c.mirror_map_189 : c.mirror_map_209;
  const float face = FaceTurning(lm, TruncatedOrZero(p.is_flip_points) != 0 ? &flipTable : nullptr);
  FollowHandedness(rq, f.second_gen ? face : -face);
  FollowHandedness(lq, -face);

  u.Texture("tex_eye_mask",
            Entry(c.filter_items, p.eye_mask_v > 0.5f ? "eye_mask_standard.png" : "eye_mask.png").texture.get());
  u.Texture("tex_makeup", c.SlotTexture(C::kPupil));
  u.Float("makeup_intensity", float(double(p.makeup_intensity) * 0.8 * double(p.makeup_intensity_pupil)));
  u.Float("reverse_alpha", p.reverse_alpha * float(Entry(c.filter_items, "eyepupil.png").update));
  u.Float("use_color", double(p.makeup_pupil_color[3]) > 0.0001 ? 1.0f : 0.0f);
  u.Float("blend_type_tex_pupil", p.blend_type_tex_pupil);
  u.Vector("color", p.makeup_pupil_color);
  u.Float("flip", m.enabled && m.flip_x ? 1.0f : 0.0f);
  Corner(u, "left_eye0", lq, 0);
  Corner(u, "left_eye1", lq, 1);
  Corner(u, "left_eye2", lq, 3);
  Corner(u, "right_eye0", rq, 0);
  Corner(u, "right_eye1", rq, 1);
  Corner(u, "right_eye2", rq, 3);
  u.Vector("screensize", {f.w, f.h});

  std::string& fragment = f.pupil_fragment;
  fragment.assign(c.shader_sources["pupil_f.glsl"]);
  if (p.makeup_occlusion_type > 0.0f && !f.occlusion.empty()) {
    std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt("fbo_occu_pass");
    // A shader without a closing brace has no place for the lines: it draws without occlusion.
    if (target && InsertPupilOcclusion(fragment)) u.TextureName("tex_mouthoccu", target->getTex());
  }
  FilterRenderer().Pupils(f, fragment, c.shader_sources["pupil_v.glsl"], f.pupil, p.eye_mask_v);
}

}  // namespace kelo::makeup
