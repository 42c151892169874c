// The native object behind the script class "BeautificationController": a beauty item's
// parameters, the shaders, images, colour filters and face-mask geometry of its package, and the
// per-frame state its passes share. Made and destroyed only by its script object, on the thread
// that runs the item scripts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/beautify/beauty_warp.h"

class GLTexture;

class BeautificationController {
 public:
  // Every numeric field is set by SetParamD under its own name.
  struct BeautificationParam {
    std::string filter_name = "origin";
    float filter_level = 0.f;
    float use_new_whiten = 1.f;
    float use_new_red = 1.f;
    float color_level = 0.f;
    float red_level = 0.f;
    float blur_level = 0.f;
    float lower_quality = 1.f;
    float heavy_denoise = 0.f;
    float blur_radius = 1.f;
    float skin_detect = 0.f;
    float nonskin_blur_scale = 0.f;
    float blur_blend_ratio = 1.f;
    float heavy_blur = 0.f;
    int blur_type = 2;
    float blur_use_mask = 0.f;
    int face_shape = 4;
    float face_shape_level = 1.f;
    float eye_enlarging = 0.f;
    float eye_enlarging_v2 = 0.f;
    float eye_enlarging_mode3 = 0.f;
    float cheek_thinning = 0.f;
    float cheek_v = 0.f;
    float cheek_narrow = 0.f;
    float cheek_narrow_v2 = 0.f;
    float cheek_small = 0.f;
    float cheek_small_v2 = 0.f;
    float cheek_short = 0.f;
    float cheek_oval = 0.f;
    float cheek_long = 0.f;
    float cheek_circle = 0.f;
    float intensity_nose = 0.f;
    float intensity_nose_v2 = 0.f;
    float intensity_forehead = 0.5f;
    float intensity_forehead_v2 = 0.5f;
    float intensity_mouth = 0.5f;
    float intensity_mouth_v2 = 0.5f;
    float intensity_mouth_mode3 = 0.5f;
    float intensity_chin = 0.5f;
    float intensity_chin_v2 = 0.5f;
    float intensity_philtrum = 0.5f;
    float intensity_long_nose = 0.5f;
    float intensity_eye_space = 0.5f;
    float intensity_eye_rotate = 0.5f;
    float intensity_smile = 0.f;
    float intensity_canthus = 0.f;
    float intensity_cheekbones = 0.f;
    float intensity_lower_jaw = 0.f;
    float intensity_eye_circle = 0.f;
    float cheek_thinning_v2 = 0.f;
    float intensity_brow_space = 0.5f;
    float intensity_brow_height = 0.5f;
    float intensity_eye_height = 0.5f;
    float intensity_lip_thick = 0.5f;
    float intensity_eye_lid = 0.f;
    float intensity_brow_thick = 0.5f;
    float facewarp_version = 1.f;
    float tooth_whiten = 0.f;
    float eye_bright = 0.f;
    float remove_pouch_strength = 0.f;
    float remove_nasolabial_folds_strength = 0.f;
    float is_beauty_on = 1.f;
    float change_frames = 0.f;
    float is_cpu_warp = 1.f;
    float blur_scale_ratio = 0.445f;
    float manual_scale = 0.f;
    float blur_offset_scale = 1.5f;
    float sharpen = 0.f;
    float clarity = 0.f;
    float landmarks_type = 32768.f;
    float use_landmark = 1.f;
    float debug_mask = 0.f;
    float enable_second_aa = 1.f;
    float pre_enlighten = 1.f;
    float eye_bright_v2 = 0.f;
    float remove_pouch_strength_v2 = 0.f;
    float remove_nasolabial_folds_strength_v2 = 0.f;
    float color_level_v2 = 0.f;
    float face_threed = 0.f;
    float warp_mask_v = 0.f;
    float beauty_mask_v = 0.f;
    float delspot_level = 0.f;
  };

  // A named texture of the item; for a colour filter also its lookup-table layout. An entry made
  // by looking up a missing name has these values and no texture.
  struct FilterItem {
    std::shared_ptr<GLTexture> texture;
    int type = 0;  // 0 lookup table, 1 custom layout
    float filter_scale = 1.f;
    int filter_index = 1;
    int filter_raw = 8;
    int filter_col = 8;
    int filter_dim = 64;
  };

