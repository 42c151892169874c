// The script class "MakeUpController": one makeup item's parameters, colours, texture slots and
// package resources. Several may live at once, but the makeup renderer keeps one set of mesh data
// for each item, so only the item's controller that loaded last (its current makeup index)
// filters or changes its slots; another item's controllers are no matter to it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/duk_value.h"

class GLTexture;
namespace kelo::makeup {
struct FaceFrame;
}

class MakeUpController {
 public:
  struct MakeupParams {
    float is_makeup_on = 1, makeup_intensity = 1, makeup_intensity_lip = 1, makeup_intensity_pupil = 1,
          makeup_intensity_eye = 1, makeup_intensity_eyeLiner = 1, makeup_intensity_eyelash = 1,
          makeup_intensity_eyeBrow = 1, makeup_intensity_blusher = 1, makeup_intensity_foundation = 1,
          makeup_intensity_highlight = 1, makeup_intensity_shadow = 1, makeup_lip_occlusion = 1,
          makeup_occlusion = 1, makeup_occlusion_type = 2, is_use_fix = 0;
    std::vector<float> fix_makeup_data;
    float reverse_alpha = 0;
    std::vector<float> makeup_lip_color = Colour(), makeup_lip_color2 = Colour(), makeup_lip_color_v2 = Colour();
    float makeup_lip_color_mix_strength = 0, makeup_lip_highlight_strength = 0, makeup_lip_highlight_enable = 0,
          makeup_lip_highlight = 0, makeup_lip_mask = 1, isMultiMask = 0, is_bite_lip = 0, is_two_color = 0,
          lip_type = 0, is_use_update = 1, is_use_warp = 0, show_grid = 1, brow_warp = 0, brow_warp_type = 0,
          is_flip_points = 0, use_brow_v2 = 0, use_eye_v2 = 0, brow_mask_v = 0, eye_mask_v = 0, lip_mask_v = 0,
          face_mask_v = 0;
    std::vector<float> makeup_eye_color = Colour(), makeup_eye_color2 = Colour(), makeup_eye_color3 = Colour(),
                       makeup_eye_color4 = Colour(), makeup_eyeLiner_color = Colour(),
                       makeup_eyelash_color = Colour(), makeup_eyeBrow_color = Colour(),
                       makeup_blusher_color = Colour(), makeup_blusher_color2 = Colour(),
                       makeup_foundation_color = Colour(), makeup_highlight_color = Colour(),
                       makeup_shadow_color = Colour(), makeup_pupil_color = Colour();
    float blend_type_tex_eye = 0, blend_type_tex_eye2 = 0, blend_type_tex_eye3 = 0, blend_type_tex_eye4 = 0,
          blend_type_tex_brown = 0, blend_type_tex_eyeLash = 0, blend_type_tex_eyeLiner = 0,
          blend_type_tex_blusher = 0, blend_type_tex_blusher2 = 0, blend_type_tex_highlight = 2,
          blend_type_tex_shadow = 0, blend_type_tex_pupil = 1, blend_type_tex_lip = 0, landmarks_type = 128,
          is_clear_makeup = 0, need_init = 1;

    static std::vector<float> Colour() { return std::vector<float>(4, 0.0f); }
  };

  // A package texture and whether a script ever put its own texture into that file's slot.
  struct FilterItem {
    std::shared_ptr<GLTexture> texture;
    int update = 0;
  };

  // One UV template file; each field is named for its JSON key.
  struct UVMap {
    std::vector<float> uv_new, uv_new_standard;
    std::vector<int> triangle_new, triangle_new2;
    std::vector<float> brow_uv_new, brow_uv_new_standard;
    std::vector<int> brow_triangle_new;
    std::vector<float> face_uv, face_uv2, face_uv3_extra, face_uv_extra_standard;
    std::vector<int> face_ebo3, face_ebo4_extra, face_interpolate, eye_interpolate, brow_interpolate, face_index;
    int face_img_width = 0, face_img_height = 0;
  };

