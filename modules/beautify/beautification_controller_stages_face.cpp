// The per-face stages that work on the face's regions: detail blur and surface blur with their
// mix snippets, eye brightening in place, tooth whitening as a snippet. Stages measured by the
// pupil distance skip faces whose pupils coincide.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/frame/frame_flags.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/face_region_split.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;

// Each define starts and ends with a newline, so it lands on a preprocessor line of its own
// whatever text it is appended to.
constexpr char kUseSharpen[] = "\n#define USE_SHARPEN\n";
constexpr char kUseSkinDetect[] = "\n#define USE_SKIN_DETECT\n";
constexpr char kDebugMask[] = "\n#define DEBUG_MASK\n";
constexpr char kHighPrecision[] = "\n#define OPENG_PRECISION_HIGH\n";

const std::string &kDetailMix = kelo::KeptText("s_clear_blur_mix_mask"),
                  &kSurfaceMix = kelo::KeptText("s_surfaceblur_mix_mask");
const std::string &kPreEnlightenVS = kelo::KeptText("k_s_v_surfaceblur_pre_enlighten"),
                  &kPreEnlightenFS = kelo::KeptText("k_s_f_surfaceblur_pre_enlighten");
// Index 0 is the low variant and 1 the normal one in both arrays, so a single index must pick the
// vertex and the fragment source together. The arrays are allocated once and never freed, which
// keeps the references valid until the process ends.
const auto &kSurfaceVS = *new std::array<std::string, 2>{"k_s_v_surfaceblur_low", "k_s_v_surfaceblur"},
           &kSurfaceFS = *new std::array<std::string, 2>{"k_s_f_surfaceblur_low", "k_s_f_surfaceblur"};
const std::string& kPreEnlightenKey = kelo::KeptText("pre_enlighten");
const std::string &kMixBeautified = kelo::KeptText("tex_beautified_s_clear_blur_mix"),
                  &kMixAmount = kelo::KeptText("blur_amount_s_clear_blur_mix"),
                  &kMixSkinDetect = kelo::KeptText("skin_detect_s_clear_blur_mix"),
                  &kMixNonskin = kelo::KeptText("nonskin_blur_scale_s_clear_blur_mix"),
                  &kMixHeight = kelo::KeptText("heightOffset_s_clear_blur_mix"),
                  &kMixWidth = kelo::KeptText("widthOffset_s_clear_blur_mix"),
                  &kMixSharpen = kelo::KeptText("sharpen_s_clear_blur_mix"),
                  &kSurface1 = kelo::KeptText("tex_surfaceblur1"), &kSurface2 = kelo::KeptText("tex_surfaceblur2");
// kTexMask holds the same uniform name, tex_mask, as kEyeTexMask further down, so a rename in the
// shaders touches both.
const std::string &kPreBlur = kelo::KeptText("tex_pre_blur"), &kTexMask = kelo::KeptText("tex_mask"),
                  &kEnlighten = kelo::KeptText("tex_enlighten"), &kRaw = kelo::KeptText("raw_s_pre_enlighten"),
                  &kCol = kelo::KeptText("col_s_pre_enlighten"), &kDim = kelo::KeptText("dim_s_pre_enlighten"),
                  &kIntensity = kelo::KeptText("blur_intensity");
const std::string &kSampleDirs = kelo::KeptText("arrfloat4_sampleDirs"), &kSampleLens = kelo::KeptText("sampleLens"),
                  &kWSmall = kelo::KeptText("w_small"), &kHSmall = kelo::KeptText("h_small"),
                  &kYFactor = kelo::KeptText("yFactor");
const std::string &kPreTarget = kelo::KeptText("g_beauty_context2_pre"),
                  &kContext2Target = kelo::KeptText("g_rtt_context2"),
                  &kSurfaceTarget1 = kelo::KeptText("g_beauty_surf_context1"),
                  &kSurfaceTarget2 = kelo::KeptText("g_beauty_surf_context2");