  BeautificationController();
  ~BeautificationController();
  BeautificationController(const BeautificationController&) = delete;
  BeautificationController& operator=(const BeautificationController&) = delete;

  void InitParams();   // no effect: construction sets the defaults
  void debugParams();  // blur_type 3 and debug_mask 1

  // 1 when key names a numeric parameter and value was stored, else 0. Nothing is clamped; the
  // two integer fields take the value truncated toward zero (see TruncateToInt32). A value that
  // would size a pass beyond its frame (blur_level above 9.33, blur_scale_ratio above 1) is
  // refused with a line naming the parameter, the stored value kept.
  int SetParamD(std::string key, float value);
  // 1 when key is "filter_name" and value names one of the colour filters of the item's
  // filter_config.json (then stored), else 0. Any other name, another texture the item loaded
  // too, is refused with a line naming the value and those colour filters.
  int SetParamS(std::string key, std::string value);

  // Fills the shaders, textures, colour filters and face-mask geometry from the current item's
  // package, then the feature warp's resources. 1 when it completes; 0 (logged with the file)
  // when "filter_config.json", "face_mask.json" or the warp resources fail, where it stops.
  int LoadResource();
  // The package file's text under key; true when it is not empty.
  bool LoadShaderFromCurrentItem(std::string file, std::string key);
  // The package image (shared with the item when it preloaded it) as the texture of key's entry;
  // false, with "load texture failed!", when no image was loaded.
  bool LoadTextureFromCurrentItem(std::string file, std::string key, bool mipmap, int wrap);

  // The frame's whole-image entry, before the face passes: resets the per-frame state, publishes
  // the default masks and runs the whole-image smoothing and colour work (unless spot removal
  // leaves it to the last face). Always 1.
  int BeautifyImage();
  // The skin pipeline of the current face (the context's current face index, ordinal k =
  // face_pass_count after this call's increment). 1 when the face went through it, 0 when beauty
  // is off or the face has no usable landmarks.
  int FilterImage();

  // The frame's skin-smoothing material and its mix snippet; acts once a frame: in the
  // whole-image call (b_last_face false), or, when spot removal left the work to the faces, in
  // the last face's call. b_first_face is not read.
  void PreBlurPass(bool b_first_face, bool b_last_face);
  // The colour snippets (combined table, reddening, whitening, clarity, lookup-table filter),
  // acting once a frame like PreBlurPass.
  void RedWhiteCarity(bool b_first_face, bool b_last_face);
  // The face-shape warp of one face, given the face's whole landmark vector: queues the preset's
  // warp snippet (once a frame per snippet id) and hands the vector's storage back to
  // face_landmarks.
  void FaceWarpPass(std::vector<float> landmarks);
  // The eight feature warps of the current face. 1 when they ran, 0 when beauty is off or the
  // face has no landmarks (or no render target is bound).
  int FaceWarp();

  // The current face's second-stage snippets: eye-bag and fold removal (versions 1 and 2), then,
  // once a frame on the last face, whitening under the skin segmentation, and the 3D look. Draws
  // only the removal inputs; sets m_filter_image2_rendered when a snippet wants the second input
  // pass and never clears it (the face stage does, once per face). 1 when it ran, 0 when beauty
  // is off or the face has fewer than 75 landmarks.
  int FilterImage2();
  // How the input image pass schedules a background composite against this frame's beauty
  // snippets (m_compose_after_last_face) and whether it warps the segmentation masks
  // (m_mask_warp_enabled). 1, or 0 when beauty is off (the flags are set all the same).
  int CheckBackgroundGreen();
  int CheckBackgroundGreen2();
  // The frame's whitening under the AI skin mask, unless a face pass whitened it already: the
  // mask blurred (and smoothed against the kept one in detect mode 1), one whitening pass into
  // "rtt_white_video", copied back into the current target. 1, or 0 when beauty is off.
  int VideoFilters();
  // The package's raw RGBA file (width x height x 4 bytes, no header) as the texture of key; a
  // texture the item holds under the lower-cased name is taken instead, with mipmap and wrap
  // applied. 1, or 0 (logged) when the file is missing, too short, or a side is outside 1 to the
  // GL maximum.
  int LoadRawTextureFromCurrentItem(std::string file, std::string key, int width, int height, bool mipmap,
                                    int wrap);

  // What it holds beyond its own object, in memory (its textures are GL storage, charged apart).
  uint64_t HeldBytes() const;

