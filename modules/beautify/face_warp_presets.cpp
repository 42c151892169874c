/*
 * Picks a face-shape warp shader and computes the uniforms it reads from the landmarks and
 * settings. FaceShapeUniforms finds the row in kPresets and passes on to PresetShape for shapes 0
 * and up, PresetFive for -5 or PresetOne for -1, which fill the caller's map through Put. The fade
 * from FadeFactor has to be known first, as it multiplies the shape level. PresetShape gets x over
 * the width and y over the height; the other two get both over the height.
 */
#include "modules/beautify/face_warp_presets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "modules/global/passes/image_filter_state.h"

namespace kelo::facewarp {

namespace {

using Param = BeautificationController::BeautificationParam;

// One face shape with its two variants. Both use the same entry name but have different keys and
// ids, and the strings are literals, so a snippet can keep plain pointers to them.
struct Preset {
  int face_shape;
  const char* gpu_key;
  const char* cpu_key;
  const char* entry;
  const char* gpu_id;
  const char* cpu_id;
};
constexpr Preset kPresets[] = {
    {0, "s_lumora_nvshen_shader", "s_lumora_nvshen_shader_cpu", "shader_main_nvshen", "shader_main_nvshen",
     "shader_main_nvshen_cpu"},
    {1, "s_lumora_wanghong_shader", "s_lumora_wanghong_shader_cpu", "shader_main_wanghong", "shader_main_wanghong",
     "shader_main_wanghong_cpu"},
    {2, "s_lumora_ziran_shader", "s_lumora_ziran_shader_cpu", "shader_main_ziran", "shader_main_ziran",
     "shader_main_ziran_cpu"},
    {-5, "s_face_warp_shader2", "s_face_warp_shader2_cpu", "shader_main_face_warp2", "shader_main_face_warp2",
     "shader_main_face_warp2_cpu"},
    {-1, "s_adjust_warp_shader_update_forNN", "s_adjust_warp_shader_update_forNN_empty", "shader_main_shader_now",
     "shader_main_shader_now", "shader_main_shader_now_cpu"},
};

// Where an intensity is sent: by every preset -1 variant, by the CPU one only, and by preset -5
// with its factor (0: not sent).
struct Intensity {
  const char* name;
  // A pointer to member, so one loop can read any setting in the table.
  float Param::*value;
  // True for settings whose neutral value is 0.5 rather than 0; they are scaled about that middle.
  bool centred;
  bool cpu_only;
  // For centred rows only whether this is 0 matters, because Intensities does not multiply them by
  // it.
  float factor5;
};
constexpr Intensity kIntensities[] = {
    {"g_intensity_eye", &Param::eye_enlarging, false, false, 1.1f},
    {"g_intensity_eye_v2", &Param::eye_enlarging_v2, false, false, 1.1f},
    {"g_intensity_face", &Param::cheek_thinning, false, false, 1.65f},
    {"g_intensity_face_v2", &Param::cheek_thinning_v2, false, false, 1.65f},
    {"g_intensity_lip_thick", &Param::intensity_lip_thick, false, false, 1.65f},
    {"g_intensity_eye_height", &Param::intensity_eye_height, false, false, 1.65f},
    {"g_intensity_face_narrow", &Param::cheek_narrow, false, false, 0.f},
    {"g_intensity_face_narrow_v2", &Param::cheek_narrow_v2, false, false, 0.f},
    {"g_intensity_face_small", &Param::cheek_small, false, false, 0.f},
    {"g_intensity_face_small_v2", &Param::cheek_small_v2, false, false, 0.f},
    {"g_intensity_face_short", &Param::cheek_short, false, false, 0.f},
    {"g_intensity_face_oval", &Param::cheek_oval, false, false, 0.f},
    {"g_intensity_face_v", &Param::cheek_v, false, false, 0.f},
    {"g_intensity_face_long", &Param::cheek_long, false, false, 0.f},
    {"g_intensity_face_circle", &Param::cheek_circle, false, false, 0.f},
    {"g_intensity_nose", &Param::intensity_nose, false, false, 0.f},
    {"g_intensity_nose_v2", &Param::intensity_nose_v2, false, false, 0.f},
    {"g_intensity_smile", &Param::intensity_smile, false, false, 0.f},
    {"g_intensity_forehead", &Param::intensity_forehead, true, false, 0.f},
    {"g_intensity_forehead_v2", &Param::intensity_forehead_v2, true, false, 0.f},
    {"g_intensity_chin", &Param::intensity_chin, true, false, 0.f},
    {"g_intensity_chin_v2", &Param::intensity_chin_v2, true, false, 1.f},
    {"g_intensity_mouth", &Param::intensity_mouth, true, false, 0.f},
    {"g_intensity_mouth_v2", &Param::intensity_mouth_v2, true, false, 0.f},
    {"g_intensity_philtrum", &Param::intensity_philtrum, true, false, 0.f},
    {"g_intensity_long_nose", &Param::intensity_long_nose, true, false, 0.f},
    {"g_intensity_eye_space", &Param::intensity_eye_space, true, false, 0.f},
    {"g_intensity_eye_rotate", &Param::intensity_eye_rotate, true, false, 0.f},
    {"g_intensity_canthus", &Param::intensity_canthus, false, false, 0.f},
    {"g_intensity_cheekbones", &Param::intensity_cheekbones, false, true, 0.f},
    {"g_intensity_lower_jaw", &Param::intensity_lower_jaw, false, true, 0.f},
    {"g_intensity_eye_circle", &Param::intensity_eye_circle, false, true, 0.f},
};

// Landmark numbers that are also the N of the "pN" uniforms. Entries must stay below 75, the
// number of names PointName makes and of points FaceShapeUniforms requires.
constexpr int kNumbered5[] = {2, 3, 4, 5, 9, 10, 11, 12, 35, 36, 37, 39, 41, 42, 43, 46, 49, 52, 55, 59, 62};
constexpr int kNumbered1[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 17, 18, 19, 20, 22,
                              23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 41, 42, 43, 46,
                              47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 68, 69};

// The "pN" names, made once.
const char* PointName(int k) {
  // The vector is neither changed nor destroyed after it is built, so the returned pointers stay
  // valid. k is not checked and must be 0 to 74.
  static const auto& names = *new std::vector<std::string>([] {
    std::vector<std::string> n;
    for (int i = 0; i < 75; ++i) n.push_back(fmt::format("p{}", i));
    return n;
  }());
  return names[size_t(k)].c_str();
}

// A view of the caller's landmarks, x and y in turn, which must outlive it. Separate divisors let
// the same helpers serve both kinds of coordinates.
struct Frame {
  const float* lm;
  float sx, sy;  // the divisors of x and y
  float x(int k) const { return lm[2 * k] / sx; }
  float y(int k) const { return lm[2 * k + 1] / sy; }
};

void Put(FloatUniformMap& m, const char* name, std::initializer_list<float> v) { kelo::UniformSlot(m, name).assign(v); }
void PutPoint(FloatUniformMap& m, const char* name, const Frame& f, int k) { Put(m, name, {f.x(k), f.y(k)}); }
void PutMid(FloatUniformMap& m, const char* name, const Frame& f, int a, int b) {
  Put(m, name, {(f.lm[2 * a] + f.lm[2 * b]) * 0.5f / f.sx, (f.lm[2 * a + 1] + f.lm[2 * b + 1]) * 0.5f / f.sy});
}
// wa x point a + wb x point b, over H.
void PutBlend(FloatUniformMap& m, const char* name, const Frame& f, int a, int b, float wa, float wb) {
  // Divides x by sy as well, so it agrees with PutPoint only for a Frame whose two divisors are
  // equal. NamedLandmarks, its one user, gets such a frame.
  Put(m, name, {(wa * f.lm[2 * a] + wb * f.lm[2 * b]) / f.sy, (wa * f.lm[2 * a + 1] + wb * f.lm[2 * b + 1]) / f.sy});
}
// Distance between two points after dividing by s; with s = 1 it is in pixels, which is enough
// where two distances are divided by each other.
float Dist(const float* lm, int a, int b, float s) {
  const float dx = (lm[2 * a] - lm[2 * b]) / s, dy = (lm[2 * a + 1] - lm[2 * b + 1]) / s;
  return std::sqrt(dx * dx + dy * dy);
}

// The point names here do not carry the same landmarks as in NamedLandmarks: p_left is point 29
// here and point 2 there. The two sets cannot be swapped.
void PresetShape(const Param& p, const Frame& f, int W, int H, float LF, float shape, FloatUniformMap& m) {
  Put(m, "is_cpu_warp", {p.is_cpu_warp});
  Put(m, "face_warp_type", {shape});
  PutPoint(m, "p_chin", f, 7);
  PutPoint(m, "p_nose", f, 64);
  PutMid(m, "p_eyeb", f, 27, 29);
  PutMid(m, "p_eyea", f, 31, 33);
  PutPoint(m, "p_faceright", f, 3);
  PutPoint(m, "p_faceleft", f, 11);
  PutPoint(m, "p_faceright_d", f, 4);
  PutPoint(m, "p_faceleft_d", f, 10);
  PutPoint(m, "p_right", f, 27);
  PutPoint(m, "p_left", f, 29);
  PutPoint(m, "p_chinright", f, 6);
  PutPoint(m, "p_chinleft", f, 8);
  PutPoint(m, "p_chinright_u", f, 5);
  PutPoint(m, "p_chinleft_u", f, 9);
  // The faded level goes out on its own, and the two settings after it are sent unscaled, unlike
  // in Intensities.
  Put(m, "myparameter", {LF});
  Put(m, "myparameter1", {p.eye_enlarging});
  Put(m, "myparameter2", {p.cheek_thinning});
  Put(m, "xy_a", {float(W) * 0.001f, float(H) * 0.001f});
  const float shorter = float(std::min(W, H)), longer = float(std::max(W, H));
  // The smaller ratio wins, so that both sides are taken into account: 1080x2400 gives min(0.667,
  // 0.533) = 0.533, and the order of width and height does not matter.
  Put(m, "image_ratio_to_std_size_inv", {std::min(720.f / shorter, 1280.f / longer)});
}

void NamedLandmarks(const Frame& f, FloatUniformMap& m) {
  // Moves the point a tenth of the way to the other one: with x at 100 and 300 the result is 0.9 *
  // 100 + 0.1 * 300 = 120, then over the height.
  PutBlend(m, "p_faceleft", f, 3, 12, 0.9f, 0.1f);
  PutPoint(m, "p_chin", f, 7);
  PutBlend(m, "p_faceright", f, 11, 2, 0.9f, 0.1f);
  PutPoint(m, "p_nose", f, 64);
  PutPoint(m, "p_eyea", f, 73);
  PutPoint(m, "p_eyeb", f, 74);
  PutPoint(m, "p_left", f, 2);
  PutPoint(m, "p_right", f, 12);
  PutPoint(m, "p_chinleft", f, 6);
  PutPoint(m, "p_chinright", f, 8);
  PutPoint(m, "p_chinleft_u", f, 5);
  PutPoint(m, "p_chinright_u", f, 9);
}

void Intensities(const Param& p, float LF, bool five, bool cpu, FloatUniformMap& m) {
  for (const Intensity& i : kIntensities) {
    // Preset -5 takes the rows with a factor and ignores cpu_only; preset -1 takes every row on
    // the CPU and leaves out the CPU-only ones otherwise.
    if (five ? i.factor5 == 0.f : (i.cpu_only && !cpu)) continue;
    const float v = p.*i.value;
    // With LF = 0.5, a centred 0.8 becomes 0.3 * 0.5 + 0.5 = 0.65 and a plain 0.8 becomes 0.4. At
    // LF = 0 both reach their neutral value, so a fade starts from no effect.
    float out = i.centred ? (v - 0.5f) * LF + 0.5f : v * LF;
    // Continuing the plain case, 0.4 with a factor of 1.65 is sent as 0.66. Multiplying a centred
    // value would move its neutral 0.5.
    if (five && !i.centred) out *= i.factor5;
    Put(m, i.name, {out});
  }
}

void PresetFive(const Param& p, const Frame& f, int W, int H, float LF, float S, FloatUniformMap& m) {
  Intensities(p, LF, true, false, m);
  NamedLandmarks(f, m);
  for (int k : kNumbered5) PutPoint(m, PointName(k), f, k);
  Put(m, "is_cpu_warp", {p.is_cpu_warp});
  Put(m, "face_warp_type", {-5.f});
  Put(m, "g_face_scale", {0.f});
  Put(m, "g_eye_scale", {0.f});
  Put(m, "standardLength", {S});
  // Both axes are over the height, so the frame reaches from 0 to W/H across and 0 to 1 down:
  // 1920x1080 gives (1.778, 1).
  Put(m, "dims", {float(W) / float(H), 1.f});
  Put(m, "eye_scale", {p.eye_enlarging * 4.f * LF * 1.1f});
  PutMid(m, "point0", f, 27, 29);
  PutMid(m, "point1", f, 31, 33);
  PutPoint(m, "point4", f, 0);
  PutPoint(m, "point5", f, 14);
  // Half the distance between the two points whose middle is point0, so a circle of this radius
  // about point0 passes through both.
  Put(m, "eye_radius0", {0.5f * Dist(f.lm, 27, 29, f.sy)});
  Put(m, "eye_radius1", {0.5f * Dist(f.lm, 31, 33, f.sy)});
}

void PresetOne(const Param& p, const Frame& f, int W, int H, float LF, float S, bool cpu, FloatUniformMap& m) {
  Intensities(p, LF, false, cpu, m);
  Put(m, "g_face_scale", {0.1f});
  Put(m, "g_eye_scale", {0.05f});
  Put(m, "standardLength", {S});
  // The CPU variant ends here with intensities and scalars, without landmarks or a box.
  // DeclareWarpBox then finds no "xmin" and leaves the chain's rectangle alone.
  if (cpu) {
    Put(m, "is_cpu_warp", {p.is_cpu_warp});
    Put(m, "face_warp_type", {-1.f});
    return;
  }
  NamedLandmarks(f, m);
  for (int k : kNumbered1) PutPoint(m, PointName(k), f, k);
  Put(m, "dims", {float(W) / float(H), 1.f});
  // The unit vector from the nose, point 64, to the chin, point 7; the length is tested below
  // before it divides.
  const float dx = f.x(7) - f.x(64), dy = f.y(7) - f.y(64), dl = std::sqrt(dx * dx + dy * dy);
  // A face whose chin and nose coincide points straight down.
  Put(m, "vDirection", {dl > 0.f ? dx / dl : 0.f, dl > 0.f ? dy / dl : 1.f});
  // Measured in pixels because it serves only as a ratio, in which the scale cancels; coinciding
  // eye points give 1 instead of a division by zero.
  const float eyes = Dist(f.lm, 73, 74, 1.f);
  Put(m, "g_rotate_scale", {eyes > 0.f ? Dist(f.lm, 7, 59, 1.f) / eyes : 1.f});
  // The box is widened by 1.3 times the distance between points 73 and 74: an S of 0.2 adds 0.26
  // on each side.
  const float margin = float(1.3 * double(S));
  // Start values outside the expected range, so that the first point replaces them. The result is
  // not kept in the frame, so xmin or ymin can be negative.
  float xmin = 9999.f, ymin = 9999.f, xmax = -1.f, ymax = -1.f;
  for (int k = 0; k < 75; ++k) {
    xmin = std::min(f.x(k) - margin, xmin);
    xmax = std::max(f.x(k) + margin, xmax);
    ymin = std::min(f.y(k) - margin, ymin);
    ymax = std::max(f.y(k) + margin, ymax);
  }
  Put(m, "xmin", {xmin});
  Put(m, "xmax", {xmax});
  Put(m, "ymin", {ymin});
  Put(m, "ymax", {ymax});
}

}  // namespace

float FadeFactor(std::unordered_map<int, std::pair<int, int>>& table, int face, int counter, float change_frames) {
  // Written as a negation so that a NaN also gives full strength. With fading off the table is not
  // touched.
  if (!(change_frames > 0.5f)) return 1.f;
  // Per face, the last counter seen and the length of its run. A face not seen before starts with
  // a run of 1.
  auto [it, fresh] = table.try_emplace(face, counter, 1);
  if (!fresh) {
    // Only the directly following counter lengthens the run; a gap or a repeated counter starts it
    // again at 1.
    if (it->second.first + 1 == counter) {
      ++it->second.first;
      ++it->second.second;
    } else {
      it->second = {counter, 1};
    }
  }
  const float run = float(it->second.second);
  // With change_frames at 10, the first frame gives 0.1, the fourth 0.4, and the tenth and later
  // ones 1.
  return run >= change_frames ? 1.f : run / change_frames;
}

bool FaceShapeUniforms(const Param& p, const std::vector<float>& landmarks, int width, int height, float fade,
                       FaceShapeSnippet& snippet, FloatUniformMap& out) {
  // Each refusal comes before snippet or out is written, so a false leaves both as they were. A
  // NaN level is refused too.
  if (!(p.face_shape_level > 0.f)) return false;
  const Preset* preset = nullptr;
  for (const Preset& row : kPresets)
    if (row.face_shape == p.face_shape) preset = &row;
  // 150 floats are 75 points, which covers every index used by the presets.
  if (!preset || width <= 0 || height <= 0 || landmarks.size() < 150) return false;
  const bool cpu = p.is_cpu_warp > 0.5f;
  snippet = {cpu ? preset->cpu_key : preset->gpu_key, preset->entry, cpu ? preset->cpu_id : preset->gpu_id};
  const float LF = p.face_shape_level * fade;
  if (p.face_shape >= 0) {
    PresetShape(p, Frame{landmarks.data(), float(width), float(height)}, width, height, LF, float(p.face_shape), out);
    return true;
  }
  // Dividing x by the height too keeps one unit equally long in both directions, so the distances
  // and radii are not stretched by the frame's shape.
  const Frame f{landmarks.data(), float(height), float(height)};
  const float S = Dist(f.lm, 73, 74, f.sy);
  if (p.face_shape == -5) PresetFive(p, f, width, height, LF, S, out);
  else PresetOne(p, f, width, height, LF, S, cpu, out);
  return true;
}

}  // namespace kelo::facewarp
