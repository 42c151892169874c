// The beauty package: shader texts, images, colour filters and the face-mask mesh, read once when
// the item's script loads its controller, so the passes only look them up by key.
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace {

// Each row gives a file name in the item's archive and the key its content is stored under. The
// table itself does not say whether the file is a shader or an image: that follows from the loader
// LoadResource runs over it, which fills either shader_sources or textures.
struct FileToKey {
  const char* file;
  const char* key;
};

// Read before the heavy horizontal blur is copied to its second key.
constexpr FileToKey kLeadingShaders[] = {
    {"face_warp.glsl", "s_face_warp_shader"},
    {"face_warp2.glsl", "s_face_warp_shader2"},
    {"face_warp2_cpu.glsl", "s_face_warp_shader2_cpu"},
    {"face_color.glsl", "s_color_shader"},
    {"face_color_red.glsl", "s_color_shader_red"},
    {"face_color_whitten.glsl", "s_color_shader_whitten"},
    {"face_color_custom.glsl", "s_color_custom_shader"},
    {"face_color_custom_whitten.glsl", "s_color_custom_shader_whitten"},
    {"heavy_face_blur_v.glsl", "s_blur_mix_shader_heavy"},
    {"heavy_face_blur_h.glsl", "s_blur_shader_heavy"},
};
// Both keys end up with the same text. The source key has to appear in kLeadingShaders, because
// LoadResource copies it straight after that table and a key not yet read would yield an empty
// copy.
constexpr const char kHeavyBlurSource[] = "s_blur_shader_heavy";
constexpr const char kHeavyBlurCopy[] = "s_heavy_blur_h";

// The keys are distinct, so the order of the rows does not matter; a repeated key would replace
// the earlier text. A file that cannot be read leaves an empty text under its key and does not
// stop the load.
constexpr FileToKey kShaders[] = {
    {"heavy_blur_v.glsl", "s_heavy_blur_v"},
    {"heavy_blur_mix.glsl", "s_heavy_blur_mix"},
    {"clear_blur.glsl", "s_clear_blur"},
    {"face_blur_mix.glsl", "s_clear_blur_mix"},
    {"face_mix_nonblur_sharpen.glsl", "s_nonblur_sharpen_mix"},
    {"face_blur_mix_mask.glsl", "s_clear_blur_mix_mask"},
    {"surfaceblur_mix_mask.glsl", "s_surfaceblur_mix_mask"},
    {"eye_brighten.glsl", "s_eye_brighten_shader"},
    {"eye_brighten_v2.glsl", "s_eye_brighten_v2_shader"},
    {"tooth_whiten.glsl", "s_tooth_whiten_shader"},
    {"beautify_fs.glsl", "s_pouch"},
    {"beautify_v2_fs.glsl", "s_pouch_v2"},
    {"lumora_wanghong.glsl", "s_lumora_wanghong_shader"},
    {"lumora_nvshen.glsl", "s_lumora_nvshen_shader"},
    {"lumora_ziran.glsl", "s_lumora_ziran_shader"},
    {"lumora_wanghong_cpu.glsl", "s_lumora_wanghong_shader_cpu"},
    {"lumora_nvshen_cpu.glsl", "s_lumora_nvshen_shader_cpu"},
    {"lumora_ziran_cpu.glsl", "s_lumora_ziran_shader_cpu"},
    {"warp_update_forNN.glsl", "s_adjust_warp_shader_update_forNN"},
    {"warp_update_forNN_empty.glsl", "s_adjust_warp_shader_update_forNN_empty"},
    {"face_threed.glsl", "s_face_threed_shader"},
    {"f1.glsl", "k_s_f_mp_1"},
    {"v1.glsl", "k_s_v_mp_1"},
    {"f2.glsl", "k_s_f_mp_2"},
    {"v2.glsl", "k_s_v_mp_2"},
    {"f5_sharp.glsl", "k_s_f_mp_3_sharp"},
    {"f5_sharp_mask.glsl", "k_s_f_mp_3_sharp_mask"},
    {"v5.glsl", "k_s_v_mp_3"},
    {"32ea.glsl", "k_scale_vs"},
    {"out.glsl", "k_scale_fs"},
    {"guass_vs.glsl", "k_gauss_vs"},
    {"guass_fs.glsl", "k_gauss_fs"},
    {"guass_v2_vs.glsl", "k_gauss_v2_vs"},
    {"guass_v2_fs.glsl", "k_gauss_v2_fs"},
    {"combine_fs.glsl", "k_combine_fs"},
    {"surfaceblur.vs.glsl", "k_s_v_surfaceblur"},
    {"surfaceblur.fs.glsl", "k_s_f_surfaceblur"},
    {"surfaceblur.low.vs.glsl", "k_s_v_surfaceblur_low"},
    {"surfaceblur.low.fs.glsl", "k_s_f_surfaceblur_low"},
    {"surfaceblur_pre.vs.glsl", "k_s_v_surfaceblur_pre"},
    {"surfaceblur_pre.fs.glsl", "k_s_f_surfaceblur_pre"},
    {"surfaceblur_pre_enlighten.vs.glsl", "k_s_v_surfaceblur_pre_enlighten"},
    {"surfaceblur_pre_enlighten.fs.glsl", "k_s_f_surfaceblur_pre_enlighten"},
    {"image_global_gaussian_vs.glsl", "s_image_gaussian_vs_shader"},
    {"image_global_gaussian_fs.glsl", "s_image_gaussian_fs_shader"},
    {"image_global_erode_dilate_fs.glsl", "s_image_global_erode_dilate_fs_shader"},
    {"image_vs.glsl", "s_image_vs"},
    {"image_fs.glsl", "s_image_fs"},
    {"image_merge_skin_mask_fs.glsl", "s_image_merge_skin_mask_fs"},
    {"face_color_custom_whitten_only.glsl", "s_color_custom_shader_whitten_only"},
    {"face_color_custom_only.glsl", "s_color_custom_shader_only"},
    {"face_delspot.glsl", "s_face_delspot_shader"},
    {"face_color_whitten_beautify.glsl", "s_face_color_whitten_beautify"},
    {"face_color_custom_whitten_beautify.glsl", "s_face_color_custom_whitten_beautify"},
    {"face_color_custom_clarity_beautify.glsl", "s_face_color_custom_clarity_beautify"},
    {"image_diff_fs.glsl", "s_image_diff_fs_shader"},
    {"image_smooth_fs.glsl", "s_image_smooth_fs_shader"},
    {"image_boxfilter_vs.glsl", "image_boxfilter_vs"},
    {"image_boxfilter_fs.glsl", "image_boxfilter_fs"},
};

// Read after the colour filters.
constexpr FileToKey kMaskShaders[] = {
    {"f_shader_mask.glsl", "k_f_shader_mask"},
    {"v_shader_mask.glsl", "k_v_shader_mask"},
    {"f_shader_mask2.glsl", "k_f_shader_mask2"},
};

// No mipmaps, clamped to the edge.
constexpr FileToKey kFixedImages[] = {
    {"face_mask.png", "tex_mask"},
    {"face_mask_v2.png", "tex_mask_v2"},
    {"face_mask_ertou.png", "tex_ertou"},
    {"face_mask_standard.png", "tex_mask_standard"},
    {"face_mask_v2_standard.png", "tex_mask_v2_standard"},
    {"face_mask_ertou_standard.png", "tex_ertou_standard"},
    {"black.png", "tex_dummy_mask"},
    {"white.jpg", "tex_white_mask"},
    {"lut2.png", "tex_teeth_lut"},
    {"curve1.png", "curve1"},
    {"eye_curve.jpg", "eye_curve"},
    {"threed_curve.jpg", "threed_curve"},
    {"threed_mask.png", "threed_mask"},
    {"threed_mask_standard.png", "threed_mask_standard"},
    {"delspot_mask.png", "delspot_mask"},
};

// An object with one member per filter, whose name becomes the texture key. "path" is required in
// each entry; the members in kFilterFields are optional.
constexpr const char kFilterConfigFile[] = "filter_config.json";
constexpr const char kFaceMaskFile[] = "face_mask.json";
constexpr const char kFaceWarpFile[] = "face_warp.json";  // read by the feature warp

// The standard face the face-mask points are laid out on, and the mask mesh: the first 73
// landmarks, then one placed point per face_uv point from 73 on, then a ring of 29.
constexpr int kFirstExtraPoint = 73;
// Multiplying a 0..1 uv by these gives a position on the standard face: (0.5, 0.25) becomes (270,
// 240). The mask draws in the stages pass the same 540 by 960, so the two pairs have to change
// together.
constexpr float kStandardFaceWidth = 540.f;
constexpr float kStandardFaceHeight = 960.f;
// The same 73 as kFirstExtraPoint: the placed points start where the landmarks end. Changing only
// one of them would shift the indices against the points.
constexpr size_t kMaskMeshLandmarks = 73;
constexpr size_t kMaskMeshRing = 29;

using FilterItem = BeautificationController::FilterItem;

// The optional members of a filter entry, in the order they are read.
struct FilterField {
  // One of the two member pointers is set in each row. LoadFilters tests as_int first and
  // otherwise writes through as_float, so a row with both null would write through a null member
  // pointer.
  const char* member;
  int FilterItem::*as_int;
  float FilterItem::*as_float;
};
// A member that an entry lacks leaves that field of its FilterItem as it was.
constexpr FilterField kFilterFields[] = {
    {"type", &FilterItem::type, nullptr},
    {"filter_scale", nullptr, &FilterItem::filter_scale},
    {"filter_index", &FilterItem::filter_index, nullptr},
    {"filter_raw", &FilterItem::filter_raw, nullptr},
    {"filter_col", &FilterItem::filter_col, nullptr},
    {"filter_dim", &FilterItem::filter_dim, nullptr},
};

// Reads through the item whose script is running, so it has to be called while that item is
// current. No item or no archive gives an empty vector, which callers see just like an empty file.
std::vector<unsigned char> ReadCurrentItemFile(const std::string& file) {
  CRawItem* item = g_context.ScriptItem();
  if (!item || !item->m_archive) return {};
  return item->m_archive->ReadAll(file);
}

// A JSON file of the current item whose top level is an object; runs body on it. An absent,
// empty or malformed file, or an exception of body, is logged with the file's name: false.
template <typename Body>
bool ReadJsonObject(const char* file, Body&& body) {
  try {
    const std::vector<unsigned char> bytes = ReadCurrentItemFile(file);
    const nlohmann::json doc = kelo::ParseJsonText(kelo::TextOf(bytes), "");
    // Without this check an empty array would pass as a filter list with no entries, since items()
    // walks arrays too.
    if (!doc.is_object()) throw std::invalid_argument("the top level is not an object");
    body(doc);
    return true;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "BeautificationController::LoadResource {} failed: {}", file, e.what());
    return false;
  }
}