  std::unordered_map<std::string, std::string> shader_sources;
  BeautificationParam params;
  std::unordered_map<std::string, FilterItem> textures;
  std::vector<std::string> filter_names;  // the colour filters of filter_config.json, sorted
  std::vector<float> face_uv;
  std::vector<float> face_uv_standard;
  std::vector<uint16_t> face_ebo;
  std::vector<float> face_extra_points;  // face_uv points from 73 on, on the 540 x 960 face
  std::vector<uint16_t> face_ebo3;
  uint32_t face_mask_tex = 0;
  uint32_t fold_pouch_mask_tex = 0;
  uint32_t threed_mask_tex = 0;
  bool whiten_done = false;
  bool whiten_by_skin_seg = false;
  std::shared_ptr<GLTexture> delspot_input_mask;
  std::shared_ptr<GLTexture> delspot_output_mask;
  int frame_counter = 0;
  std::unordered_map<int, std::pair<int, int>> face_frames;  // face -> (last frame, frames seen)
  int max_varying_vectors = -1;                              // -1: not queried yet
  int face_pass_count = 0;
  std::string shader_prologue;
  BeautyWarp beauty_warp;
  // The current face's landmarks: L as the AI wrapper gives them ("landmarks_flipy") and P, its
  // first 75 points with the eye points of the dense set. Kept between calls for their storage.
  std::vector<float> face_landmarks;
  std::vector<float> params_landmarks;
  // Set by BeautifyImage when spot removal is on for the frame's tracked faces: the smoothing and
  // colour work then waits for the last face, after every face's spots are gone.
  bool deferred_to_last_face = false;

 private:
  using FloatUniformMap = std::map<std::string, std::vector<float>>;

  // What one FilterImage call works out for its stages.
  struct FacePass {
    int k = 0;  // face ordinal, 1 for the first face of the frame
    int n = 0;  // tracked faces
    bool first = false, last = false;
    int width = 0, height = 0;
    float p73[2] = {0.f, 0.f}, p74[2] = {0.f, 0.f};
  };

  bool LoadFilters();
  bool LoadFaceMask();

  // Whether this call of PreBlurPass or RedWhiteCarity is the frame's one that acts.
  bool ActsNow(bool b_last_face) const { return b_last_face == deferred_to_last_face; }
  // The GL name of a named texture; 0 when the entry or its texture is missing, with a warning
  // that the stage is skipped when a stage is named.
  uint32_t NamedTexture(const std::string& name, const char* stage);
  // The package text under key, empty when it is missing (the map is not changed).
  const std::string& Shader(const std::string& key) const;
  void QueryMaxVaryingVectors();
  // P from L; false when L is too short to serve as the face's landmarks.
  bool BuildParamsLandmarks(FacePass& face);
  // Whether face_landmarks are all finite; a stage skips the face otherwise, logged as stage's.
  bool FiniteLandmarks(const char* stage) const;
  // The frame as the smoothing variants see it: its sides, its ratio to the standard 1280 x 720
  // frame and the smoothing strength blur_level / 6.
  struct BlurFrame {
    int width = 0, height = 0;
    float longer = 0.f, shorter = 0.f, ratio = 0.f, strength = 0.f;
  };
  // The variants of PreBlurPass; those that smooth the frame tell whether it was published.
  bool HeavyBlur(const BlurFrame& frame);
  void SurfacePreBlur(const BlurFrame& frame);
  bool DetailBlur(const BlurFrame& frame);
  bool ClearBlur(const BlurFrame& frame);
  void InsertClearBlurMix(const BlurFrame& frame);
  void InsertSharpenOnly(int width, int height);
  // values under name in map, on storage kept from earlier frames where there is some.
  static void Put(FloatUniformMap& map, const std::string& name, std::initializer_list<float> values);
  // One colour snippet as it is ("color", the entry name also as its filter id), nothing before
  // the source but prefix.
  static void InsertColourSnippet(const char* prefix, const std::string& source, const char* entry,
                                  FloatUniformMap&& uniforms);

