// The controller's second-stage filter of a face: eye-bag and fold removal in two versions, the
// whitening under the AI skin mask and the 3D look, each a colour snippet of the frame's image
// filter chain that the face stage's second input pass draws. Only the removal inputs are drawn
// here.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_api.h"
#include "common/zip_file.h"
#include "core/frame/frame_flags.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/beautify/face_box.h"
#include "modules/beautify/whiten_uniform_names.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"
#include "utils/log.h"
#include "utils/str_tool.h"

namespace {

using kelo::HasAIType;

const std::string& kLandmarksName = kelo::KeptText("landmarks_flipy");
const std::string& kColour = kelo::KeptText("color");
// The newlines on both sides keep the directive on a line of its own, whatever text it is joined
// to.
constexpr char kDebugMask[] = "\n#define DEBUG_MASK\n";
// Points 73 and 74 are the highest read here, so 75 points, or 150 floats, cover each landmark
// access of the steps below.
constexpr size_t kLandmarkPoints = 75;

// Removal shaders, inputs and uniforms.
const std::string &kPouch = kelo::KeptText("s_pouch"), &kPouchV2 = kelo::KeptText("s_pouch_v2"),
                  &kScaleVS = kelo::KeptText("k_scale_vs"), &kScaleFS = kelo::KeptText("k_scale_fs"),
                  &kGaussVS = kelo::KeptText("k_gauss_vs"), &kGaussFS = kelo::KeptText("k_gauss_fs"),
                  &kGaussV2VS = kelo::KeptText("k_gauss_v2_vs"), &kGaussV2FS = kelo::KeptText("k_gauss_v2_fs"),
                  &kCombineFS = kelo::KeptText("k_combine_fs");
const std::string &kTexScaled = kelo::KeptText("tex_inputScaled"),
                  &kTexScaledBlur = kelo::KeptText("tex_inputScaledBlur"),
                  &kIntensityPouch = kelo::KeptText("intensity_pouch"),
                  &kIntensityFold = kelo::KeptText("intensity_fold"),
                  &kTexCombineBlur = kelo::KeptText("tex_inputCombineBlur"),
                  &kTexFoldPouchMask = kelo::KeptText("tex_fold_pouchmask"),
                  &kIntensityPouchV2 = kelo::KeptText("intensity_pouch_v2"),
                  &kIntensityFoldV2 = kelo::KeptText("intensity_fold_v2"),
                  &kPitch = kelo::KeptText("remove_pouch_nasolabial_pitch"),
                  &kOffsetDegree = kelo::KeptText("remove_pouch_nasolabial_offset_degree"),
                  &kLeftOrRight = kelo::KeptText("remove_pouch_nasolabial_left_or_right"),
                  &kFaceProcessor = kelo::KeptText("remove_pouch_nasolabial_faceprocessor"),
                  &kPoint73 = kelo::KeptText("remove_pouch_nasolabial_point73"),
                  &kPoint74 = kelo::KeptText("remove_pouch_nasolabial_point74"),
                  &kSampleDirs = kelo::KeptText("arrfloat4_sampleDirs"), &kCoreSize = kelo::KeptText("coreSize");
constexpr float kStepX = 0.00628f, kStepY = 0.00428f;
constexpr int kWorkingSizeLimit = 500;
constexpr float kDiagonal = 0.707f;
constexpr double kStdFaceSize = 716.824;

// Whitening and 3D look: snippets taken as they are, their names fixed by their shader key.
struct FixedSnippet {
  const std::string key;    // shader_sources
  const std::string entry;  // main function and filter id
};
// Never deleted, so the c_str() pointers handed to InsertColourSnippet stay valid after the call.
const auto& kWhiten = *new FixedSnippet{"s_color_shader_whitten", "shader_main_s_color_shader_whitten"};
const auto& kCustomWhiten =
    *new FixedSnippet{"s_color_custom_shader_whitten", "shader_main_s_color_custom_shader_whitten"};
const auto& kThreeD = *new FixedSnippet{"s_face_threed_shader", "shader_main_s_face_threed_shader"};
using kelo::beautify::WhitenUniformNames;
const auto &kWhitenNames = *new WhitenUniformNames(kWhiten.key),
           &kCustomWhitenNames = *new WhitenUniformNames(kCustomWhiten.key);
const std::string &kTexSkin = kelo::KeptText("tex_skin"),
                  &kSharpness = kelo::KeptText("sharpness_s_face_threed_shader"),
                  &kTexThreeD = kelo::KeptText("tex_face_threed_shader"), &kTexCurve = kelo::KeptText("tex_curve_mask");
const std::string &kOriginFilter = kelo::KeptText("origin"), &kWhitenFilter = kelo::KeptText("whiten"),
                  &kWhitenV2Filter = kelo::KeptText("whiten_v2"), &kThreeDCurve = kelo::KeptText("threed_curve");

// The threshold stays a double: 0.001f is stored as about 0.00100000005 and so passes a threshold
// of 0.001, which it would not do against a float one.
bool Above(float value, double threshold) { return double(value) > threshold; }

// The landmarks are x, y pairs, so point a starts at index 2 * a. No bounds are checked;
// FilterImage2 has verified the count before any step runs.
float Distance(const std::vector<float>& L, size_t a, size_t b) {
  const float dx = L[2 * a] - L[2 * b], dy = L[2 * a + 1] - L[2 * b + 1];
  return std::sqrt(dx * dx + dy * dy);
}

// The head-turn term of the landmarks alone: 1 for a frontal face up to 4 for one turned far.
float OffsetDegreeOfLandmarks(float a, float b) {
  // The ratio of the shorter to the longer distance drives the result. Equal distances give 1 *
  // -15 + 5.5 = -9.5, raised to 1; a ratio of 0.2 gives 2.5; 0.1 or less gives 4. The term leaves
  // 1 only below a ratio of 0.3. Two distances of 0 count as frontal, and the test for positive
  // values keeps the divisions away from 0.
  float m = 1.f;
  if (a > 0.f && b > 0.f) m = std::min({a / b, b / a, 1.f});
  else if (a != b) m = 0.f;  // one side gone: turned as far as it goes
  return std::clamp(float(double(m) * -15.0 + 5.5), 1.f, 4.f);
}

// From the pitch: 1 up to |pitch| 0.5, 0 from 0.8, smooth between.
float OffsetDegreeOfPitch(float pitch) {
  // At |pitch| 0.65, t is -0.15 / -0.3 = 0.5 and the result (3 - 1) * 0.25 = 0.5. The clamp has to
  // come before the cubic, which is a 0 to 1 ramp only for t in that range.
  const float t = std::clamp((std::fabs(pitch) - 0.8f) / -0.3f, 0.f, 1.f);
  return (3.f - 2.f * t) * t * t;
}

}  // namespace