// The eye-brightening and tooth-whitening uniforms, kept as strings so that refilling a map builds
// no key.
const std::string &kEyeSizeInvW = kelo::KeptText("sizeInvW_s_eye_brighten_shader"),
                  &kEyeSizeInvH = kelo::KeptText("sizeInvH_s_eye_brighten_shader"),
                  &kEyeSizeW = kelo::KeptText("sizeW_s_eye_brighten_shader"),
                  &kEyeSizeH = kelo::KeptText("sizeH_s_eye_brighten_shader"),
                  &kEyeDims = kelo::KeptText("dims_s_eye_brighten_shader"),
                  &kEyeImageRatioToStdSize = kelo::KeptText("image_ratio_to_std_size_s_eye_brighten_shader"),
                  &kEyeImageRatioToStdSizeInv = kelo::KeptText("image_ratio_to_std_size_inv_s_eye_brighten_shader"),
                  &kEyeSharpness = kelo::KeptText("sharpness_s_eye_brighten_shader"),
                  &kEyePEyea = kelo::KeptText("p_eyea_s_eye_brighten_shader"),
                  &kEyePEyeb = kelo::KeptText("p_eyeb_s_eye_brighten_shader"),
                  &kEyeRightIntensity = kelo::KeptText("right_intensity_s_eye_brighten_shader"),
                  &kEyeLeftIntensity = kelo::KeptText("left_intensity_s_eye_brighten_shader"),
                  &kEyeStandardLength = kelo::KeptText("standardLength_s_eye_brighten_shader"),
                  &kEyeTexMask = kelo::KeptText("tex_mask"),
                  &kEyeTexCurve = kelo::KeptText("tex_curve_s_eye_brighten_shader"),
                  &kEyeLeftIrisCenter = kelo::KeptText("left_iris_center_eye_brighten_shader"),
                  &kEyeLeftIrisRadius = kelo::KeptText("left_iris_radius_eye_brighten_shader"),
                  &kEyeRightIrisCenter = kelo::KeptText("right_iris_center_eye_brighten_shader"),
                  &kEyeRightIrisRadius = kelo::KeptText("right_iris_radius_eye_brighten_shader"),
                  &kEyeTexEyeCurve = kelo::KeptText("tex_eye_curve_s_eye_brighten_shader"),
                  &kEyeSharpnessV2 = kelo::KeptText("sharpness_v2_s_eye_brighten_shader"),
                  &kEyeLeftDisBetween75239 = kelo::KeptText("left_dis_between_75239"),
                  &kEyeRightDisBetween75239 = kelo::KeptText("right_dis_between_75239"),
                  &kEyeBlurR = kelo::KeptText("blur_r_s_eye_brighten_shader"),
                  &kEyeLeftCornerPointV2 = kelo::KeptText("left_corner_point_v2_s_eye_brighten_shader"),
                  &kEyeLeftCornerRadiusV2 = kelo::KeptText("left_corner_radius_v2_s_eye_brighten_shader"),
                  &kEyeRightCornerPointV2 = kelo::KeptText("right_corner_point_v2_s_eye_brighten_shader"),
                  &kEyeRightCornerRadiusV2 = kelo::KeptText("right_corner_radius_v2_s_eye_brighten_shader"),
                  &kEyeMaskIntensity = kelo::KeptText("mask_intensity_s_eye_brighten_shader");
const std::string &kEyeShader = kelo::KeptText("s_eye_brighten_shader"),
                  &kEyeShaderV2 = kelo::KeptText("s_eye_brighten_v2_shader"),
                  &kEyeEntry = kelo::KeptText("shader_main_s_eye_brighten_shader");

// The tooth-whitening uniforms.
const std::string &kToothImageRatioToStdSize = kelo::KeptText("image_ratio_to_std_size_s_tooth_whiten_shader"),
                  &kToothImageRatioToStdSizeInv = kelo::KeptText("image_ratio_to_std_size_inv_s_tooth_whiten_shader"),
                  &kToothSizeInvW = kelo::KeptText("sizeInvW_s_tooth_whiten_shader"),
                  &kToothSizeInvH = kelo::KeptText("sizeInvH_s_tooth_whiten_shader"),
                  &kToothSizeW = kelo::KeptText("sizeW_s_tooth_whiten_shader"),
                  &kToothSizeH = kelo::KeptText("sizeH_s_tooth_whiten_shader"),
                  &kToothDims = kelo::KeptText("dims_s_tooth_whiten_shader"),
                  &kToothSharpness = kelo::KeptText("sharpness_s_tooth_whiten_shader"),
                  &kToothP62 = kelo::KeptText("p62_s_tooth_whiten_shader"),
                  &kToothP59 = kelo::KeptText("p59_s_tooth_whiten_shader"),
                  &kToothStandardLength = kelo::KeptText("standardLength_s_tooth_whiten_shader"),
                  &kToothMouthOpenIntensity = kelo::KeptText("mouth_open_intensity_s_tooth_whiten_shader"),
                  &kToothToothColor = kelo::KeptText("tooth_color_s_tooth_whiten_shader"),
                  &kToothTexLut2 = kelo::KeptText("tex_lut2_s_tooth_whiten_shader"),
                  &kToothShader = kelo::KeptText("s_tooth_whiten_shader");