// A number, or a boolean as 1 or 0; anything else throws the reader's type error.
double JsonNumber(const nlohmann::json& value) {
  // get<double> rejects a boolean with a type error, so true and false are converted first. A
  // "filter_raw" of true thus arrives as 1.
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  return value.get<double>();
}

// Triangle indices of the face-mask mesh: each must name one of its points. A list with an index
// outside the mesh is dropped whole, so a mask pass draws nothing rather than reading past it.
std::vector<uint16_t> MeshIndices(const std::vector<double>& indices, size_t points, const char* name) {
  std::vector<uint16_t> out;
  out.reserve(indices.size());
  for (double index : indices) {
    // The range is tested before the cast, since converting a double that does not fit uint16_t is
    // undefined. The negated form also turns away NaN. With 109 points, 108 passes and 109 or -0.5
    // fails; a fraction such as 12.7 passes and is cut to 12.
    if (!(index >= 0.0 && index < static_cast<double>(points) && index < 65536.0)) {
      KLOGW(LOG_MODULE_KELO_BEAUTY, "BeautificationController::LoadResource {} index {} outside the {} mesh points, dropped",
            name, index, points);
      return {};
    }
    out.push_back(static_cast<uint16_t>(index));
  }
  return out;
}

}  // namespace

// The key is created even when the file is absent, so a later lookup finds an empty text. On a
// repeated load the new text replaces the old one. The result says whether there is any text;
// LoadResource does not use it.
bool BeautificationController::LoadShaderFromCurrentItem(std::string file, std::string key) {
  const std::vector<unsigned char> bytes = ReadCurrentItemFile(file);
  std::string& text = shader_sources[key];
  text.assign(bytes.begin(), bytes.end());
  return !text.empty();
}