// Takes over the uniforms on either path: they go into the chain with the snippet, or are recycled
// when the shader text is missing.
void BeautificationController::InsertRemovalSnippet(const std::string& key, FloatUniformMap&& uniforms) {
  const std::string& source = Shader(key);
  if (source.empty()) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage2: no shader \"{}\", its snippet skipped", key);
    kelo::RecycleUniforms(uniforms);
    return;
  }
  // Relies on the spare text being empty, since without the debug mask the source is appended
  // directly. The requested size covers both parts, so joining them need not grow the string.
  std::string text = kelo::SpareText(sizeof(kDebugMask) + source.size());
  if (params.debug_mask > 0.5f) text.assign(kDebugMask);
  text.append(source);
  ::BeautifyImage::InsertImageFilterV2(kColour, std::move(text), std::move(uniforms), 0);
  // Raised only after the snippet is queued, so a skipped one does not ask for the second input
  // pass.
  g_context.m_has_pending_mask_tex = true;
  g_context.m_filter_image2_rendered = true;
}

// PrepareRemovePouchResource draws the two inputs, the scaled image first and its blurred copy
// second, and the snippet needs both. The factor k from FilterImage2 weakens both strengths alike.
void BeautificationController::RemovePouchV1(int width, int height, float k) {
  const std::vector<uint32_t> r = ::BeautifyImage::PrepareRemovePouchResource(
      0, width, height, Shader(kScaleVS), Shader(kScaleFS), Shader(kGaussVS), Shader(kGaussFS), kStepX, kStepY);
  // The size is tested first, so a short result is never indexed.
  if (r.size() < 2 || r[0] == 0 || r[1] == 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage2: removal inputs not drawn, skipped");
    return;
  }
  FloatUniformMap map;
  Put(map, kTexScaled, {float(r[0])});
  Put(map, kTexScaledBlur, {float(r[1])});
  Put(map, kIntensityPouch, {params.remove_pouch_strength * k});
  Put(map, kIntensityFold, {params.remove_nasolabial_folds_strength * k});
  InsertRemovalSnippet(kPouch, std::move(map));
}

