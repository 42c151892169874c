// The makeup controller's life: construction, the makeup index protocol, resource loading and the
// ownership test of the per-face filter.
#include "modules/makeup/makeup_controller.h"

#include <algorithm>

#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "common/zip_file.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/makeup/makeup_filter.h"
#include "modules/webgl/ngl_namespaces.h"
#include "utils/held_bytes.h"
#include "utils/log.h"
#include "utils/str_tool.h"

namespace {

// The slot holds the table by a pointer of its own, so each controller can keep its item's.
struct KeptIndexTable {
  std::shared_ptr<MakeUpController::IndexTable> table = std::make_shared<MakeUpController::IndexTable>();
};

// The package's shader files, in loading order.
constexpr const char* kShaderFiles[] = {
    "v2.glsl",        "v3.glsl",        "f_brow_color.glsl", "f_brow_color_v2.glsl", "f_face_color.glsl",
    "f_eye_color.glsl", "f_eye_color_v2.glsl", "f_lip2.glsl", "lip_v.glsl",    "lip_f.glsl",
    "lip_f2.glsl",    "gloss_blur.glsl", "lip_mergegloss.glsl", "gloss_v.glsl", "lip_hp1.glsl",
    "lip_hp2.glsl",   "lip_hp3.glsl",   "lip_new.glsl",     "f_shader.glsl",   "occu_shader.glsl",
    "v_shader2.glsl", "v_shader3.glsl", "pupil_v.glsl",     "pupil_f.glsl",
};

// The package's images, in loading order; `slot` is the lip-mask slot that takes the image right
// after its load, `highlight` marks the image whose success is the highlight-mask flag.
struct TextureRow {
  // The file name is also the key under which the loaded texture is stored in filter_items.
  const char* file;
  // -1 means that no lip-mask slot takes this image.
  int slot = -1;
  bool highlight = false;
};
using C = MakeUpController;
const TextureRow kTextureFiles[] = {
    {"4.png"}, {"l2.png"}, {"l3.png"}, {"eyepupil.png"}, {"eyeLiner.png"}, {"eyeLash.png"}, {"brow.png"},
    {"eye.png"}, {"eye2.png"}, {"eye3.png"}, {"eye4.png"}, {"lip_top2.png"}, {"mouth_highlight.png"},
    {"zhuangrong_sh.png"}, {"zhuangrong_sh2.png"}, {"zhuangrong_fd.png"}, {"zhuangrong_gg.png"},
    {"zhuangrong_yy.png"}, {"lip_bz.png", C::kLipMaskBz}, {"lip_bz2.png", C::kLipHighlight}, {"gloss_lut.png"},
    {"lip_zz.png", C::kLipMaskZz}, {"lip_bite_bz.png", C::kLipMaskBiteBz},
    {"lip_highlight_bz.png", C::kLipMaskHighlightBz, true}, {"lip_highlight_zz.png", C::kLipMaskHighlightZz},
    {"lip_bite_zz.png", C::kLipMaskBiteZz}, {"lip_level.png"}, {"shimmer.png"}, {"eye_mask.png"},
    {"face_occu_blur.png"}, {"lip_bz_standard.png"}, {"lip_zz_standard.png"}, {"lip_bite_bz_standard.png"},
    {"lip_bite_zz_standard.png"}, {"lip_highlight_bz_standard.png"}, {"lip_highlight_zz_standard.png"},
    {"lip_bz2_standard.png"}, {"eye_mask_standard.png"},
};
// Adding or removing a file means changing these counts too, so a row lost by accident stops the
// build.
static_assert(std::size(kShaderFiles) == 24 && std::size(kTextureFiles) == 38);

// Brow points of one brow; the second brow's triangles address the copy after them.
constexpr int kBrowMeshPoints = 61;

// A mirror map from runs: {a, b, -1, -1} reverses a..b, {a, b, c, d} swaps a..b with c..d.
struct Run {
  // Both ends of a range are inclusive, and a swap needs two ranges of equal length because only
  // a..b sets the number of steps.
  int a, b, c, d;
};
// These runs cover 0 to 74 without a gap. Each tail below continues from 75 to the last point of
// its own layout, 188 or 208.
constexpr Run kMirrorCommon[] = {{0, 14, -1, -1},  {15, 20, 21, 26}, {27, 30, 31, 34}, {35, 43, -1, -1},
                                 {44, 45, -1, -1}, {46, 52, -1, -1}, {53, 57, -1, -1}, {58, 60, -1, -1},
                                 {61, 63, -1, -1}, {64, 64, -1, -1}, {65, 72, -1, -1}, {73, 74, -1, -1}};
constexpr Run kMirror189[] = {{75, 87, 88, 100},   {101, 116, 117, 132}, {133, 149, -1, -1},
                              {150, 160, -1, -1}, {161, 177, -1, -1},  {178, 188, -1, -1}};
constexpr Run kMirror209[] = {{75, 96, 97, 118},   {119, 131, 132, 144}, {145, 161, -1, -1},
                              {162, 178, -1, -1}, {179, 193, -1, -1},  {194, 208, -1, -1}};

template <size_t N>
void ApplyRuns(std::vector<int>& map, const Run (&runs)[N]) {
  // A reversal such as {0, 14, -1, -1} sends 0 to 14, 14 to 0 and leaves 7 on itself. A swap such
  // as {15, 20, 21, 26} sends 15 to 21 and 21 back to 15.
  for (const Run& r : runs) {
    // A reversal walks its whole range, so both partners get written by the one assignment; a swap
    // walks only the first range and must write both directions.
    for (int k = 0; k <= r.b - r.a; ++k) {
      if (r.c < 0) {
        map[size_t(r.a + k)] = r.b - k;
      } else {
        map[size_t(r.a + k)] = r.c + k;
        map[size_t(r.c + k)] = r.a + k;
      }
    }
  }
}

template <size_t N>
std::vector<int> MirrorMap(size_t points, const Run (&tail)[N]) {
  // The zero fill is only a start value: the common runs and the matching tail together write
  // every entry. Because each pair points at each other, applying the map twice returns the
  // original index.
  std::vector<int> map(points, 0);
  ApplyRuns(map, kMirrorCommon);
  ApplyRuns(map, tail);
  return map;
}

// ebo_final of a brow mesh, then each index plus the point count of one brow; a value that is no
// object gives an empty list without asking the engine.
std::vector<int> BrowTriangles(const DukValue& mesh) {
  if (!mesh.is_object()) return {};
  std::vector<int> triangles = mesh["ebo_final"].asVector<int>();
  // The whole list is checked before any copying, and one bad index drops all of it, since
  // removing a single entry would shift the grouping of the triangles after it. Valid values are 0
  // to 60.
  for (int index : triangles) {
    if (index < 0 || index >= kBrowMeshPoints) {
      KLOGW(LOG_MODULE_KELO_BEAUTY, "makeupController::LoadResource ebo_final index {} outside the brow, dropped", index);
      return {};
    }
  }
  // The size is taken first because the loop appends to the list it reads. {0, 1, 2} becomes {0,
  // 1, 2, 61, 62, 63}, and the largest possible index is 121.
  const size_t n = triangles.size();
  for (size_t i = 0; i < n; ++i) triangles.push_back(triangles[i] + kBrowMeshPoints);
  return triangles;
}

}  // namespace