// The standard frame is 1280 by 720, whichever way it is turned. kReducedShortSide is the short
// side of the reduced frame from which the surface blur derives its sampling step.
constexpr float kStandardLong = 1280.f, kStandardShort = 720.f, kReducedShortSide = 320.f;
// About one over the square root of two, so a diagonal step is as long as an axis step when both
// axes step equally.
constexpr float kDiagonal = 0.707f;
// Below this pupil distance (in frame heights) a face cannot be measured.
constexpr float kPupilEpsilon = 1e-6f;
// Varying vectors the normal surface-blur shaders need.
constexpr int kSurfaceNormalVaryings = 30;

// The float is widened and compared as a double. A parameter set to 0.001f widens to slightly more
// than 0.001, so Above is true for it and Below is false. No float equals 0.001 exactly, so for
// any number one of the two holds at that threshold.
bool Above(float value, double threshold) { return double(value) > threshold; }
bool Below(float value, double threshold) { return double(value) < threshold; }

// Returns 0 when no target of that name exists. The texture id is looked up at the moment of the
// call, so callers ask after the pass that fills the target.
uint32_t TargetTexture(const std::string& name) {
  std::shared_ptr<GLRenderTarget> t = ColourTarget(name);
  return t ? t->getTex() : 0;
}

// Carries no unit of its own: At yields a point as the landmark array stores it, and Over turns it
// into frame heights. Distances compare only between points of the same unit.
struct Point {
  float x, y;
};
// Landmarks are stored as x, y pairs, so point 73 sits at elements 146 and 147. The index is not
// checked; the caller must know that the array holds at least 2 * i + 2 values.
Point At(const std::vector<float>& v, int i) { return {v[2 * size_t(i)], v[2 * size_t(i) + 1]}; }
// Both coordinates are divided by the height, x included. That keeps the aspect ratio, so
// distances come out the same in every direction.
Point Over(Point p, float h) { return {p.x / h, p.y / h}; }
float Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The sizes the face-area snippets share.
struct FrameSides {
  // The two ratios are not reciprocals of each other unless the frame has the standard 16:9 shape,
  // so neither can be computed from the other.
  float longer, shorter, ratio, ratio_inv;
};
// Each ratio takes the smaller of its two side quotients. A 1920x1080 frame gives 1.5 and 0.667,
// while 1440x1080 gives min(1.5, 1.125) = 1.125 and min(0.667, 0.889) = 0.667. Both sides must be
// above zero, which the callers check first.
FrameSides SidesOf(int width, int height) {
  const float longer = float(std::max(width, height)), shorter = float(std::min(width, height));
  return {longer, shorter, std::min(shorter / kStandardShort, longer / kStandardLong),
          std::min(kStandardShort / shorter, kStandardLong / longer)};
}

// A smoothstep: clamped to 0 and 1 at the ends, 0.5 in the middle, with no kink at either end.
float Smooth01(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}
// Rates the ratio of two radii: full from 1 to 1.5, fading smoothly to zero at 0.5 below and at 2
// above. Ratios of 0.75 and 1.75 both give 0.5.
float RadiusAgreement(float q) {
  if (q < 1.f) return Smooth01(2.f * (q - 0.5f));
  if (q < 1.5f) return 1.f;
  return Smooth01(2.f * (2.f - q));
}
// An eye's openness factor: none for a nearly closed eye, half for a half-open one.
float OpenFactor(float openness) {
  // Openness above 1 counts as 1. An openness of 0.2 gives 0, 0.4 gives 0.2 and 0.6 gives 0.6, so
  // the factor jumps at 0.3 and again at 0.5.
  const float a = std::min(1.f, openness);
  if (double(a) < 0.3) return 0.f;
  return a < 0.5f ? a * 0.5f : a;
}

}  // namespace

// The result is in frame heights, the unit by which the face stages scale their other
// measurements. Points 73 and 74 are read unchecked, so the array must hold at least 150 values.
// Coinciding pupils give 0, and callers must test for that before dividing.
float BeautificationController::PupilDistance(const std::vector<float>& points, int height) {
  const float h = float(height);
  return Distance(Over(At(points, 73), h), Over(At(points, 74), h));
}

