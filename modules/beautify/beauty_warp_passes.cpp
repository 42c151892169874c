// The feature warps: each driver draws its masks, then its pass draws the frame once through the
// package's warp shader, ping-ponging between the frame's target and "warp_context_1".
#include <cmath>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_stand_in_textures.h"
#include "core/kelo_context.h"
#include "modules/beautify/beauty_warp.h"
#include "modules/beautify/beauty_warp_geometry.h"
#include "modules/global/passes/image_filter_state.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

namespace bw = kelo::beautywarp;

// MaskTexture joins this prefix with one of the suffixes below to get the key in m_rtts, so the
// mouth mask is looked up as "g_warp_rtt_contextmouth_warp".
const std::string& kMaskPrefix = kelo::KeptText("g_warp_rtt_context");
const std::string& kVertexKey = kelo::KeptText("image_block_vs");
// These are look-up keys: an odd spelling such as "meimao_hight" has to match the name its target
// is registered under, or the mask reads as missing.
constexpr char kMouthMask[] = "mouth_warp", kEyeMask[] = "eye_warp", kSpaceMask[] = "meimao_space",
               kHeightMask[] = "meimao_hight", kEyeHeightMask[] = "eye_height", kLipMask[] = "lip_thick",
               kThickMask[] = "brow_thick", kLidMask[] = "eye_lid";

// Either sign counts, so -0.3 is active and 0.000005 is not. A NaN fails the comparison and is
// inactive too.
bool Active(float v) { return std::fabs(double(v)) > 1e-5; }

// The colour texture of the mask target named by its suffix; 0 when there is none.
uint32_t MaskTexture(const char* suffix) {
  static auto& name = *new std::string();  // its storage serves every look-up
  // The one string is overwritten by each call, so calls must not overlap, and nothing may hold on
  // to it from one look-up to the next.
  name.assign(kMaskPrefix).append(suffix);
  auto it = g_context.m_rtts.find(name);
  // An entry with an empty pointer counts as no mask, the same as a missing entry.
  return it != g_context.m_rtts.end() && it->second ? it->second->getTex() : 0;
}

// A mask of a pass that draws two features, where its feature is off this frame, gives no force:
// it is read from the library's transparent black texture rather than from no texture, which
// samples as incomplete.
uint32_t MaskOrNoForce(const char* suffix) {
  const uint32_t mask = MaskTexture(suffix);
  if (mask != 0) return mask;
  kelo::MakeStandInTexture(GL_TEXTURE_2D, kelo::SamplerReads::kFloat);
  return kelo::StandInTexture(GL_TEXTURE_2D, kelo::SamplerReads::kFloat);
}

// Logs the begin and end lines of a driver around its work.
struct DriverLog {
  // Has to be a named local: the end line is written by the destructor, which then also runs on
  // the drivers' early returns. A temporary would log the end before the work began.
  explicit DriverLog(const char* name) : name_(name) {
    KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::{} begin", name_);
  }
  ~DriverLog() { KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::{} end", name_); }
  // Only the pointer is kept, so the text must outlive the object; the drivers pass literals.
  const char* name_;
};

}  // namespace

// Gives the sign handed to the brow-height and the brow-and-lid uniforms. A flip_x of 1 wins over
// enabled: flip_x 1 gives 1, flip_x 0 with enabled set gives -1, and neither gives 1.
float BeautyWarp::FlipSign() const {
  const mat_s& m = g_context.m_buf_mat;
  if (m.flip_x == 1) return 1.f;
  return m.enabled ? -1.f : 1.f;
}

// Recycles pass_maps_[0] and fills points_, the two things the uniform builders work on, so it has
// to run before them. The && in each Inner method fixes that order, and a false result ends the
// pass before a uniform is built.
bool BeautyWarp::Normalize(const std::vector<float>& landmarks, float width, float height) {
  kelo::RecycleUniforms(pass_maps_[0]);
  return bw::NormalizedPoints(landmarks, width, height, bw::kFacePoints, points_);
}

