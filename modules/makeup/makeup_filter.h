// The per-face makeup filter of MakeUpController: one call turns one face's landmarks into the
// uniform sets, quads and masks of the makeup renderer, in phases that share the call's values
// (face data, mouth occlusion, lips, pupils, face layers, eye and brow layers, dispatch). The
// renderer is reached through MakeupFilterRenderer, so the phases' output can be watched.
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "utils/kept_key.h"
#include "script/duk_value.h"

class GLTexture;
class MakeUpController;

namespace kelo::makeup {

using UniformSet = std::map<std::string, uniform_native>;

constexpr size_t kSecondGenFloats = 478;  // 239 points
constexpr size_t kFirstGenFloats = 418;   // 209 points

// An intensity counts as on from just above this (the float widened to double).
constexpr double kIntensityOn = 0.001;
inline bool LayerOn(bool flag, float intensity) { return flag && double(intensity) > kIntensityOn; }

// Landmark point n of x, y pairs, and the distance of two points.
struct LandmarkPoint {
  float x, y;
};
inline LandmarkPoint PointAt(const std::vector<float>& landmarks, int n) {
  return {landmarks[size_t(2 * n)], landmarks[size_t(2 * n + 1)]};
}
inline float Distance(LandmarkPoint a, LandmarkPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Uniform entries: a float, a vector, a texture, and a texture by its GL name.
inline uniform_native FloatUniform(float v) {
  uniform_native u;
  u.value = v;
  return u;
}
inline uniform_native VectorUniform(std::vector<float> v) {
  uniform_native u;
  u.values = std::move(v);
  return u;
}
inline uniform_native TextureUniform(GLTexture* texture) {
  uniform_native u;
  u.texture = texture;
  return u;
}
inline uniform_native TextureNameUniform(unsigned name) { return FloatUniform(float(name)); }

// A uniform set refilled in place every call. The fill first moves the set's nodes aside; each
// key written takes its node (with its vector storage) back, so the set holds exactly this call's
// entries while a warm call allocates nothing. Keys left unwritten wait aside for a later call.
class SetFill {
 public:
  SetFill(UniformSet& set, UniformSet& spare);
  void Float(const char* key, float v);
  void TextureName(const char* key, unsigned name) { Float(key, float(name)); }
  void Texture(const char* key, GLTexture* texture);
  void Vector(const char* key, std::initializer_list<float> v);
  void Vector(const char* key, const std::vector<float>& v);
  // The first three values of v.
  void Triple(const char* key, const std::vector<float>& v);

 private:
  uniform_native& Slot(const char* key);
  UniformSet& set_;
  UniformSet& spare_;
};
// The set emptied, its nodes moved aside for a later fill.
void SetAside(UniformSet& set, UniformSet& spare);

// One lip-mask generation; highlight is used only with with_highlight (the form with the
// highlight mask and the lip-mask version).
struct LipMaskRequest {
  const std::vector<float>* landmarks = nullptr;
  unsigned input = 0;
  int w = 0, h = 0, two_color = 0;
  std::vector<float> frame;
  GLTexture *mask = nullptr, *bite = nullptr, *highlight = nullptr;
  int lip_type = 0, layout = 0;
  float lip_mask_v = 0;
  bool with_highlight = false;
};

struct GlossMaskRequest {
  const std::vector<float>* landmarks = nullptr;
  int w = 0, h = 0;
  unsigned input = 0;
  std::array<std::string, 7> texts;
  std::vector<float> frame;
  GLTexture* gloss = nullptr;
  int layout = 0;
  float tilt = 0, strength = 0, lip_mask_v = 0;
};

// The values of one filter call.
struct FaceFrame {
  std::vector<float> landmarks, landmarks_origin, rotation;
  bool second_gen = true;
  float w = 0, h = 0, w_dd = 0, h_dd = 0;
  int face = 0;
  unsigned raw_input = 0;  // "m_texid_raw_input" before the renderer's input pass
  int input_pass = 0;      // what the input pass returned
  std::array<float, 4> extra{};
  std::vector<float> extra_points, occlusion_matrix;  // kept storage of the AI results read
  bool is_mouth = false;
  UniformSet occlusion, lip, face_layers, eye, brow, pupil;
  struct {
    UniformSet occlusion, lip, face_layers, eye, brow, pupil;
  } spare;  // nodes of keys the last fills did not write
  std::string pupil_fragment;
  LipMaskRequest lip_mask;
  GlossMaskRequest gloss_mask;
  std::vector<float> lip_bounds, lip_quad, lip_quad_big;
  std::string lens, angles;
  std::array<float, 4> scores{};  // left eye, right eye, left brow, right brow
};

// The renderer calls of the filter, in the order a call makes them.
class MakeupFilterRenderer {
 public:
  virtual ~MakeupFilterRenderer() = default;
  // The item's mesh, UV and shader data for the pipeline of the layout.
  virtual void DataInit(MakeUpController& c, bool second_gen, const std::vector<float>& quad,
                        const std::vector<int>& quad_indices) = 0;
  virtual void LipMaskInit(const std::vector<int>& indices, const std::vector<float>& uv,
                           const std::vector<float>& uv_standard, const std::string& vs, const std::string& fs) = 0;
  virtual int RenderInput() = 0;
  virtual unsigned OcclusionTexture(unsigned texture, int width, int height) = 0;
  virtual void OcclusionPass(const std::string& vs, const std::string& fs, const UniformSet& uniforms,
                             const std::vector<float>& vertices, const std::vector<int>& indices) = 0;
  virtual unsigned LipMask(const LipMaskRequest& request) = 0;
  virtual unsigned GlossMask(const GlossMaskRequest& request) = 0;
  // The lip box of the latest lip-mask pass, read before the next one.
  virtual const std::vector<float>& LipBounds() = 0;
  virtual void Pupils(const FaceFrame& f, const std::string& fs, const std::string& vs, const UniformSet& uniforms,
                      float eye_mask_v) = 0;
  // The pipeline of the frame's layout with every set of the call; the call's values are not
  // read after it, so the renderer may take them over.
  virtual void Pipeline(const MakeUpController& c, FaceFrame& f) = 0;
};

// The makeup renderer itself; SetFilterRenderer(nullptr) goes back to it.
MakeupFilterRenderer& CMakeupFilterRenderer();
MakeupFilterRenderer& FilterRenderer();
void SetFilterRenderer(MakeupFilterRenderer* renderer);

// ---- Phases (each reads and fills the call's FaceFrame) ----
// The argument object's keys; a value that is not an object reads as no keys.
void ReadFilterArgs(const DukValue& args, FaceFrame& f);
void OcclusionPhase(MakeUpController& c, FaceFrame& f);
// The lip gate, masks, lip frame and lip styles; false when the gate or a mask kept lips off.
bool LipPhase(MakeUpController& c, FaceFrame& f);
void PupilPhase(MakeUpController& c, FaceFrame& f);
void FaceLayerPhase(MakeUpController& c, FaceFrame& f);
void EyeBrowPhase(MakeUpController& c, FaceFrame& f);
void BrowWarpNames(const MakeUpController& c, FaceFrame& f);

// ---- Pieces of the phases ----
// The lip-mask mesh of the 239-point layout: triangles of mouth points 0..55 after the others.
std::vector<int> LipMeshOrder(const std::vector<int>& ebo);
// The rotated rectangle about the mouth: four corners, eight floats.
std::vector<float> LipFrame(const std::vector<float>& landmarks, bool second_gen, bool transform_enabled);
void LipFrame(const std::vector<float>& landmarks, bool second_gen, bool transform_enabled, std::vector<float>& out);
// The lip style's entries after "blend_type_tex_lip".
void LipStyleUniforms(MakeUpController& c, int style, unsigned lip_mask, unsigned gloss_mask, float w, float h,
                      UniformSet& out);
void LipStyleUniforms(MakeUpController& c, int style, unsigned lip_mask, unsigned gloss_mask, float w, float h,
                      SetFill& out);
// The lip quad and its copy enlarged by 1.05 about its centre, from the lip-mask bounds.
void LipQuads(const std::vector<float>& bounds, std::vector<float>& quad, std::vector<float>& big);
// The occlusion lines of the pupil shader, put in before its last "}"; false when it has none.
bool InsertPupilOcclusion(std::string& fragment);
// A float truncated toward zero; false for NaN and values outside int.
bool TruncatedInt(float value, int& out);
inline int TruncatedOrZero(float value) {
  int out = 0;
  return TruncatedInt(value, out) ? out : 0;
}

}  // namespace kelo::makeup
