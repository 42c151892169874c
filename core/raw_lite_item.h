// A lite item: a signed package unpacked without a script, whose images were decoded and whose
// avatar JSON texts were read when it was made. Filled once, then only read.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class GLTexture;
namespace CVeraRUD {
class CZipFile;
}
namespace kelo {
class CBSBulkData;
}

class CRawLiteItem {
 public:
  // The images and texts of the archive; null when its blendshape data does not load.
  static std::shared_ptr<CRawLiteItem> FromArchive(const std::shared_ptr<CVeraRUD::CZipFile>& archive);

  // Lower-case package file name -> decoded texture (GL object made on first use).
  std::map<std::string, std::shared_ptr<GLTexture>> m_preparsed_images;
  // Blendshape data of "avatar.bin" under the "avatar.json" header; absent without that header.
  std::shared_ptr<kelo::CBSBulkData> m_bs_bulk_data;
  std::shared_ptr<nlohmann::json> m_bs_header;
  std::vector<float> m_feature_pos;
  // Entry texts as stored in the package; empty when the entry is missing.
  std::string m_avatar_json;
  std::string m_globals_json;
  std::string m_materials_json;
  std::string m_bone_map_json;
  std::string m_dynamic_bone_json;
  std::string m_info_json;
  std::string m_builtin_info_json;
};
