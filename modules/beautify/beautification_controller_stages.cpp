// The per-face stages that prepare the face: its region masks, the frame's skin mask from the AI
// segmentation, and spot removal with its sharpening. A stage whose input is unusable (an AI
// result missing or short, a size of 0 or less, a texture the package lacks) is skipped with a
// log line and leaves what the frame had.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_blit_copy.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/ai_image_orientation.h"
#include "modules/global/passes/face_region_split.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "modules/makeup/makeup.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/script_budget.h"
#include "utils/face_points.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;

// The key the package stores black.png under. FaceRegionMasks uses it wherever a region has no
// mask of its own.
const std::string& kDummyMask = kelo::KeptText("tex_dummy_mask");
const std::string &kMaskFS = kelo::KeptText("k_f_shader_mask"), &kMaskVS = kelo::KeptText("k_v_shader_mask"),
                  &kMaskFS2 = kelo::KeptText("k_f_shader_mask2");
// Each result has its own target name, so drawing one mask does not overwrite another that a later
// pass still reads.
const std::string &kFoldPouchTarget = kelo::KeptText("face_mask_rtt_fold_pouch"),
                  &kThreedTarget = kelo::KeptText("face_mask_rtt_threed"),
                  &kSpotMaskTarget = kelo::KeptText("delspotmask_rtt_threed"),
                  &kSpotTarget = kelo::KeptText("rtt_del_spot"), &kSkinSegTarget = kelo::KeptText("rtt_skin_seg"),
                  &kSkinSmoothTarget = kelo::KeptText("rtt_skin_smooth"),
                  &kSkinLastMaskTarget = kelo::KeptText("rtt_skin_last_mask");
// The skin mask's program names, made once: most are past the string's inline room.
const std::string &kGaussPass = kelo::KeptText("image_global_gaussian_blur"),
                  &kMergeSkinPass = kelo::KeptText("image_merge_skin_mask "),
                  &kChooseSkinPass = kelo::KeptText("image_choose_skin"),
                  &kErodeSkinPass = kelo::KeptText("image_erode_skin"),
                  &kBoxSkinPass = kelo::KeptText("image_box_skin"), &kSmoothPass = kelo::KeptText("shader_smooth"),
                  &kSmoothGaussPass = kelo::KeptText("shader_global_gaussian_blur"),
                  &kDiffPass = kelo::KeptText("shader_diff");
// These are uniform names. "tex_mask" and "tex_ertou" also occur in the templates below, but there
// they are texture keys; renaming one use must not change the other.
const std::string &kTexOrigin = kelo::KeptText("tex_origin"), &kTexMask = kelo::KeptText("tex_mask"),
                  &kTexErtou = kelo::KeptText("tex_ertou"), &kSampleDirs = kelo::KeptText("arrvec2_sampleDirs");
// Keys into the shader texts read by LoadResource; each has to match a key in its tables exactly.
const std::string &kSpotShader = kelo::KeptText("s_face_delspot_shader"), &kImageVS = kelo::KeptText("s_image_vs"),
                  &kImageFS = kelo::KeptText("s_image_fs"), &kGaussVS = kelo::KeptText("s_image_gaussian_vs_shader"),
                  &kGaussFS = kelo::KeptText("s_image_gaussian_fs_shader"),
                  &kErodeFS = kelo::KeptText("s_image_global_erode_dilate_fs_shader"),
                  &kMergeSkinFS = kelo::KeptText("s_image_merge_skin_mask_fs"),
                  &kBoxVS = kelo::KeptText("image_boxfilter_vs"), &kBoxFS = kelo::KeptText("image_boxfilter_fs"),
                  &kDiffFS = kelo::KeptText("s_image_diff_fs_shader"),
                  &kSmoothFS = kelo::KeptText("s_image_smooth_fs_shader");
// Uniforms that RemoveSpots fills for the spot shader.
const std::string &kSharpness = kelo::KeptText("sharpness_s_face_delspot_shader"), &kFlipX = kelo::KeptText("flip_x"),
                  &kFlipY = kelo::KeptText("flip_y"), &kWidth = kelo::KeptText("width"),
                  &kHeight = kelo::KeptText("height"), &kWidthRot = kelo::KeptText("width_rot"),
                  &kHeightRot = kelo::KeptText("height_rot"), &kCos = kelo::KeptText("cosAngle"),
                  &kSin = kelo::KeptText("sinAngle"), &kTexIn = kelo::KeptText("tex_in"),
                  &kTexOut = kelo::KeptText("tex_out"), &kOutWh = kelo::KeptText("out_wh"),
                  &kInWh = kelo::KeptText("in_wh"), &kModelMatrix = kelo::KeptText("model_matrix");