// A smoothing mix snippet of the face: the defines in stage_fs_, then source; the uniforms the
// mixes share join map. The input image pass binds the face mask for it.
void BeautificationController::InsertMaskedMix(const FacePass& face, const std::string& source, const char* call,
                                               const char* id, FloatUniformMap&& map) {
  const BeautificationParam& p = params;
  // Maps a blur level of 0 to 6 onto a mix amount of 0 to 1; level 3 gives 0.5.
  Put(map, kMixAmount, {p.blur_level / 6.f});
  Put(map, kMixSkinDetect, {p.skin_detect});
  Put(map, kMixNonskin, {p.nonskin_blur_scale});
  // One pixel expressed in texture coordinates, so the snippet can step to neighbouring pixels.
  // The divisions need non-zero sides, which both mix methods check before they call here.
  Put(map, kMixHeight, {float(1.0 / face.height)});
  Put(map, kMixWidth, {float(1.0 / face.width)});
  Put(map, kMixSharpen, {p.sharpen});
  std::string text = kelo::SpareText(stage_fs_.size() + source.size());
  std::string entry = kelo::SpareText(std::strlen(call)), key = kelo::SpareText(std::strlen(id));
  // stage_fs_ is copied rather than moved, so the member keeps its buffer for the next stage. The
  // defines must precede the source, or its conditional parts would not see them.
  text.assign(stage_fs_).append(source);
  entry.assign(call);
  key.assign(id);
  ::BeautifyImage::InsertNonReplaceImageFilterV2("color", std::move(text), std::move(entry), std::move(key),
                                                 std::move(map), 0);
  // Raised by every stage whose snippet samples the face mask; ToothWhiten does the same after
  // inserting its own. Without it the snippet would be queued with no request for the mask.
  g_context.m_has_pending_mask_tex = true;
}

// Runs the blur passes at frame size, then queues a snippet that mixes their result into the face.
// The passes are not tied to the first face, so they run on every call with a valid size.
void BeautificationController::DetailBlurMix(const FacePass& face) {
  if (face.width <= 0 || face.height <= 0) return;
  const BeautificationParam& p = params;
  BlurFrame frame;
  frame.width = face.width;
  frame.height = face.height;
  frame.longer = float(std::max(face.width, face.height));
  frame.shorter = float(std::min(face.width, face.height));
  DetailBlurPasses(frame, true);
  stage_fs_.clear();
  // With several faces, only the last one's snippet is built with sharpening. The sharpen uniform
  // is still set for the others, where the define is absent.
  if (face.last && Above(p.sharpen, 0.001)) stage_fs_.append(kUseSharpen);
  if (p.debug_mask > 0.5f) stage_fs_.append(kDebugMask);
  FloatUniformMap map;
  // The texture id is read only after DetailBlurPasses has returned, so a result the passes
  // publish there is the one that gets mixed. Keep this order.
  Put(map, kMixBeautified, {float(g_context.m_texid_beautified)});
  InsertMaskedMix(face, Shader(kDetailMix), "/*b2m*/shader_main_s_clear_blur_mix", "shader_main_s_clear_blur_mix",
                  std::move(map));
}