// Expects at least 75 finite points in face_landmarks and positive sides. It reads
// fold_pouch_mask_tex both when drawing its input and in the snippet, so this face's mask must
// already be in place when it is called.
void BeautificationController::RemovePouchV2(int width, int height, float k) {
  const KeloContext& c = g_context;
  const std::vector<float>& L = face_landmarks;
  const float dx = L[2 * 73] - L[2 * 74], dy = L[2 * 73 + 1] - L[2 * 74 + 1];
  // The distance between points 73 and 74 in pixels; it sizes the input passes and, further down,
  // coreSize.
  const float faceSize = float(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
  const std::array<float, 8> box = kelo::beauty::CalcFaceBox(L, width, height, 0);
  // Kept between calls to avoid an allocation per face, and shared by all controllers, which is
  // sound only while they run on one thread. Its eight floats match the array that CalcFaceBox
  // returns.
  static auto& faceBox = *new std::vector<float>(8);
  std::copy(box.begin(), box.end(), faceBox.begin());
  const float zoom = kelo::beauty::CalcZoomScale(width, height, kWorkingSizeLimit);
  const std::vector<uint32_t> r = ::BeautifyImage::PrepareRemovePouchResourceV2(
      0, width, height, Shader(kScaleVS), Shader(kScaleFS), Shader(kGaussV2VS), Shader(kGaussV2FS),
      Shader(kCombineFS), int(fold_pouch_mask_tex), faceSize, faceBox, zoom);
  if (r.empty() || r[0] == 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage2: removal v2 input not drawn, skipped");
    return;
  }
  FloatUniformMap map;
  // Both branches must set the same four uniforms, because the offset degree has two meanings:
  // from the pitch it falls from 1 to 0 as the head tilts, from the landmarks it rises from 1 to 4
  // as the head turns. The faceprocessor uniform tells the shader which of them it holds.
  if (HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR)) {
    const float pitch = kelo::beauty::GetFaceRotationEuler(c.m_current_face)[1];
    Put(map, kPitch, {pitch});
    Put(map, kOffsetDegree, {OffsetDegreeOfPitch(pitch)});
    Put(map, kLeftOrRight, {0.f});
    Put(map, kFaceProcessor, {1.f});
  } else {
    // The distances from point 39 to points 4 and 10 shrink and grow against each other as the
    // head turns. With a = 20 and b = 100 the side flag is 1 and the offset degree 2.5.
    const float a = Distance(L, 39, 4), b = Distance(L, 39, 10);
    Put(map, kLeftOrRight, {a < b ? 1.f : 0.f});
    Put(map, kOffsetDegree, {OffsetDegreeOfLandmarks(a, b)});
    Put(map, kPitch, {0.f});
    Put(map, kFaceProcessor, {0.f});
  }
  // One pixel in normalised coordinates, the units of the sample offsets; points 73 and 74 are
  // divided by the sides for the same reason.
  const float sx = float(1.0 / double(width)), sy = float(1.0 / double(height));
  const float fw = float(width), fh = float(height);
  Put(map, kPoint73, {L[2 * 73] / fw, L[2 * 73 + 1] / fh});
  Put(map, kPoint74, {L[2 * 74] / fw, L[2 * 74 + 1] / fh});
  // Eight x, y offsets around a pixel in steps of 45 degrees, starting at +x. The factor 0.707 on
  // the diagonals keeps them about one pixel long, like the straight ones.
  Put(map, kSampleDirs, {sx, 0.f, kDiagonal * sx, kDiagonal * sy, 0.f, sy, -kDiagonal * sx, kDiagonal * sy, -sx, 0.f,
                         -kDiagonal * sx, -kDiagonal * sy, 0.f, -sy, kDiagonal * sx, -kDiagonal * sy});
  // Grows in proportion to the face: 716.824 pixels between the two points give 20, 358.412 give
  // 10, and below about 35.8 the floor of 1 holds.
  Put(map, kCoreSize, {float(std::max(1.0, double(faceSize) * 20.0 / kStdFaceSize))});
  Put(map, kTexCombineBlur, {float(r[0])});
  Put(map, kTexFoldPouchMask, {float(fold_pouch_mask_tex)});
  Put(map, kIntensityPouchV2, {params.remove_pouch_strength_v2 * k});
  Put(map, kIntensityFoldV2, {params.remove_nasolabial_folds_strength_v2 * k});
  InsertRemovalSnippet(kPouchV2, std::move(map));
}