MakeUpController::IndexTable& MakeUpController::Indices() {
  // Looks the table up for the current owner on each call, whereas a controller goes on using the
  // table it took at construction.
  return *kelo::webgl::KeptFor<KeptIndexTable>(kelo::webgl::CurrentOwner()).table;
}

// The mirror maps are built once here. The index table is shared by pointer, so the destructor can
// still reach the right one even if another owner is current by then.
MakeUpController::MakeUpController()
    : mirror_map_189(MirrorMap(189, kMirror189)),
      mirror_map_209(MirrorMap(209, kMirror209)),
      indices_(kelo::webgl::KeptFor<KeptIndexTable>(kelo::webgl::CurrentOwner()).table) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "makeupController::makeupController called");
}

namespace {

// HeldBytes calls this for all three UV maps, so a list added to UVMap must be added here to be
// counted.
uint64_t UVMapBytes(const MakeUpController::UVMap& m) {
  return kelo::ListBytes(m.uv_new, m.uv_new_standard, m.triangle_new, m.triangle_new2, m.brow_uv_new,
                         m.brow_uv_new_standard, m.brow_triangle_new, m.face_uv, m.face_uv2, m.face_uv3_extra,
                         m.face_uv_extra_standard, m.face_ebo3, m.face_ebo4_extra, m.face_interpolate,
                         m.eye_interpolate, m.brow_interpolate, m.face_index);
}

uint64_t ParamBytes(const MakeUpController::MakeupParams& p) {
  return kelo::ListBytes(p.fix_makeup_data, p.makeup_lip_color, p.makeup_lip_color2, p.makeup_lip_color_v2,
                         p.makeup_eye_color, p.makeup_eye_color2, p.makeup_eye_color3, p.makeup_eye_color4,
                         p.makeup_eyeLiner_color, p.makeup_eyelash_color, p.makeup_eyeBrow_color,
                         p.makeup_blusher_color, p.makeup_blusher_color2, p.makeup_foundation_color,
                         p.makeup_highlight_color, p.makeup_shadow_color, p.makeup_pupil_color);
}

}  // namespace