// The line breaks at both ends keep the directive on a line of its own, whatever text it is joined
// to.
constexpr char kColorMaskOut[] = "\n#define USE_COLOR_MASK_OUT\n";
constexpr char kDebugMask[] = "\n#define DEBUG_MASK\n";

// The standard face the mask templates are laid out on.
constexpr float kStdFaceW = 540.f, kStdFaceH = 960.f;
// Used while manual_scale is 0.5 or less: the masks are then drawn at half the frame's width and
// height.
constexpr float kDefaultMaskScale = 0.5f;
// Clear modes of the mask draws.
constexpr int kClearBlack = 0, kClearTransparent = 1;

// The comparison is made in double on purpose: 0.001f widens to slightly more than 0.001, so a
// setting of exactly 0.001f counts as above. Comparing as floats would make it equal and switch
// the effect off.
bool Above(float value, double threshold) { return double(value) > threshold; }

// The two texture keys of one region image. FaceRegionMasks takes the standard one when
// beauty_mask_v is above 0.5, otherwise the plain one.
struct Template {
  const char* plain;
  const char* standard;
};
constexpr Template kStandardMask{"tex_mask", "tex_mask_standard"};
// Sampled beside the standard mask only for blur type 3; for the other types the standard mask
// fills that slot as well.
constexpr Template kErtouMask{"tex_ertou", "tex_ertou_standard"};
constexpr Template kFoldPouchMask{"tex_mask_v2", "tex_mask_v2_standard"};
constexpr Template kThreedMask{"threed_mask", "threed_mask_standard"};

}  // namespace

// A 720x1280 frame gives 360x640 by default. With manual_scale on, blur_scale_ratio is the factor,
// capped at 1, so 1.5 gives the full frame size. An unusable ratio or frame gives an empty size,
// which callers recognise by a width of 0; otherwise each side is at least 1, even for a frame one
// pixel wide.
BeautificationController::MaskSize BeautificationController::FaceMaskSize(int width, int height) const {
  float s = kDefaultMaskScale;
  if (params.manual_scale > 0.5f) {
    // Written as a negation so that NaN is refused along with 0 and negative ratios.
    if (!(params.blur_scale_ratio > 0.f)) return {};
    s = std::min(params.blur_scale_ratio, 1.f);
  }
  if (width <= 0 || height <= 0) return {};
  return {std::max(1, int(std::floor(s * float(width)))), std::max(1, int(std::floor(s * float(height))))};
}

// Fills the uniforms of the mask draws in maps that are reused from call to call, so it has to run
// again before each draw that needs other textures. It divides by the frame and mask sizes;
// callers have already turned away an empty size.
void BeautificationController::FillMaskMaps(const FacePass& face, MaskSize size, uint32_t mask, uint32_t ertou) {
  mask_maps_.resize(2);
  FloatUniformMap& m0 = mask_maps_[0];
  // One texel of the frame in texture coordinates: 1/720 across for a width of 720. The eight
  // offsets below reach the eight neighbours of a pixel. The second map steps by texels of the
  // smaller mask.
  const float a = float(1.0 / face.width), b = float(1.0 / face.height);
  // Texture ids travel as floats like the other uniforms; a float holds whole numbers exactly up
  // to 16777216.
  Put(m0, kTexOrigin, {float(g_context.m_texid_raw_input)});
  Put(m0, kTexMask, {float(mask)});
  Put(m0, kTexErtou, {float(ertou)});
  Put(m0, kSampleDirs, {a, 0.f, a, b, 0.f, b, -a, b, -a, 0.f, a, -b, 0.f, -b, -a, -b});
  const float c = 1.f / float(size.width), d = 1.f / float(size.height);
  Put(mask_maps_[1], kSampleDirs, {c, 0.f, 0.f, d, 0.f, -d, 0.f, -d});
}