// Counterpart of the whitening in RedWhiteCarity for frames with a skin segmentation. It needs the
// warped mask, a table and, for the custom variant, the "whiten" layout; when one of them is
// missing it returns with whiten_done untouched.
void BeautificationController::WhitenUnderSkinMask() {
  KeloContext& c = g_context;
  const BeautificationParam& p = params;
  // face_pass_count reaches the number of tracked faces only on the last face, so earlier faces
  // leave here.
  if (face_pass_count != c.GetIsTrackDataValid() ||
      !(Above(p.color_level, 0.0001) || Above(p.color_level_v2, 0.0001)) ||
      !HasAIType(c.m_frame_ai_type, kelo::VKAITYPE_FACEPROCESSOR_SKINSEGMENT))
    return;
  const bool custom = p.use_new_whiten > 0.5f;
  // color_level_v2 alone may have passed the test above, and the plain variant does not read it.
  // With a negative color_level no snippet is queued, but the frame counts as whitened and the
  // second input pass is still requested.
  if (!custom && p.color_level < 0.f) {
    whiten_done = true;
    c.m_filter_image2_rendered = true;
    return;
  }
  // The skin segmentation's warp target written last.
  const SkinSegState& seg = c.m_skin_seg;
  // The two targets alternate, so index 0 selects target 1 and index 1 selects target 0. The size
  // is checked before either is touched.
  const std::shared_ptr<GLRenderTarget> skin =
      seg.rtts.size() == 2 ? kelo::beautify::ColourTarget(seg.rtts[size_t((seg.rtt_index + 1) % 2)]) : nullptr;
  if (!skin) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage2: no warped skin mask, whitening skipped");
    return;
  }
  // The second level exists only for the custom variant. With use_new_whiten 1 and color_level_v2
  // 0.4 the table is "whiten_v2"; with color_level_v2 at 0 it is "whiten"; the plain variant takes
  // "origin".
  const bool second = custom && p.color_level_v2 > 0.f;
  const uint32_t table =
      NamedTexture(custom ? (second ? kWhitenV2Filter : kWhitenFilter) : kOriginFilter, "the whitening");
  // The numbers of the "whiten" entry describe both custom tables; those of "whiten_v2" are not
  // read.
  const auto layout = textures.find(kWhitenFilter);
  if (table == 0 || (custom && layout == textures.end())) {
    // Logged only when the table exists, because NamedTexture has already warned about a missing
    // one.
    if (table != 0) KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController: no \"whiten\" layout, the whitening skipped");
    return;
  }
  // Set ahead of the duplicate test below, so an item that finds the snippet already queued still
  // counts the frame as whitened and still gets its second pass.
  whiten_done = true;
  c.m_filter_image2_rendered = true;
  const FixedSnippet& snippet = custom ? kCustomWhiten : kWhiten;
  // A second beauty item whitening the same face would define the function twice.
  if (kelo::HasFilterId(snippet.entry)) return;
  const WhitenUniformNames& names = custom ? kCustomWhitenNames : kWhitenNames;
  FloatUniformMap map;
  Put(map, names.strip, {1.f});
  Put(map, names.table, {float(table)});
  Put(map, names.index, {0.f});
  Put(map, names.level, {second ? p.color_level_v2 : p.color_level});
  Put(map, names.scale, {1.f});
  if (custom) {
    Put(map, names.raw, {float(layout->second.filter_raw)});
    Put(map, names.col, {float(layout->second.filter_col)});
    Put(map, names.dim, {float(layout->second.filter_dim)});
  }
  Put(map, kTexSkin, {float(skin->getTex())});
  InsertColourSnippet(p.debug_mask > 0.5f ? kDebugMask : "", Shader(snippet.key), snippet.entry.c_str(),
                      std::move(map));
}

// The flags are raised before the duplicate test, so a later call still asks for the mask and the
// second pass although it queues nothing. The uniforms in the chain are then those of the call
// that queued the snippet.
void BeautificationController::ThreeDLook() {
  KeloContext& c = g_context;
  const uint32_t curve = NamedTexture(kThreeDCurve, "the 3D look");
  if (curve == 0) return;
  c.m_has_pending_mask_tex = true;
  c.m_filter_image2_rendered = true;
  if (kelo::HasFilterId(kThreeD.entry)) return;
  FloatUniformMap map;
  Put(map, kSharpness, {params.face_threed});
  Put(map, kTexThreeD, {float(threed_mask_tex)});
  Put(map, kTexCurve, {float(curve)});
  InsertColourSnippet(params.debug_mask != 0.f ? kDebugMask : "", Shader(kThreeD.key), kThreeD.entry.c_str(),
                      std::move(map));
}