// Sums what the controller's texts and lists hold, for accounting only; nothing is changed.
uint64_t MakeUpController::HeldBytes() const {
  const auto texts = [](const std::string& key, const std::string& text) { return kelo::ListBytes(key, text); };
  // Only the key is counted for a filter item; the texture it refers to is left out of the sum.
  const auto items = [](const std::string& key, const FilterItem&) { return kelo::ListBytes(key); };
  return kelo::MapBytes(shader_sources, texts) + kelo::MapBytes(filter_items, items) + ParamBytes(param_) +
         UVMapBytes(uv_map) + UVMapBytes(uv_map_v2) + UVMapBytes(uv_map_old) +
         kelo::ListBytes(eye_points, eye_points_v2, eye_points_v2_standard, eye_points_old, eye_triangles_old,
                         brow_triangles_v2, brow_triangles_v1, mirror_map_189, mirror_map_209, face_points,
                         brow_warp_variants, eye_triangles_raw);
}

MakeUpController::~MakeUpController() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "makeupController::~makeupController called");
  // A controller that never loaded has no entry in the list, so the search may find nothing and
  // the erase must be conditional.
  std::vector<int>& live = indices_->live;
  const auto listed = std::find(live.begin(), live.end(), makeup_index);
  if (listed != live.end()) live.erase(listed);
  // If this controller was the owner, ownership falls to nobody: live indices start at 1, so none
  // equals 0. Another controller becomes owner only through a load of its own.
  if (indices_->current == makeup_index) indices_->current = 0;
}

// The test for an empty list matters because an index of 0 would match a current index of 0 when
// nothing is loaded.
bool MakeUpController::OwnsResources() const { return !indices_->live.empty() && makeup_index == indices_->current; }

bool MakeUpController::LoadShaderFromCurrentItem(const std::string& file_name, const std::string& key) {
  CRawItem* item = g_context.ScriptItem();
  std::vector<unsigned char> bytes;
  if (item && item->m_archive) bytes = item->m_archive->ReadAll(file_name);
  // The entry is created or overwritten even when there is no item, no archive or no content, so a
  // failed read leaves an empty text under the key and not the previous source.
  std::string& text = shader_sources[key];
  text.assign(bytes.begin(), bytes.end());
  return !text.empty();
}

bool MakeUpController::LoadTextureFromCurrentItem(const std::string& file_name, const std::string& key, bool mipmap,
                                                  int wrap_mode) {
  std::shared_ptr<GLTexture> texture = LoadTextureReal(g_context.ScriptItem(), file_name, mipmap ? 1 : 0,
                                                       wrap_mode, -1);
  if (!texture) {
    // The lowered name is for the log line alone; the load and the key use the name as given.
    std::string lowered = file_name;
    StrTool::ToLower(lowered);
    KLOGW(LOG_MODULE_KELO_BEAUTY, "load texture failed!:{}", lowered);
    return false;
  }
  // Reached only on success, so a failed load leaves any texture already stored under the key in
  // place.
  filter_items[key].texture = std::move(texture);
  return true;
}

