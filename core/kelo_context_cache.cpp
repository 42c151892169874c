// The disk cache of the live items' archives.
#include <memory>
#include <vector>

#include "common/zip_cache.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"

// Gathers the archives of the live items, passing over empty slots and items without one, and
// returns the zip cache's answer for the batch.
bool KeloContext::CacheAllItemZip() {
  std::vector<std::shared_ptr<CVeraRUD::CZipFile>> archives;
  for (const std::shared_ptr<CRawItem>& item : m_items) {
    if (item && item->m_archive) archives.push_back(item->m_archive);
  }
  return CVeraRUD::ZipCache::Instance().CacheAll(std::move(archives));
}