// Finds the rectangle, in 0..1 frame coordinates, that covers the masks of all usable faces,
// without drawing them. It returns false and leaves region unwritten when there is no face, no
// usable size or no face with bounds.
bool BeautificationController::FrameMaskRegion(int width, int height, float region[4]) {
  const MaskSize size = FaceMaskSize(width, height);
  const int faces = g_context.GetIsTrackDataValid();
  if (size.width == 0 || faces <= 0) return false;
  CMakeup& makeup = *CMakeup::Instance();
  // The face being filtered keeps its points: the faces are read into the fields' storage and the
  // fields given back.
  static auto &keptPoints = *new std::vector<float>(), &keptParams = *new std::vector<float>();
  // Swapping parks the current face's points without copying them. Between here and the swaps back
  // the loop must not return early, or the fields would be left holding another face's points;
  // that is why an unusable face uses continue.
  keptPoints.swap(face_landmarks);
  keptParams.swap(params_landmarks);
  bool any = false;
  for (int k = 0; k < faces; ++k) {
    // The points FilterImage reads for face k, refetched there.
    VkAIWrapper::Instance().FaceProcessorGet(k, "landmarks_flipy", true, true, face_landmarks);
    FacePass face;
    face.width = width;
    face.height = height;
    float b[4];
    // The order counts: the points are checked for non-finite values first, then
    // BuildParamsLandmarks prepares params_landmarks, which FaceMaskBounds reads. A face failing
    // any of these is left out of the rectangle.
    if (kelo::FirstNonFinite(face_landmarks) >= 0 || !BuildParamsLandmarks(face) ||
        !makeup.FaceMaskBounds(params_landmarks, face_extra_points, face_uv, face_uv_standard, face_ebo, float(width),
                               float(height), kStdFaceW, kStdFaceH, params.beauty_mask_v, b))
      continue;
    // The first usable face sets the starting rectangle, as the caller's values are not read.
    // Faces at (0.2, 0.3, 0.5, 0.7) and (0.4, 0.1, 0.8, 0.6) then give (0.2, 0.1, 0.8, 0.7).
    if (!any) std::copy(b, b + 4, region);
    region[0] = std::min(region[0], b[0]);
    region[1] = std::min(region[1], b[1]);
    region[2] = std::max(region[2], b[2]);
    region[3] = std::max(region[3], b[3]);
    any = true;
  }
  keptPoints.swap(face_landmarks);
  keptParams.swap(params_landmarks);
  if (!any) return false;
  // The same margin of two mask texels as in FaceRegionMasks: for a mask 360 wide, about 0.0056 on
  // each side. The result is not clamped, so it can reach beyond 0..1.
  const float dx = 2.f / float(size.width), dy = 2.f / float(size.height);
  region[0] -= dx;
  region[1] -= dy;
  region[2] += dx;
  region[3] += dy;
  return true;
}