// Returns 1 after a load and 0 when it is refused. The work runs in a fixed order: files, UV data,
// brow meshes, derived lists, and the index last, so the controller becomes owner only once
// everything else is set.
int MakeUpController::LoadResource(DukValue browMeshV2, DukValue browMeshV1) {
  KLOGD(
      LOG_MODULE_KELO_BEAUTY,
      "makeupController::LoadResource begin g_context.makeup_cover_resource:{},makeup_index:{},makeup_current_index:{}",
      g_context.MakeupCoverResource(), makeup_index, indices_->current);
  std::vector<int>& live = indices_->live;
  // One live controller under this owner is enough to refuse another load, even a repeat by the
  // same one, unless covering is switched on. The refusal comes before any member is changed.
  if (!live.empty() && !g_context.MakeupCoverResource()) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "LoadResource has load makeup Resource");
    return 0;
  }
  // Results are not checked, so a missing shader leaves an empty source and loading goes on.
  for (const char* file : kShaderFiles) LoadShaderFromCurrentItem(file, file);
  for (const TextureRow& row : kTextureFiles) {
    const bool loaded = LoadTextureFromCurrentItem(row.file, row.file, false, 0);
    // The flag is assigned, not just raised, so loading again from a package without this image
    // clears it.
    if (row.highlight) has_lip_highlight_mask = loaded;
    // Runs even when the image failed to load, so the slot is always settled again from whatever
    // filter_items then holds.
    if (row.slot >= 0) ResetLipMaskSlot(static_cast<Slot>(row.slot));
  }
  SyncTexFlag();
  LoadUVData();
  brow_mesh_v2 = std::move(browMeshV2);
  brow_mesh_v1 = std::move(browMeshV1);
  KLOGD(LOG_MODULE_KELO_BEAUTY, "makeupController::LoadResource end");
  BuildDerivedLists();
  // Reads the members, because the parameters were moved from above.
  brow_triangles_v2 = BrowTriangles(brow_mesh_v2);
  brow_triangles_v1 = BrowTriangles(brow_mesh_v1);
  // The four mask values return to zero and need_init is raised, so values from an earlier load do
  // not carry over.
  param_.brow_mask_v = param_.eye_mask_v = param_.lip_mask_v = param_.face_mask_v = 0.0f;
  param_.need_init = 1.0f;

  // A controller that loads again gives up its earlier index, so the list names each live
  // controller at most once.
  const auto previous = std::find(live.begin(), live.end(), makeup_index);
  // Must come before the maximum is taken and the new index is added, or the old entry would stay
  // listed with no controller behind it.
  if (makeup_index != 0 && previous != live.end()) live.erase(previous);
  // With an empty list there is no element to take a maximum from, so the count continues from the
  // current index.
  const int largest = live.empty() ? indices_->current : *std::max_element(live.begin(), live.end());
  // The new index is above every live one and above this controller's own old one. With live {1,
  // 2}, a reload by controller 1 leaves {2}, gives it index 3 and ends with {2, 3}.
  makeup_index = std::max(largest, makeup_index) + 1;
  // This takes ownership from the previous controller: it keeps its resources and its place in the
  // list, but OwnsResources now fails for it.
  indices_->current = makeup_index;
  live.push_back(makeup_index);
  return 1;
}

int MakeUpController::MakeupFilter(const DukValue& args) {
  // Ownership is tested before the on switch, so a controller that lost it returns 0 even with
  // makeup off.
  if (!OwnsResources()) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "MakeupFilter has not load resource makeup_index:{},makeup_current_index:{}",
          makeup_index, indices_->current);
    return 0;
  }
  // Makeup switched off counts as success: the caller gets 1 although nothing was drawn, which
  // sets it apart from the missing-resource case.
  if (param_.is_makeup_on == 0.0f) {
    KLOGI(LOG_MODULE_KELO_BEAUTY, "makeup closed!!!");
    return 1;
  }
  return FilterFace(args);
}
