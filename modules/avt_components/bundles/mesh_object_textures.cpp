// The textures a mesh object's "materials.json" names and the flip-books of its draw calls.
#include <cstdint>
#include <string>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/bundles/package_numbers.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using json = nlohmann::json;

// A key shorter than four characters is compared as it is, so "tex" or an empty key gives false
// and does not raise.
bool IsTextureKey(const std::string& key) { return key.compare(0, 4, "tex_") == 0; }

// A missing type and an unknown text both give kSelfPlay; a value that is not a string raises the
// JSON library's type error.
int32_t PlayType(const json& settings) {
  const json* type = JsonMember(settings, "uv_anim_type");
  const std::string text = type ? type->get<std::string>() : "SelfPlay";
  if (text == "SelfPlayOnce") return UVConfig::kSelfPlayOnce;
  if (text == "Anim") return UVConfig::kAnim;
  return UVConfig::kSelfPlay;
}

}  // namespace

// Loads the images each entry names into m_textures and sets up flip-books on the way. An entry
// gets one from an animated image or from a frame count above 1. Since "tex_" keys sort before
// "uv_anim_frame_num", an animated image claims the entry first and BuildUVConfig then turns the
// sheet down.
void MeshComponentObject::LoadTextures(CRawItem* item, bool use_low_resolution_tex) {
  const MeshComponent& component = *m_mesh_component;
  const std::string& text = component.m_materials_text;
  m_materials_json = text.empty() ? json::object() : kelo::ParseJsonText(text, "materials.json");
  auto load = [&](const std::string& file) {
    LoadTextureFromRawItem(item, file, use_low_resolution_tex, component.m_big_textures, component.m_small_textures,
                           m_textures, component.m_mipmap_count);
  };
  for (const auto& [entry, settings] : m_materials_json.items()) {
    if (!settings.is_object()) continue;
    // Keys in byte order: an entry's textures come before its "uv_anim_frame_num".
    for (const auto& [key, value] : settings.items()) {
      int32_t frames = 1;
      std::shared_ptr<GLTexture> animated;
      if (IsTextureKey(key)) {
        const std::string file = value.get<std::string>();
        load(file);
        // The loader returns nothing, so the lookup is how a failed load shows.
        const auto it = m_textures.find(file);
        if (it == m_textures.end() && !file.empty())
          KLOGW(LOG_MODULE_AVT,
                "{}: materials.json entry {} names {} \"{}\", which the package does not hold as an image; the "
                "slot takes its fallback",
                "MeshComponentObject", entry, key, file);
        if (it != m_textures.end() && it->second && it->second->animation) animated = it->second;
      } else if (key == "uv_anim_frame_num") {
        // Truncated, so 2.7 counts as 2 frames, and 1.9 as 1, which makes no flip-book.
        frames = SaturatedTrunc(PackageFloat(value), 1);
      }
      if (animated || frames > 1) BuildUVConfig(entry, settings, frames, animated);
    }
  }
  // Loaded by its fixed name, whether or not a materials entry names it.
  if (GetNameEnum() == BundleTemplateType::Avatar) load("brow.png");
  // Copies the table but shares the textures. It has to follow every load, or the brow texture
  // would be absent from it.
  m_origin_textures = m_textures;
}

// Stores a config only after all its checks pass, so a rejected entry has none and UpdateUVState
// finds m_uv_configs empty if no entry passed.
void MeshComponentObject::BuildUVConfig(const std::string& entry, const json& settings, int32_t frames,
                                        const std::shared_ptr<GLTexture>& animated) {
  if (m_uv_configs.count(entry)) {
    KLOGE(LOG_MODULE_AVT, "{}: {} has uv anim config already", "MeshComponentObject", entry);
    return;
  }
  const int32_t fps = PackageIntOr(settings, "uv_anim_fps_rate", 30);
  if (fps < 1) {
    KLOGE(LOG_MODULE_AVT, "{}: uv anim is invalid, fps = {}", "MeshComponentObject", static_cast<float>(fps));
    return;
  }
  UVConfig config;
  if (animated) {
    // The texture can also be held by the component's cache and by other mesh objects, so this
    // rate applies to them too.
    animated->SetFPS(fps);
    config.uv_anim_frame_num = animated->GetFrameCount();
    config.use_uv_sheet = false;
    m_anim_textures[entry] = animated;
  } else {
    const int32_t rows = PackageIntOr(settings, "uv_anim_row", 1);
    const int32_t columns = PackageIntOr(settings, "uv_anim_column", 1);
    // Both at least 1, and the cell count in 64 bits: a pair of negative or huge values never
    // passes as room for the frames.
    if (rows < 1 || columns < 1 || static_cast<int64_t>(rows) * columns < frames) {
      KLOGE(LOG_MODULE_AVT, "{}: uv anim is invalid, uv_anim_frame_num = {}, uv_anim_row = {}, uv_anim_column = {}",
            "MeshComponentObject", frames, rows, columns);
      return;
    }
    config.uv_anim_frame_num = frames;
    config.uv_anim_row = rows;
    config.uv_anim_column = columns;
    // The share of the sheet one cell covers: 4 rows give 0.25.
    config.row_scale = 1.0f / static_cast<float>(rows);
    config.column_scale = 1.0f / static_cast<float>(columns);
  }
  config.uv_anim_type = PlayType(settings);
  config.uv_anim_fps_rate = static_cast<float>(fps);
  m_uv_configs[entry] = config;
}

}  // namespace Controller