// Draws the current target's image once into the next of the two warp targets. The caller must
// already have put the feature's uniforms into pass_maps_[0]; only the textures are added here.
// False means nothing was drawn and the ping-pong did not move.
bool BeautyWarp::DrawPass(const char* technique, const char* fragmentKey, const char* mask, const char* mask2,
                          const char* mask2Uniform, bool maskRequired, float width, float height) {
  GLRenderTarget* source = GLRenderTarget::CurRtt;
  // The index below is taken modulo 2, so both targets must exist, and without a current target
  // there is no image to warp.
  if (warp_rtts.size() != 2 || !source) return false;
  FloatUniformMap& map = pass_maps_[0];
  // A pass with one feature has nothing to do without its mask, while a pass with two must still
  // run when just one of them has drawn a mask.
  const uint32_t force = maskRequired ? MaskTexture(mask) : MaskOrNoForce(mask);
  if (maskRequired && force == 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: no mask {}, nothing drawn", technique, mask);
    return false;
  }
  // Texture names travel through the map as floats, which hold whole numbers exactly up to
  // 16,777,216.
  kelo::UniformSlot(map, "tex_force").assign({float(force)});
  if (mask2) kelo::UniformSlot(map, mask2Uniform).assign({float(MaskOrNoForce(mask2))});
  // The source was taken at the top, before the bind below, so the texture read here is the
  // incoming frame's whatever the bind does to CurRtt.
  kelo::UniformSlot(map, "tex_origin").assign({float(source->getTex())});
  // With rtt_counter at 4 this binds target 1; the increment at the end makes it 5, and the next
  // pass binds target 0.
  warp_rtts[size_t((rtt_counter + 1) % 2)]->bind();
  static auto &key = *new std::string(), &name = *new std::string();  // their storage serves every pass
  key.assign(fragmentKey);
  name.assign(technique);
  pass_shaders_[0].assign(shader_map[kVertexKey]);
  pass_shaders_[1].assign(shader_map[key]);
  PreciousBeautyRender(int(width), int(height), pass_shaders_, name, pass_maps_);
  // Counted only after a draw, so a pass that returned early leaves the next one the same target.
  ++rtt_counter;
  return true;
}

// Picks the mask generator for the three eye features: a warp_mask_v above 0.5 takes V2, exactly
// 0.5 does not. The mode tells the features apart: 0 for EyeWarp, 1 for the eye height, 2 for the
// lid.
void BeautyWarp::EyeMask(const std::vector<float>& landmarks, float width, float height, float intensity,
                         int maskMode) {
  if (warp_mask_v > 0.5f) GenerateEyeWarpMaskV2(landmarks, width, height, intensity, 0.5f, maskMode);
  else GenerateEyeWarpMask(landmarks, width, height, intensity, 0.5f, maskMode);
}

void BeautyWarp::MouthWarp(const std::vector<float>& landmarks, float width, float height, float intensity) {
  DriverLog log("MouthWarp");
  if (!Active(intensity)) return;
  // The mask comes first because MouthWarpInner requires it and draws nothing without it.
  GenerateMouthWarpMask(landmarks, width, height, intensity, 0.5f, 0);
  MouthWarpInner(landmarks, width, height, intensity);
}

void BeautyWarp::EyeWarp(const std::vector<float>& landmarks, float width, float height, float intensity) {
  DriverLog log("EyeWarp");
  if (!Active(intensity)) return;
  EyeMask(landmarks, width, height, intensity, 0);
  EyeWarpInner(landmarks, width, height, intensity);
}

void BeautyWarp::BrowSpace(const std::vector<float>& landmarks, float width, float height, float intensity) {
  DriverLog log("brow space");
  if (!Active(intensity)) return;
  GenerateBrowMask(landmarks, width, height, intensity, 0.5f, 0);
  // Only the pass gets the opposite sign: an intensity of 0.4 draws the mask with 0.4 and warps
  // with -0.4.
  BrowSpaceInner(landmarks, width, height, -intensity);
}

void BeautyWarp::BrowUp(const std::vector<float>& landmarks, float width, float height, float intensity) {
  DriverLog log("brow up");
  if (!Active(intensity)) return;
  // The mode and the mask read afterwards belong together: mode 1 here goes with kHeightMask in
  // BrowUpInner, as mode 0 goes with kSpaceMask and mode 2 with kThickMask.
  GenerateBrowMask(landmarks, width, height, intensity, 0.5f, 1);
  BrowUpInner(landmarks, width, height, intensity);
}