  // The 21 slots: 14 layer slots, then 7 lip-mask slots.
  enum Slot {
    kBrow, kEye, kEye2, kEye3, kEye4, kPupil, kEyeLash, kLip, kEyeLiner, kBlusher, kBlusher2, kFoundation,
    kHighlight, kShadow, kLipHighlight, kLipMaskBz, kLipMaskZz, kLipMaskBiteBz, kLipMaskBiteZz,
    kLipMaskHighlightBz, kLipMaskHighlightZz, kSlotCount
  };
  static constexpr int kLayerSlots = kLipHighlight;
  struct SlotInfo {
    const char* key;
    const char* file;
  };
  static const std::array<SlotInfo, kSlotCount> kSlots;

  MakeUpController();
  ~MakeUpController();
  MakeUpController(const MakeUpController&) = delete;
  MakeUpController& operator=(const MakeUpController&) = delete;

  // ---- Script methods ----
  int LoadResource(DukValue browMeshV2, DukValue browMeshV1);
  int MakeupFilter(const DukValue& args);
  int SetParamD(std::string name, float value);
  int SetParamDV(std::string name, DukValue value);
  int SetParamTex(std::string name, DukValue texture);
  GLTexture* GetParamTex(std::string name);
  int Clear();

  // Copies the package layer textures into the layer slots and sets their flags.
  void SyncTexFlag();
  bool LoadShaderFromCurrentItem(const std::string& file_name, const std::string& key);
  bool LoadTextureFromCurrentItem(const std::string& file_name, const std::string& key, bool mipmap, int wrap_mode);

  // What it holds beyond its own object, in memory (its textures are GL storage, charged apart).
  uint64_t HeldBytes() const;

  bool SlotFlag(Slot slot) const { return tex_flags[slot]; }
  GLTexture* SlotTexture(Slot slot) const { return tex_slots[slot]; }

  std::unordered_map<std::string, std::string> shader_sources;
  MakeupParams param_;
  std::unordered_map<std::string, FilterItem> filter_items;
  UVMap uv_map, uv_map_v2, uv_map_old;
  DukValue brow_mesh_v2, brow_mesh_v1;
  std::vector<float> eye_points, eye_points_v2, eye_points_v2_standard, eye_points_old;
  std::vector<int> eye_triangles_old, brow_triangles_v2, brow_triangles_v1;
  std::vector<int> mirror_map_189, mirror_map_209;
  std::vector<float> face_points = std::vector<float>(6, 0.0f);
  std::vector<int> brow_warp_variants = {0, 2, 4, 5, 6, 8, 9};
  std::array<bool, kSlotCount> tex_flags{};
  bool has_lip_highlight_mask = false;
  std::array<GLTexture*, kSlotCount> tex_slots{};
  int makeup_index = 0;

  // Which of an item's controllers holds that item's makeup data (the renderer keeps one set a
  // item): the indices of its loaded controllers, and the current one. Each item has its own; the
  // library its own for its realm.
  struct IndexTable {
    std::vector<int> live;
    int current = 0;
  };
  // The table of the item the library works for now.
  static IndexTable& Indices();

 private:
  // The table of the item whose script made it, kept while the controller lives.
  std::shared_ptr<IndexTable> indices_;

  bool OwnsResources() const;
  // Reads the three UV files, then the lists derived from them and the brow meshes.
  void LoadUVData();
  void BuildDerivedLists();
  // A lip-mask slot's pointer from its package file.
  void ResetLipMaskSlot(Slot slot);
  GLTexture* PackageTexture(const char* file);
  // The per-face makeup draw of an owner whose makeup is on.
  int FilterFace(const DukValue& args);

  // A script texture in a slot is kept referenced while it is there, so a collection does not
  // free it under the slot.
  std::array<DukValue, kSlotCount> tex_refs;
  std::vector<int> eye_triangles_raw;  // triangle_new of uv.json as read
  // The filter's call values, kept so that a warm call refills their storage.
  std::unique_ptr<kelo::makeup::FaceFrame> call_;
};

// The makeup controller module's teardown entry: nothing is held, so it does nothing. Returns 1.
int Makeup_Controller_module_destory();
