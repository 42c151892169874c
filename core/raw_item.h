// One loaded item: its package archive, textures, bound items and owned assets. Its script
// object is kept by the context, keyed by the record's address.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GLTexture;
namespace CVeraRUD {
class CZipFile;
}
namespace kelo {
class ScriptRealm;
}

class CRawItem {
 public:
  // An object the item owns; kinds 0 (mesh component) and 1 (mesh object) are deleted with it.
  struct Asset {
    struct Object {
      virtual ~Object() = default;
    };
    Object* object = nullptr;
    int kind = 0;
  };

  CRawItem() = default;
  explicit CRawItem(std::shared_ptr<CVeraRUD::CZipFile> archive) : m_archive(std::move(archive)) {}
  ~CRawItem();
  CRawItem(const CRawItem&) = delete;
  CRawItem& operator=(const CRawItem&) = delete;

  // The first owned object of that kind that is a T, handed over once: the record keeps a null
  // pointer and the caller owns the object. Null when there is none.
  template <class T>
  T* TakeAsset(int kind) {
    for (Asset& asset : m_assets) {
      if (asset.kind != kind || !asset.object) continue;
      if (T* object = dynamic_cast<T*>(asset.object)) {
        asset.object = nullptr;
        return object;
      }
    }
    return nullptr;
  }

  std::shared_ptr<CVeraRUD::CZipFile> m_archive;
  std::string m_type;
  std::map<std::string, std::shared_ptr<GLTexture>> m_preload_textures;
  std::vector<std::shared_ptr<GLTexture>> m_big_textures;
  std::vector<std::shared_ptr<CRawItem>> m_avatar_bound_items;
  int m_version = 0;
  int m_handle = -1;
  // A bundle's kind, for the lines that name the item; empty for other items, which those lines
  // name by their script object's "name" (core/script_error_log.h).
  std::string m_name;
  // The bundle path has said that it runs nothing of this item (it says so once).
  bool m_idle_on_bundle_path_reported = false;
  std::vector<Asset> m_assets;
  // The realm its script runs in; it goes with the item.
  std::shared_ptr<kelo::ScriptRealm> m_realm;
};