// Two features share one draw. With eyeHeight 0 and lipThick 0.3 only the lip mask is generated,
// yet the pass runs once for both.
void BeautyWarp::EyePosAndMouth(const std::vector<float>& landmarks, float width, float height, float eyeHeight,
                                float lipThick) {
  if (!Active(eyeHeight) && !Active(lipThick)) return;
  if (Active(eyeHeight)) EyeMask(landmarks, width, height, eyeHeight, 1);
  if (Active(lipThick)) GenerateMouthWarpMask(landmarks, width, height, lipThick, 0.5f, 1);
  EyePosAndMouthInner(landmarks, width, height, eyeHeight, lipThick);
}

void BeautyWarp::BrowAndEyeLid(const std::vector<float>& landmarks, float width, float height, float browThick,
                               float eyeLid) {
  // Unlike Active, this test is one-sided: an eyeLid of -0.3 draws no lid mask and cannot start
  // the pass by itself.
  const bool lid = double(eyeLid) > 1e-5;
  if (!Active(browThick) && !lid) return;
  if (Active(browThick)) GenerateBrowMask(landmarks, width, height, browThick, 0.5f, 2);
  if (lid) EyeMask(landmarks, width, height, eyeLid, 2);
  BrowAndEyeLidInner(landmarks, width, height, browThick, eyeLid);
}

// Runs as a chain: points, then uniforms, then the draw. If either of the first two fails, no
// target is bound and the current frame stays as it was.
void BeautyWarp::MouthWarpInner(const std::vector<float>& landmarks, float width, float height, float intensity) {
  if (Normalize(landmarks, width, height) && bw::MouthPassUniforms(points_.data(), intensity, mouth_box, pass_maps_[0]))
    DrawPass("mouth_warp_tech", "image_mouth_warp_fs", kMouthMask, nullptr, nullptr, true, width, height);
}

void BeautyWarp::EyeWarpInner(const std::vector<float>& landmarks, float width, float height, float intensity) {
  if (Normalize(landmarks, width, height) && bw::EyePassUniforms(points_.data(), intensity, eye_box, pass_maps_[0]))
    DrawPass("eye_warp_tech", "image_eye_warp_fs", kEyeMask, nullptr, nullptr, true, width, height);
}

// Expects the intensity already negated by BrowSpace; a direct caller has to do the same to get
// the same direction.
void BeautyWarp::BrowSpaceInner(const std::vector<float>& landmarks, float width, float height, float intensity) {
  if (Normalize(landmarks, width, height) &&
      bw::BrowSpacePassUniforms(points_.data(), intensity, brow_box, pass_maps_[0]))
    DrawPass("brow_space_tech", "image_brow_space_warp_fs", kSpaceMask, nullptr, nullptr, true, width, height);
}

void BeautyWarp::BrowUpInner(const std::vector<float>& landmarks, float width, float height, float intensity) {
  if (Normalize(landmarks, width, height) &&
      bw::BrowUpPassUniforms(points_.data(), intensity, FlipSign(), brow_box, pass_maps_[0]))
    DrawPass("brow_height_tech", "image_brow_warp_fs", kHeightMask, nullptr, nullptr, true, width, height);
}

// Passes false for maskRequired, so neither mask can stop the draw. The eye-height mask is read
// through "tex_force" and the lip mask through "tex_force_mouth".
void BeautyWarp::EyePosAndMouthInner(const std::vector<float>& landmarks, float width, float height, float eyeHeight,
                                     float lipThick) {
  if (Normalize(landmarks, width, height) &&
      bw::EyePosAndMouthPassUniforms(points_.data(), eyeHeight, lipThick, pass_maps_[0]))
    DrawPass("eye_and_mouth_tech", "image_eye_and_mouth_fs", kEyeHeightMask, kLipMask, "tex_force_mouth", false,
             width, height);
}

// The brow mask takes "tex_force" and the lid mask "tex_force_eye"; swapping the two arguments
// would drive each feature with the other's force.
void BeautyWarp::BrowAndEyeLidInner(const std::vector<float>& landmarks, float width, float height, float browThick,
                                    float eyeLid) {
  if (Normalize(landmarks, width, height) &&
      bw::BrowAndEyeLidPassUniforms(points_.data(), browThick, eyeLid, FlipSign(), pass_maps_[0]))
    DrawPass("brow_and_eye_tech", "image_brow_and_eye_fs", kThickMask, kLidMask, "tex_force_eye", false, width,
             height);
}