// On failure the map is not touched: no entry is made for a new key, and an existing one keeps its
// texture.
bool BeautificationController::LoadTextureFromCurrentItem(std::string file, std::string key, bool mipmap, int wrap) {
  std::shared_ptr<GLTexture> texture = LoadTextureReal(g_context.ScriptItem(), file, mipmap ? 1 : 0, wrap, -1);
  if (!texture) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "load texture failed!");
    return false;
  }
  // Only the texture member is replaced, so filter fields already stored under this key survive.
  textures[key].texture = std::move(texture);
  return true;
}

// The names are cleared first, so a repeated load does not list a filter twice. If an entry
// throws, the names and textures of the entries before it remain and the result is false.
bool BeautificationController::LoadFilters() {
  filter_names.clear();
  return ReadJsonObject(kFilterConfigFile, [this](const nlohmann::json& config) {
    for (const auto& [name, entry] : config.items()) {
      // An entry without "path" throws and ends the whole filter load, while an image that fails
      // to load is only logged and its fields are still read.
      LoadTextureFromCurrentItem(entry.at("path").get<std::string>(), name, false, 0);
      for (const FilterField& field : kFilterFields) {
        const auto member = entry.find(field.member);
        if (member == entry.end()) continue;
        // The subscript creates the entry if the image did not load. It therefore sits after the
        // test for the member, so that an entry with nothing to store does not create one.
        FilterItem& item = textures[name];
        const double value = JsonNumber(*member);
        // Values pass through double, which holds every 32-bit integer exactly, so a filter_index
        // of 3 comes out as 3.
        if (field.as_int) item.*field.as_int = TruncateToInt32(value);
        else item.*field.as_float = static_cast<float>(value);
      }
      // Those filter_name takes: an entry with neither an image nor a field makes none. The
      // reader keeps an object's keys sorted.
      if (textures.count(name)) filter_names.push_back(name);
    }
  });
}