  // The per-face stages of FilterImage, in its order. A stage whose input is unusable (an AI
  // result missing or short, a size of 0 or less, pupils that coincide) is skipped with a log
  // line and leaves what the frame had.
  // The face-region masks each parameter asks for, drawn through the makeup renderer into
  // face_mask_tex, fold_pouch_mask_tex and threed_mask_tex (the package's dummy mask otherwise).
  void FaceRegionMasks(const FacePass& face);
  // The first face's skin mask from the AI segmentation, eroded, blurred and smoothed against the
  // kept mask of the last frame; the frame's whitening reads it.
  void SkinMask(const FacePass& face);
  // The AI's spot-removed face drawn over the frame under the face mask into "rtt_del_spot",
  // which becomes the frame's raw input.
  void RemoveSpots(const FacePass& face, const std::vector<float>& spot_matrix);
  // Inside spot removal and without smoothing: the sharpen-only colour snippet.
  void SharpenMix(const FacePass& face);
  // The masked detail blur (blur_type 2) and the surface blur (blur_type 3): their passes, then
  // their mix snippets under the face mask, sharpened on the last face.
  void DetailBlurMix(const FacePass& face);
  void SurfaceBlurMix(const FacePass& face);
  // The package's eye effect drawn in place over the two eye boxes (version 1 by eye openness,
  // else version 2 with the iris terms).
  void EyeBrighten(const FacePass& face);
  // The tooth-whitening colour snippet, by the mouth's opening, under the face mask.
  void ToothWhiten(const FacePass& face);

  // The second-stage steps of FilterImage2 on the current face's landmarks (face_landmarks).
  void RemovePouchV1(int width, int height, float k);
  void RemovePouchV2(int width, int height, float k);
  void WhitenUnderSkinMask();
  void ThreeDLook();
  // A renaming colour snippet of the removal steps, then the mask and second-pass flags.
  void InsertRemovalSnippet(const std::string& key, FloatUniformMap&& uniforms);

  // What the per-face stages share: the face-region mask size (0 x 0 when the scale or the frame
  // size is unusable), the pupil distance in frame heights, the drawing of a mask through the
  // makeup renderer, and the detail blur's passes with or without the face mask.
  struct MaskSize {
    int width = 0, height = 0;
  };
  MaskSize FaceMaskSize(int width, int height) const;
  static float PupilDistance(const std::vector<float>& points, int height);

 public:
  // The union of the face masks FaceRegionMasks draws this frame for every tracked face, widened
  // by the texels a bilinear read of the mask takes (frame-normalised x0, y0, x1, y1); false when
  // no face gets one.
  bool FrameMaskRegion(int width, int height, float region[4]);
  // The mouth's opening m of a face's whole landmark vector: 0 when nearly closed, r / 0.15 from
  // r = 0.048, 1 from r = 0.15, r being the mean of three lip distances over the pupil distance.
  static float MouthOpening(const std::vector<float>& landmarks, int height);

 private:
  void FillMaskMaps(const FacePass& face, MaskSize size, uint32_t mask, uint32_t ertou);
  bool DetailBlurPasses(const BlurFrame& frame, bool masked);
  void InsertMaskedMix(const FacePass& face, const std::string& source, const char* call, const char* id,
                       FloatUniformMap&& map);

  // Storage the per-face stages refill every face.
  std::string mask_fs_, mask_vs_, mask_fs2_, stage_fs_;
  std::vector<FloatUniformMap> mask_maps_;
  // Each stage's own maps: a stage fills the same keys every time, so refilling them in place
  // keeps every node and value list (a node from the chain's spares may hold too short a list).
  std::vector<FloatUniformMap> spot_maps_, enlighten_maps_, surface_blur_maps_;
  std::vector<std::string> stage_sources_;
  std::vector<float> stage_matrix_, eye_boxes_;
  FloatUniformMap eye_uniforms_[2];  // eye brightening, version 1 and 2
  // The size of the skin mask kept for the next frame's smoothing.
  int kept_mask_w_ = 0, kept_mask_h_ = 0;
  std::vector<float> skin_mask_matrix_;  // the AI mask's matrix, refilled per frame in its storage

  // Storage the smoothing variants refill every frame.
  std::vector<std::string> detail_sources_, merge_sources_, surface_sources_;
  std::vector<FloatUniformMap> detail_maps_, merge_maps_, surface_maps_;
};

// v truncated toward zero into the signed 32-bit range: NaN gives 0, values beyond the range its
// nearest end.
int TruncateToInt32(double v);

// The beauty controller module's release entry; nothing is held, so it does nothing. Returns 1.
int Beautification_Controller_module_destory();