// Works in three steps whose order matters: an optional pre-enlighten pass, the blur into two
// shared targets on the first face only, then a mix snippet for every face that samples those
// targets.
void BeautificationController::SurfaceBlurMix(const FacePass& face) {
  if (face.width <= 0 || face.height <= 0) return;
  const BeautificationParam& p = params;
  KeloContext& c = g_context;
  const bool spotRemoval = Above(p.delspot_level, 0.001);
  // Picks one face per frame for the pre-enlighten pass: the first without spot removal, the last
  // with it. With two faces and a delspot_level of 0.5 it therefore runs on the second.
  const bool enlightenNow = (Below(p.delspot_level, 0.001) && face.first) || (spotRemoval && face.last);
  if (enlightenNow && p.blur_level > 0.f && p.pre_enlighten > 0.5f) {
    FilterItem& whiten = textures["whiten"];
    // A table without a texture yields 0, and the pass is then skipped with a warning while the
    // blur and the mix below still run.
    const uint32_t lut = whiten.texture ? whiten.texture->GetTexture(0, false) : 0;
    if (lut == 0) {
      KLOGW(LOG_MODULE_KELO_BEAUTY, "pre-enlighten skipped: no \"whiten\" table");
    } else {
      // stage_sources_ is shared with the blur pass below, which overwrites both entries. Each
      // pass must therefore be called before the next one refills them.
      stage_sources_.resize(2);
      stage_sources_[0].assign(shader_prologue).append(Shader(kPreEnlightenVS));
      stage_sources_[1].assign(shader_prologue).append(Shader(kPreEnlightenFS));
      enlighten_maps_.resize(1);
      FloatUniformMap& m = enlighten_maps_[0];
      Put(m, kPreBlur, {float(TargetTexture(kPreTarget))});
      Put(m, kTexMask, {float(face_mask_tex)});
      Put(m, kEnlighten, {float(lut)});
      Put(m, kRaw, {float(whiten.filter_raw)});
      Put(m, kCol, {float(whiten.filter_col)});
      Put(m, kDim, {float(whiten.filter_dim)});
      // The strength tops out at three quarters: level 6 gives 0.75 and level 4 gives 0.5.
      Put(m, kIntensity, {float(double(p.blur_level) * 0.75 / 6.0)});
      const uint32_t before = c.m_texid_raw_input;
      ::BeautifyImage::BeautifyPreprocessSurfaceBlurGeneratePreEnlighten(face.width, face.height, stage_sources_,
                                                                         kPreEnlightenKey, enlighten_maps_);
      // Comparing ids alone would miss a pass that renders again into the target already serving
      // as raw input, because the id then stays the same. The second test covers that case.
      if (c.m_texid_raw_input != before || c.m_texid_raw_input == TargetTexture(kContext2Target)) PublishRgbaFlag();
    }
  }
  const float shorter = float(std::min(face.width, face.height));
  float scale = 0.5f;
  // A manual scale is capped at 1, and zero or a negative value becomes 0, which makes the blur
  // below be skipped. Without manual scaling the blur works at half size.
  if (p.manual_scale > 0.5f) scale = p.blur_scale_ratio > 0.f ? std::min(p.blur_scale_ratio, 1.f) : 0.f;
  // Scales the shorter side to 320. A 720x1280 frame gives k = 0.444 and a reduced size of 320 by
  // 568. Frames with a shorter side under 320 get a factor above 1.
  const float k = kReducedShortSide / shorter;
  const int sw = std::max(1, int(std::floor(float(face.width) * k))),
            sh = std::max(1, int(std::floor(k * float(face.height))));
  // One pixel of the reduced frame in texture coordinates, times the offset scale. At a reduced
  // width of 320 and a scale of 1, dx is 0.003125. Since the step follows the reduced size, the
  // blur reaches about equally far across the picture at any resolution.
  const float dx = float(1.0 / sw * double(p.blur_offset_scale)), dy = float(1.0 / sh * double(p.blur_offset_scale));
  // The blur covers the whole frame, so later faces reuse the targets filled for the first one.
  // Calling this stage without a first face would leave the mix with whatever the targets held
  // before.
  if (face.first) {
    if (scale <= 0.f) {
      KLOGW(LOG_MODULE_KELO_BEAUTY, "surface blur skipped: scale {}", p.blur_scale_ratio);
    } else {
      // The normal shaders are used only when the device offers at least 30 varying vectors; with
      // fewer, the low pair is taken.
      const int variant = max_varying_vectors >= kSurfaceNormalVaryings ? 1 : 0;  // 0 low, 1 normal
      stage_sources_.resize(2);
      stage_sources_[0].assign(shader_prologue).append(Shader(kSurfaceVS[variant]));
      stage_sources_[1].assign(shader_prologue).append(Shader(kSurfaceFS[variant]));
      std::vector<FloatUniformMap>& maps = surface_blur_maps_;
      // The four maps are matched to the blur's steps by position, so their order matters and each
      // must keep its slot.
      maps.resize(4);
      const float x7 = kDiagonal * dx, y7 = kDiagonal * dy;
      // Eight directions, 45 degrees apart, packed two to a four-component vector: (dx, 0) and
      // (x7, y7) share the first, (0, dy) and (-x7, y7) the second, and the last two vectors hold
      // their opposites.
      Put(maps[0], kSampleDirs, {dx, 0.f, x7, y7, 0.f, dy, -x7, y7, -dx, 0.f, -x7, -y7, 0.f, -dy, x7, -y7});
      Put(maps[0], kSampleLens, {1.f, 2.f, 5.f, 8.f});
      // The working size is rounded down but never below one pixel, so a tiny scale cannot ask for
      // an empty target. A width of 720 at scale 0.5 gives 360.
      Put(maps[1], kWSmall, {float(std::max(1, int(std::floor(scale * float(face.width)))))});
      Put(maps[1], kHSmall, {float(std::max(1, int(std::floor(scale * float(face.height)))))});
      Put(maps[2], kYFactor, {40.f});
      Put(maps[3], kYFactor, {20.f});
      ::BeautifyImage::BeautifyPreprocessSurfaceBlurGenerateBlur(face.width, face.height, stage_sources_, maps);
    }
  }
  // The precision define goes in ahead of the prologue, since the preprocessor reads in order and
  // a test inside the prologue would otherwise not see it.
  stage_fs_.assign(kHighPrecision).append(shader_prologue);
  if (face.last && Above(p.sharpen, 0.001)) stage_fs_.append(kUseSharpen);
  if (Above(p.skin_detect, 0.001)) stage_fs_.append(kUseSkinDetect);
  if (p.debug_mask > 0.5f) stage_fs_.append(kDebugMask);
  FloatUniformMap map;
  // Looked up after the blur has run, so targets created on the first face are already found here.
  Put(map, kSurface1, {float(TargetTexture(kSurfaceTarget1))});
  Put(map, kSurface2, {float(TargetTexture(kSurfaceTarget2))});
  InsertMaskedMix(face, Shader(kSurfaceMix), "/*b3m*/shader_main_s_surfaceblur_mix", "shader_main_s_surfaceblur_mix",
                  std::move(map));
}