// face_uv, face_ebo, face_ebo2 and face_ebo3 are required; a missing one throws and gives false,
// with the fields assigned up to then keeping their new values.
bool BeautificationController::LoadFaceMask() {
  return ReadJsonObject(kFaceMaskFile, [this](const nlohmann::json& mask) {
    face_uv = mask.at("face_uv").get<std::vector<float>>();
    std::vector<double> ebo = mask.at("face_ebo").get<std::vector<double>>();
    const std::vector<double> ebo2 = mask.at("face_ebo2").get<std::vector<double>>();
    face_extra_points.clear();
    // face_uv is a flat list of u, v pairs: 160 floats are 80 points, so the loop adds points 73
    // to 79. With 73 points or fewer it adds none.
    const size_t points = face_uv.size() / 2;
    for (size_t i = kFirstExtraPoint; i < points; ++i) {
      face_extra_points.push_back(face_uv[2 * i] * kStandardFaceWidth);
      face_extra_points.push_back(face_uv[2 * i + 1] * kStandardFaceHeight);
    }
    std::vector<double> ebo3 = mask.at("face_ebo3").get<std::vector<double>>();
    // The face_ebo2 triangles belong to both meshes, so they are appended to each list and not
    // stored by themselves.
    ebo.insert(ebo.end(), ebo2.begin(), ebo2.end());
    ebo3.insert(ebo3.end(), ebo2.begin(), ebo2.end());
    // Seven placed points, held as 14 floats, give 73 + 7 + 29 = 109 points, so indices 0 to 108
    // are valid.
    const size_t meshPoints = kMaskMeshLandmarks + face_extra_points.size() / 2 + kMaskMeshRing;
    // The lists are checked after the shared triangles are appended, so one bad index in face_ebo2
    // empties both, while one in face_ebo or face_ebo3 empties only its own.
    face_ebo = MeshIndices(ebo, meshPoints, "face_ebo");
    face_ebo3 = MeshIndices(ebo3, meshPoints, "face_ebo3");
    if (mask.contains("face_uv_standard")) face_uv_standard = mask.at("face_uv_standard").get<std::vector<float>>();
  });
}

// Returns 1 when the filters, the face mask and the warp data are all read, otherwise 0. A missing
// shader or fixed image does not make it fail. Nothing is rolled back on 0: what was read before
// the failure stays in the maps.
int BeautificationController::LoadResource() {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::LoadResource begin");
  try {
    for (const FileToKey& row : kLeadingShaders) LoadShaderFromCurrentItem(row.file, row.key);
    shader_sources[kHeavyBlurCopy] = shader_sources[kHeavyBlurSource];
    for (const FileToKey& row : kShaders) LoadShaderFromCurrentItem(row.file, row.key);
    if (!LoadFilters()) return 0;
    for (const FileToKey& row : kMaskShaders) LoadShaderFromCurrentItem(row.file, row.key);
    // These come after the filters, so if a filter's name equals one of these keys, the fixed
    // image takes the place of the filter's texture.
    for (const FileToKey& row : kFixedImages) LoadTextureFromCurrentItem(row.file, row.key, false, 0);
    if (!LoadFaceMask()) return 0;
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "BeautificationController::LoadResource failed: {}", e.what());
    return 0;
  }
  try {
    // It has its own try so that the log line can name the warp file.
    beauty_warp.LoadResource();
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "BeautificationController::LoadResource {} failed: {}", kFaceWarpFile, e.what());
    return 0;
  }
  // Reached only after a complete load. With beauty_mask_v at 0 the mask stages pick the plain
  // templates, not the standard ones.
  params.warp_mask_v = 0.f;
  params.beauty_mask_v = 0.f;
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautificationController::LoadResource end");
  return 1;
}