// Draws up to three region masks for one face, each only if an enabled effect reads it, and leaves
// their texture ids in the mask fields. It works from params_landmarks, so that has to hold this
// face's points already.
void BeautificationController::FaceRegionMasks(const FacePass& face) {
  const BeautificationParam& p = params;
  const uint32_t dummy = NamedTexture(kDummyMask, nullptr);
  // All three are reset before any return, so a mask from an earlier face cannot carry over and
  // each field holds the dummy until its own draw succeeds.
  face_mask_tex = fold_pouch_mask_tex = threed_mask_tex = dummy;
  // The standard mask serves several effects, so any one of them above its threshold is enough;
  // blur type 3 needs it regardless of strengths.
  const bool standardMask = p.blur_use_mask >= 0.5f || Above(p.eye_bright, 0.001) || Above(p.tooth_whiten, 0.001) ||
                            Above(p.remove_pouch_strength, 0.001) ||
                            Above(p.remove_nasolabial_folds_strength, 0.001) || p.blur_type == 3;
  const bool foldPouch = Above(p.remove_pouch_strength_v2, 0.001) ||
                         Above(p.remove_nasolabial_folds_strength_v2, 0.001) || Above(p.eye_bright_v2, 0.001);
  const bool threed = Above(p.face_threed, 0.001);
  if (!standardMask && !foldPouch && !threed) return;
  const MaskSize size = FaceMaskSize(face.width, face.height);
  if (size.width == 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "face masks skipped: scale {} or frame {}x{} unusable", p.blur_scale_ratio,
          face.width, face.height);
    return;
  }
  const bool standardUV = p.beauty_mask_v > 0.5f;
  auto pick = [&](const Template& t) { return NamedTexture(standardUV ? t.standard : t.plain, nullptr); };
  // The vertex text and the second fragment text are the same for all the draws below and are
  // built once; mask_fs_ is built again because its define differs.
  mask_vs_.assign(shader_prologue).append(Shader(kMaskVS));
  mask_fs2_.assign(shader_prologue).append(Shader(kMaskFS2));
  CMakeup& makeup = *CMakeup::Instance();
  const float W = float(face.width), H = float(face.height);

  if (standardMask) {
    const uint32_t mask = pick(kStandardMask);
    FillMaskMaps(face, size, mask, p.blur_type == 3 ? pick(kErtouMask) : mask);
    // The define goes ahead of the shader body so that it is in force for the whole of it.
    mask_fs_.assign(shader_prologue).append(p.blur_type == 3 ? kColorMaskOut : "").append(Shader(kMaskFS));
    const bool second = p.blur_type == 3 && p.enable_second_aa > 0.5f;
    const uint32_t drawn = makeup.DrawFaceMaskV2(params_landmarks, face_extra_points, face_uv, face_uv_standard,
                                                 face_ebo, W, H, kStdFaceW, kStdFaceH, size.width, size.height, 0.f,
                                                 mask_fs_, mask_vs_, mask_fs2_, mask_maps_, 0, second,
                                                 p.beauty_mask_v, kClearTransparent, false);
    if (drawn != 0) {
      face_mask_tex = drawn;
      g_context.m_pending_mask_tex = drawn;
      // The mixes that read the mask are nothing where it is 0: beyond its mesh and the texel
      // bilinear reads take from each side, unless the second pass blurred it across the target.
      float b[4] = {0.f, 0.f, 1.f, 1.f};
      const float dx = 2.f / float(size.width), dy = 2.f / float(size.height);
      // If the second pass ran, or the bounds are not available, the whole frame is reported: a
      // larger area only costs time, while one too small would cut the effect off.
      if (!second && makeup.LastMaskBounds(b))
        kelo::ExtendFaceBounds(g_context.m_image_filter, b[0] - dx, b[1] - dy, b[2] + dx, b[3] + dy);
      else
        kelo::ExtendFaceBounds(g_context.m_image_filter, 0.f, 0.f, 1.f, 1.f);
    } else if (!kelo::ScriptBudgetSpent()) {  // else the stop's line says it
      KLOGW(LOG_MODULE_KELO_BEAUTY, "the face mask was not drawn; the dummy mask stays");
    }
  }
  // Built again without the colour define, which a blur type 3 draw above may have left in the
  // text.
  mask_fs_.assign(shader_prologue).append(Shader(kMaskFS));
  // One row per optional mask. field refers to the controller's own member, so assigning through
  // it stores the result there.
  struct Named {
    bool on;
    const Template& mask;
    const std::string& target;
    int clear;
    uint32_t& field;
  };
  // Both draws use the triangles of face_ebo3, whereas the standard mask uses face_ebo. They
  // differ in template, target and clear mode.
  for (const Named& n : {Named{foldPouch, kFoldPouchMask, kFoldPouchTarget, kClearBlack, fold_pouch_mask_tex},
                         Named{threed, kThreedMask, kThreedTarget, kClearTransparent, threed_mask_tex}}) {
    if (!n.on) continue;
    // The maps are shared between the draws, so the template texture has to be set again for each
    // row.
    FillMaskMaps(face, size, pick(n.mask), pick(kStandardMask));
    const uint32_t drawn = makeup.DrawFaceMaskV2ForRttName(
        params_landmarks, face_extra_points, face_uv, face_uv_standard, face_ebo3, W, H, kStdFaceW, kStdFaceH,
        size.width, size.height, 0.f, mask_fs_, mask_vs_, mask_fs2_, mask_maps_, n.target, p.beauty_mask_v, n.clear);
    // A failed draw leaves the dummy in place and the loop goes on, so the other mask is still
    // drawn.
    if (drawn != 0)
      n.field = drawn;
    else
      KLOGW(LOG_MODULE_KELO_BEAUTY, "mask {} was not drawn; the dummy mask stays", n.target);
  }
}