// Draws directly instead of queueing a snippet. It measures the face in frame heights, builds a
// pixel box round each eye, fills the uniforms of one of two shader variants and runs the pass.
// The boxes come from params_landmarks, while most measurements come from face_landmarks.
void BeautificationController::EyeBrighten(const FacePass& face) {
  const BeautificationParam& p = params;
  const std::vector<float>& L = face_landmarks;
  const std::vector<float>& P = params_landmarks;
  if (face.width <= 0 || face.height <= 0) return;
  const float H = float(face.height);
  const float R = PupilDistance(L, face.height);
  // Written as a negated comparison so that a NaN distance is skipped as well; a plain "less than"
  // test would let it through to the divisions by R.
  if (!(R >= kPupilEpsilon)) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "eye brightening skipped: the pupils coincide");
    return;
  }
  const FrameSides s = SidesOf(face.width, face.height);
  // The boxes: lid points pushed away from the pupil, a quarter for the corners, a half for the lids.
  eye_boxes_.assign(8, 0.f);
  for (int eye = 0; eye < 2; ++eye) {
    const Point c = At(P, eye == 0 ? 73 : 74);
    float xmin = 9999.f, ymin = 9999.f, xmax = -1.f, ymax = -1.f;
    for (int i = 0; i < 4; ++i) {
      // Eye 0 uses points 27 to 30 round pupil 73, eye 1 points 31 to 34 round pupil 74. The push
      // widens the box in proportion to the eye: a corner at x = 110 with the pupil at 100 moves
      // to 112.5.
      const Point q = At(P, 27 + 4 * eye + i);
      const float kPush = i % 2 == 0 ? 0.25f : 0.5f;
      const Point pushed{q.x + kPush * (q.x - c.x), q.y + kPush * (q.y - c.y)};
      xmin = std::min(xmin, pushed.x);
      ymin = std::min(ymin, pushed.y);
      xmax = std::max(xmax, pushed.x);
      ymax = std::max(ymax, pushed.y);
    }
    float* box = &eye_boxes_[4 * size_t(eye)];
    // Left, top, right, bottom, in the landmarks' own units and not in frame heights like the
    // uniforms.
    box[0] = xmin, box[1] = ymin, box[2] = xmax, box[3] = ymax;
  }
  // The first variant wins whenever eye_bright is set, even if eye_bright_v2 is set too. Every
  // later choice by variant follows this flag.
  const bool first = Above(p.eye_bright, 0.001);
  // Each variant fills the same keys every face: its own map, refilled in place.
  FloatUniformMap& m = eye_uniforms_[first ? 0 : 1];
  Put(m, kEyeSizeInvW, {1.f / s.longer});
  Put(m, kEyeSizeInvH, {1.f / s.shorter});
  Put(m, kEyeSizeW, {s.longer});
  Put(m, kEyeSizeH, {s.shorter});
  Put(m, kEyeDims, {float(face.width) / H, 1.f});
  if (first) {
    // The lid gap relative to the pupil distance, times ten. With R = 0.2 and a gap of 0.008 the
    // openness is 0.4, which OpenFactor turns into 0.2.
    const float oA = 10.f * Distance(Over(At(L, 28), H), Over(At(L, 30), H)) / R;
    const float oB = 10.f * Distance(Over(At(L, 32), H), Over(At(L, 34), H)) / R;
    KLOGD(LOG_MODULE_KELO_BEAUTY, "js EyeBrightenPass");
    const Point a = Over(At(L, 73), H), b = Over(At(L, 74), H);
    Put(m, kEyeImageRatioToStdSize, {s.ratio});
    Put(m, kEyeImageRatioToStdSizeInv, {s.ratio_inv});
    Put(m, kEyeSharpness, {p.eye_bright});
    Put(m, kEyePEyea, {a.x, a.y});
    Put(m, kEyePEyeb, {b.x, b.y});
    // In this variant "left" goes with the eye at point 73 and "right" with the one at 74. The
    // other variant pairs them the opposite way round, so values cannot be carried across by name.
    Put(m, kEyeRightIntensity, {OpenFactor(oB)});
    Put(m, kEyeLeftIntensity, {OpenFactor(oA)});
    Put(m, kEyeStandardLength, {R});
    Put(m, kEyeTexMask, {float(face_mask_tex)});
    Put(m, kEyeTexCurve, {float(NamedTexture("curve1", nullptr))});
  } else {
    // Both tests are needed: the flag tells that the dense landmarks were requested for the frame,
    // and the size check guards the reads up to point 238 below.
    const bool dense =
        kelo::HasAIType(g_context.m_frame_ai_type, kelo::VKAITYPE_FACELANDMARKS239) && L.size() >= 2 * 239;
    Point left{}, right{};
    // The starting values of q mean perfect agreement: both radius ratios 1, both centre offsets
    // 0. Without dense landmarks they stay so, and both agreement factors come out as 1.
    float leftR = 0.f, rightR = 0.f, q[4] = {1.f, 1.f, 0.f, 0.f};
    if (dense) {
      // Averages 25 contour points into a centre, then averages their distances to it into a
      // radius. The second loop needs the finished centre, so the two cannot be merged.
      auto iris = [&](int from, Point& centre, float& radius) {
        centre = {0.f, 0.f};
        for (int i = from; i < from + 25; ++i) {
          const Point v = Over(At(L, i), H);
          centre.x += v.x / 25.f;
          centre.y += v.y / 25.f;
        }
        radius = 0.f;
        for (int i = from; i < from + 25; ++i) radius += Distance(Over(At(L, i), H), centre) / 25.f;
      };
      iris(189, left, leftR);
      iris(214, right, rightR);
      const Point l73 = Over(At(L, 73), H), l74 = Over(At(L, 74), H);
      // Half the mean distance from the pupil to the two eye corners serves as an estimate of the
      // iris radius. The sparse branch below uses the same estimate as the radius itself.
      const float rR75 = 0.25f * (Distance(Over(At(L, 27), H), l73) + Distance(Over(At(L, 29), H), l73));
      const float rL75 = 0.25f * (Distance(Over(At(L, 31), H), l74) + Distance(Over(At(L, 33), H), l74));
      q[0] = rR75 / rightR;
      q[1] = rL75 / leftR;
      q[2] = Distance(right, l73) / rR75;
      q[3] = Distance(left, l74) / rL75;
    } else {
      const Point p73 = Over(At(P, 73), H), p74 = Over(At(P, 74), H);
      left = p74;
      leftR = 0.25f * (Distance(Over(At(P, 31), H), p74) + Distance(Over(At(P, 33), H), p74));
      right = p73;
      rightR = 0.25f * (Distance(Over(At(P, 27), H), p73) + Distance(Over(At(P, 29), H), p73));
    }
    // The measured iris is trusted only when its size and its place both fit the estimate. An
    // offset of up to one radius costs nothing, 1.5 radii halve the factor, and two radii bring it
    // to 0.
    const float leftAgree = RadiusAgreement(q[1]) * Smooth01(2.f - q[3]);
    const float rightAgree = RadiusAgreement(q[0]) * Smooth01(2.f - q[2]);
    const Point d73 = At(L, 73), d74 = At(L, 74);
    // Taken from the undivided landmarks, unlike R, because the blur radius below has to grow with
    // the face's size in the frame.
    const double D = std::hypot(double(d73.x - d74.x), double(d73.y - d74.y));
    // Never below 1, which holds for pupil distances up to about 143. The smallest blurR is
    // therefore about 4.33; a distance of 286.7 gives mm = 2 and blurR = 2 * (4 + 1) + 1 = 11.
    const float mm = float(std::max(1.0, D * 5.0 / 716.823974609375));
    const float blurR = 2.f * ((mm - 0.8f) / 0.3f + 1.f) + 1.f;
    const Point l33 = Over(At(L, 33), H), l29 = Over(At(L, 29), H);
    Put(m, kEyeLeftIrisCenter, {left.x, left.y});
    Put(m, kEyeLeftIrisRadius, {leftR});
    Put(m, kEyeRightIrisCenter, {right.x, right.y});
    Put(m, kEyeRightIrisRadius, {rightR});
    Put(m, kEyeTexEyeCurve, {float(NamedTexture("eye_curve", nullptr))});
    Put(m, kEyeSharpnessV2, {p.eye_bright_v2});
    Put(m, kEyeLeftDisBetween75239, {leftAgree});
    Put(m, kEyeRightDisBetween75239, {rightAgree});
    Put(m, kEyeBlurR, {blurR});
    Put(m, kEyeLeftCornerPointV2, {l33.x, l33.y});
    Put(m, kEyeLeftCornerRadiusV2, {0.5f * Distance(Over(At(L, 70), H), l33)});
    Put(m, kEyeRightCornerPointV2, {l29.x, l29.y});
    Put(m, kEyeRightCornerRadiusV2, {0.5f * Distance(Over(At(L, 67), H), l29)});
    // The same uniform name as in the first variant, but bound to a different mask.
    Put(m, kEyeTexMask, {float(fold_pouch_mask_tex)});
  }
  stage_fs_.clear();
  if (p.debug_mask > 0.5f) {
    stage_fs_.append(kDebugMask);
    Put(m, kEyeMaskIntensity, {first ? p.eye_bright : p.eye_bright_v2});
  } else {
    // The map outlives the call, so the key from an earlier debug frame would otherwise stay in it
    // after debugging is switched off.
    m.erase(kEyeMaskIntensity);
  }
  stage_fs_.append(Shader(first ? kEyeShader : kEyeShaderV2));
  ::BeautifyImage::EyeBrightenPassV2(stage_fs_, kEyeEntry, m, eye_boxes_, face.width, face.height);
}