// Refills face_landmarks for the current face before anything else, since the removal steps read
// that member instead of taking points as an argument. A step that cannot run skips itself and the
// others go on, so the result is 1 even if no snippet was queued.
int BeautificationController::FilterImage2() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage2 begin");
  if (params.is_beauty_on < 0.5f) return 0;
  const KeloContext& c = g_context;
  const int width = c.g_image_w, height = c.g_image_h;
  VkAIWrapper::Instance().FaceProcessorGet(c.m_current_face, kLandmarksName, true, true, face_landmarks);
  // The halving drops an odd trailing float: 149 values make 74 points and are refused, 150 pass.
  // The sides are checked here because RemovePouchV2 divides by them.
  if (face_landmarks.size() / 2 < kLandmarkPoints || width <= 0 || height <= 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "no landmarks");
    return 0;
  }
  if (!FiniteLandmarks("FilterImage2")) return 0;
  // Stronger smoothing weakens the removal: blur_level 0 gives 1, 3 gives 0.7 and 6 gives 0.4. It
  // would reach 0 at blur_level 10, beyond the 9.33 that SetParamD accepts.
  const float k = float(1.0 + 0.6 * double(params.blur_level / -6.f));
  // The two versions are independent, so both may run for one face, version 1 queued first. Either
  // strength alone is enough, and the other then goes in as it stands.
  if (Above(params.remove_pouch_strength, 0.001) || Above(params.remove_nasolabial_folds_strength, 0.001))
    RemovePouchV1(width, height, k);
  if (Above(params.remove_pouch_strength_v2, 0.001) || Above(params.remove_nasolabial_folds_strength_v2, 0.001))
    RemovePouchV2(width, height, k);
  WhitenUnderSkinMask();
  if (params.face_threed > 0.f) ThreeDLook();
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::FilterImage2 end");
  return 1;
}

// The map entry is touched only at the end, so a failed load leaves an earlier texture under the
// key in place.
int BeautificationController::LoadRawTextureFromCurrentItem(std::string file, std::string key, int width, int height,
                                                            bool mipmap, int wrap) {
  CRawItem* item = g_context.ScriptItem();
  // Only the lookup among the preloaded textures uses the lower-cased name; the archive is read
  // under the name as given.
  std::string lower = file;
  StrTool::ToLower(lower);
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  // The GL limit counts only when the query returned one; with maxSide still 0 the comparison
  // would refuse every size.
  if (!item || width < 1 || height < 1 || (maxSide > 0 && (width > maxSide || height > maxSide))) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "LoadRawTextureFromCurrentItem {}: {}", file,
          item ? "size " + std::to_string(width) + "x" + std::to_string(height) + " refused" : "no current item");
    return 0;
  }
  std::shared_ptr<GLTexture> texture;
  // An entry that holds no texture falls through to the archive. A held one is shared with the
  // item, so the mipmap and wrap settings apply for its other users too.
  if (auto held = item->m_preload_textures.find(lower); held != item->m_preload_textures.end() && held->second) {
    texture = held->second;
    texture->setMipmap(mipmap ? 1 : 0);
    texture->setWrapMode(wrap);
  } else {
    // Widened before multiplying, because the product can exceed an int: 32768 x 32768 x 4 is
    // 4294967296.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    std::vector<unsigned char> data;
    // Without an archive the buffer stays empty and fails the size test below, as bytes is at
    // least 4. Data beyond the needed length is ignored.
    if (item->m_archive) item->m_archive->ReadAll(file, data);
    if (data.size() < bytes) {
      KLOGE(LOG_MODULE_KELO_BEAUTY, "LoadRawTextureFromCurrentItem {}: {} bytes, {} needed", file, data.size(), bytes);
      return 0;
    }
    // Memory from new[] needs the array deleter; the default one of this pointer type would call
    // plain delete.
    std::shared_ptr<uint8_t> pixels(new uint8_t[bytes], std::default_delete<uint8_t[]>());
    std::memcpy(pixels.get(), data.data(), bytes);
    texture = std::make_shared<GLTexture>(lower, pixels, width, height, 0, 0, 0, 4);
  }
  // Only the texture is replaced: an existing entry keeps its layout numbers, and a new one starts
  // with the defaults of FilterItem.
  textures[key].texture = std::move(texture);
  return 1;
}
