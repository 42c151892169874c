#include "core/raw_lite_item.h"

#include <nlohmann/json.hpp>

#include "common/zip_file.h"
#include "core/gl/gl_texture.h"
#include "core/gl/made_for_items.h"
#include "core/item_factory.h"
#include "core/mesh/bs_bulk_data.h"
#include "modules/global/blendshape/blendshape_script.h"
#include "utils/load_quality.h"
#include "utils/str_tool.h"

namespace {

constexpr const char* kImageSuffixes[] = {".ktx", ".png", ".webp", ".dds"};

bool IsImageName(const std::string& lower) {
  for (const char* suffix : kImageSuffixes)
    if (StrTool::HasSuffix(lower, suffix)) return true;
  return false;
}

std::string Text(CVeraRUD::CZipFile& archive, const char* name) {
  const std::vector<unsigned char> bytes = archive.ReadAll(name);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::shared_ptr<CRawLiteItem> CRawLiteItem::FromArchive(const std::shared_ptr<CVeraRUD::CZipFile>& archive) {
  auto item = std::make_shared<CRawLiteItem>();
  {
    kelo::StageTimer stage("timer_create_jsobject");
    struct Field {
      const char* entry;
      std::string CRawLiteItem::*text;
    };
    static constexpr Field kTexts[] = {
        {"avatar.json", &CRawLiteItem::m_avatar_json},     {"globals.json", &CRawLiteItem::m_globals_json},
        {"materials.json", &CRawLiteItem::m_materials_json}, {"boneMap.json", &CRawLiteItem::m_bone_map_json},
        {"dynamicBone.json", &CRawLiteItem::m_dynamic_bone_json}, {"info.json", &CRawLiteItem::m_info_json},
        {"builtin_info.json", &CRawLiteItem::m_builtin_info_json},
    };
    for (const Field& f : kTexts) (*item).*f.text = Text(*archive, f.entry);
    if (!item->m_avatar_json.empty()) {
      auto bulk = std::make_shared<kelo::CBSBulkData>();
      auto header = std::make_shared<nlohmann::json>();
      // The loader gets a reader of its own over the same package bytes.
      auto reader = std::make_shared<CVeraRUD::CZipFile>(*archive);
      if (!kelo::LoadBlendshapeHelper(reader, "avatar.bin", item->m_avatar_json, *bulk, item->m_feature_pos, *header))
        return nullptr;
      item->m_bs_bulk_data = std::move(bulk);
      item->m_bs_header = std::move(header);
    }
  }
  kelo::StageTimer stage("timer_preload_image");
  const imgTool::LoadQuality quality = imgTool::CurrentLoadQuality();
  // Made away from the global mutex; each item that takes one is charged for it then.
  const kelo::ChargedByMaker by_host;
  for (const std::string& name : archive->AllFileNames()) {
    std::string lower = name;
    StrTool::ToLower(lower);
    if (!IsImageName(lower)) continue;
    kelo::StageTimer load("timer_load_image_fast");
    // Decoded by content; an empty or undecodable entry gives no texture and is left out.
    std::shared_ptr<GLTexture> texture = GLTexture::New(archive, name, 1, 0, quality, -1);
    if (texture) item->m_preparsed_images[lower] = std::move(texture);
  }
  return item;
}