float BeautificationController::MouthOpening(const std::vector<float>& L, int height) {
  const float H = float(height);
  const float R = PupilDistance(L, height);
  const float d1 = Distance(Over(At(L, 62), H), Over(At(L, 59), H));
  const float d2 = Distance(Over(At(L, 60), H), Over(At(L, 61), H));
  const float d3 = Distance(Over(At(L, 63), H), Over(At(L, 58), H));
  const double r = double(((d1 + d2 + d3) / 3.f) / R);
  if (r > 0.15) return 1.f;
  if (r < 0.048) return 0.f;
  return float(r / 0.15);
}

// Queues a colour snippet instead of drawing, and also extends the filter's face bounds by the
// area the whitening can reach.
void BeautificationController::ToothWhiten(const FacePass& face) {
  const BeautificationParam& p = params;
  const std::vector<float>& L = face_landmarks;
  if (face.width <= 0 || face.height <= 0) return;
  const float H = float(face.height);
  const float R = PupilDistance(L, face.height);
  if (!(R >= kPupilEpsilon)) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "tooth whitening skipped: the pupils coincide");
    return;
  }
  const FrameSides s = SidesOf(face.width, face.height);
  const Point p62 = Over(At(L, 62), H), p59 = Over(At(L, 59), H);
  FloatUniformMap map;
  Put(map, kToothImageRatioToStdSize, {s.ratio});
  Put(map, kToothImageRatioToStdSizeInv, {s.ratio_inv});
  Put(map, kToothSizeInvW, {1.f / s.longer});
  Put(map, kToothSizeInvH, {1.f / s.shorter});
  Put(map, kToothSizeW, {s.longer});
  Put(map, kToothSizeH, {s.shorter});
  Put(map, kToothDims, {float(face.width) / H, 1.f});
  Put(map, kToothSharpness, {p.tooth_whiten});
  Put(map, kToothP62, {p62.x, p62.y});
  Put(map, kToothP59, {p59.x, p59.y});
  Put(map, kToothStandardLength, {R});
  Put(map, kToothMouthOpenIntensity, {MouthOpening(L, face.height)});
  Put(map, kToothToothColor, {0.f, 0.2f, 1.f});
  Put(map, kToothTexLut2, {float(NamedTexture("tex_teeth_lut", nullptr))});
  // The whitening stays inside the mouth's ellipse, and that inside the circle of its longer axis.
  const float gap = Distance(p62, p59), reach = std::max(0.45f * R, 0.5f * gap + 0.04f * R);
  // The points are in frame heights, while the bounds are fractions of each side, so x values are
  // multiplied by height over width and y values stay as they are. In a 720x1280 frame a reach of
  // 0.09 becomes 0.16 across.
  const float cx = 0.5f * (p62.x + p59.x) * H / float(face.width), cy = 0.5f * (p62.y + p59.y);
  const float across = reach * H / float(face.width);
  kelo::ExtendFaceBounds(g_context.m_image_filter, cx - across, cy - reach, cx + across, cy + reach);
  InsertColourSnippet(p.debug_mask != 0.f ? kDebugMask : "", Shader(kToothShader), "shader_main_s_tooth_whiten_shader",
                      std::move(map));
  g_context.m_has_pending_mask_tex = true;
}