// Refines the AI's skin segmentation into a mask for the frame, blends it with last frame's mask
// in detect mode 1, and publishes it in m_skin_seg. The publishing comes last, so every early
// return leaves m_skin_seg as it was.
void BeautificationController::SkinMask(const FacePass& face) {
  KeloContext& c = g_context;
  VkAIWrapper& ai = VkAIWrapper::Instance();
  // Holds the AI texture until the function ends, because the passes below are given only its id.
  std::shared_ptr<GLTexture> mask;
  std::vector<float>& matrix = skin_mask_matrix_;
  {
    kelo::StackTimer timer("get_texid_matrix");
    mask = ai.GetFaceprocessorSkinSegMaskTexId();
    ai.GetFaceprocessorSkinSegMaskMatrix(matrix);
  }
  const int w = mask ? mask->getWidth() : 0, h = mask ? mask->getHeight() : 0;
  const uint32_t maskTex = mask ? mask->GetTexture(0, false) : 0;
  // The matrix is an affine transform of two rows by three, so fewer than six values cannot be
  // used.
  if (w <= 0 || h <= 0 || maskTex == 0 || matrix.size() < 6) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "skin mask skipped: AI mask {}x{}, {} matrix values", w, h, matrix.size());
    return;
  }
  uint32_t result = 0;
  {
    kelo::StackTimer timer("beautifyPreprocessBlurSkinSeg");
    result = ::BeautifyImage::BeautifyPreprocessBlurSkinSeg(
        w, h, face.width, face.height, Shader(kGaussVS), Shader(kGaussFS), matrix, kGaussPass, Shader(kImageVS),
        Shader(kMergeSkinFS), kMergeSkinPass, Shader(kImageVS), Shader(kImageFS), kChooseSkinPass, Shader(kImageVS),
        Shader(kErodeFS), kErodeSkinPass, Shader(kBoxVS), Shader(kBoxFS), kBoxSkinPass, int(maskTex), kSkinSegTarget);
  }
  if (result == 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "skin mask skipped: its passes did not draw");
    return;
  }
  if (c.m_face_detect_mode == 1) {
    // The kept mask is a copy of last frame's; a size change or a released target drops it.
    std::shared_ptr<GLRenderTarget> kept = ColourTarget(kSkinLastMaskTarget);
    // The id is compared with the target's present texture because a target made anew under the
    // same name has another texture, and the remembered id would no longer name last frame's mask.
    // The size must match as well.
    const bool usable = c.m_texid_skin_mask_last != 0 && kept &&
                        kept->getTex() == uint32_t(c.m_texid_skin_mask_last) && kept_mask_w_ == w &&
                        kept_mask_h_ == h;
    if (usable) {
      kelo::StackTimer timer("beautifyPreprocessSkinSegSmooth");
      const uint32_t smooth = ::BeautifyImage::BeautifyPreprocessSkinSegSmooth(
          w, h, face.width, face.height, Shader(kImageVS), Shader(kSmoothFS), kSmoothPass, Shader(kGaussVS),
          Shader(kGaussFS), kSmoothGaussPass, Shader(kImageVS), Shader(kDiffFS), kDiffPass, int(result),
          c.m_texid_skin_mask_last, kSkinSmoothTarget);
      // If smoothing did not draw, this frame goes on with its unsmoothed mask.
      if (smooth != 0) result = smooth;
    }
    // The copy is taken after smoothing, which reads the previous one. It holds the smoothed
    // result, so each frame's mask carries on into the next ones.
    const uint32_t copy = ::BeautifyImage::KeepSkinMask(w, h, Shader(kImageVS), result);
    c.m_texid_skin_mask_last = int(copy);
    // With no copy, the id and the sizes are 0, so the next frame skips smoothing and starts
    // afresh.
    kept_mask_w_ = copy ? w : 0;
    kept_mask_h_ = copy ? h : 0;
  }
  c.m_skin_seg.mask_tex = result;
  c.m_skin_seg.mask_width = w;
  c.m_skin_seg.mask_height = h;
}

// Draws a region mask for the face, runs the spot shader over the frame with the AI's two spot
// images, copies the result into the working target and publishes it as the new raw input. Its
// inputs are checked before the first draw, so a missing one leaves the picture untouched.
void BeautificationController::RemoveSpots(const FacePass& face, const std::vector<float>& matrix) {
  KeloContext& c = g_context;
  const BeautificationParam& p = params;
  if (matrix.size() < 6) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "spot removal skipped: {} matrix values for face {}", matrix.size(), face.k);
    return;
  }
  const uint32_t spotMask = NamedTexture("delspot_mask", "spot removal");
  if (spotMask == 0) return;
  const MaskSize size = FaceMaskSize(face.width, face.height);
  // Remembered before the passes below bind targets of their own; it is bound again once the spot
  // render is over.
  GLRenderTarget* working = GLRenderTarget::CurRtt;
  if (size.width == 0 || !working) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "spot removal skipped: {}", working ? "unusable size" : "no current target");
    return;
  }
  VkAIWrapper& ai = VkAIWrapper::Instance();
  std::shared_ptr<GLTexture> input = ai.GetFaceprocessorDelSpotInputMaskTexId(face.k);
  // The output image is asked for only if there is an input image, since one without the other is
  // of no use.
  std::shared_ptr<GLTexture> output = input ? ai.GetFaceprocessorDelSpotOutputMaskTexId(face.k) : nullptr;
  const uint32_t texIn = input ? input->GetTexture(0, false) : 0, texOut = output ? output->GetTexture(0, false) : 0;
  if (texIn == 0 || texOut == 0 || input->getWidth() <= 0 || input->getHeight() <= 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "spot removal skipped: no spot images for face {}", face.k);
    return;
  }
  // The fields keep both textures alive after this function's locals are gone. The locals are
  // empty from here on, which is why the sizes further down are read from delspot_input_mask.
  delspot_input_mask = std::move(input);
  delspot_output_mask = std::move(output);

  // There is only one template for this region, so it fills both texture slots.
  FillMaskMaps(face, size, spotMask, spotMask);
  mask_fs_.assign(shader_prologue).append(Shader(kMaskFS));
  mask_vs_.assign(shader_prologue).append(Shader(kMaskVS));
  mask_fs2_.assign(shader_prologue).append(Shader(kMaskFS2));
  // Passes a fixed 1 where the other masks pass beauty_mask_v, so this mask does not follow that
  // setting.
  const uint32_t regionMask = CMakeup::Instance()->DrawFaceMaskV2ForRttName(
      params_landmarks, face_extra_points, face_uv, face_uv_standard, face_ebo3, float(face.width),
      float(face.height), kStdFaceW, kStdFaceH, size.width, size.height, 0.f, mask_fs_, mask_vs_, mask_fs2_,
      mask_maps_, kSpotMaskTarget, 1.f, kClearBlack);
  if (regionMask == 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "spot removal skipped: its region mask was not drawn");
    return;
  }

  const AIImageOrientation o = AIImageOrientationOf(c.m_buf_mat, face.width, face.height);
  // assign starts the text afresh, so the debug define does not linger once debug_mask is back at
  // 0.
  stage_fs_.assign(p.debug_mask != 0.f ? kDebugMask : "").append(Shader(kSpotShader));
  stage_sources_.resize(2);
  stage_sources_[0] = Shader(kImageVS);
  stage_sources_[1] = stage_fs_;
  spot_maps_.resize(1);
  FloatUniformMap& m = spot_maps_[0];
  // The shader reads the raw input as it is now; PublishRawInput replaces it only after the
  // render.
  Put(m, kTexOrigin, {float(RawInputTexture())});
  Put(m, kSharpness, {p.delspot_level});
  Put(m, kFlipX, {o.flip_x});
  Put(m, kFlipY, {o.flip_y});
  Put(m, kWidth, {float(face.width)});
  Put(m, kHeight, {float(face.height)});
  Put(m, kWidthRot, {o.width_rot});
  Put(m, kHeightRot, {o.height_rot});
  Put(m, kCos, {o.cos_angle});
  Put(m, kSin, {o.sin_angle});
  Put(m, kTexIn, {float(texIn)});
  Put(m, kTexOut, {float(texOut)});
  // out_wh is the size of the AI's spot image and in_wh that of the frame.
  Put(m, kOutWh, {float(delspot_input_mask->getWidth()), float(delspot_input_mask->getHeight())});
  Put(m, kInWh, {float(face.width), float(face.height)});
  // Writes the matrix straight into the uniform's storage from the six values checked at the top.
  AffineToModelMatrix(matrix.data(), kelo::UniformSlot(m, kModelMatrix));
  Put(m, kTexMask, {float(regionMask)});
  if (!::BeautifyImage::PreciousBeautyRender(face.width, face.height, stage_sources_, stage_fs_, spot_maps_,
                                             kSpotTarget, false, true, false, false, 0)) {
    // The working target is bound again on failure too, so that the following passes do not draw
    // into the spot target.
    working->bind();
    return;
  }
  working->bind();
  std::shared_ptr<GLRenderTarget> removed = ColourTarget(kSpotTarget);
  if (!removed) return;
  // The working target has to be bound by now, as CopyTex, the fallback when the blit is not
  // possible, draws into the current target.
  if (!kelo::BlitInPlaceOfCopyDraw(*removed, *working)) c.CopyTex(removed->getTex(), 0, 0, 0);
  // From here on, passes that sample the raw input see the picture with the spots removed.
  PublishRawInput(removed->getTex(), true);
  PublishRgbaFlag();
}

// Only the frame size is handed on; the face's index and points play no part in this call.
void BeautificationController::SharpenMix(const FacePass& face) { InsertSharpenOnly(face.width, face.height); }
