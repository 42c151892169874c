// A read-only view of one package entry's bytes, whichever way the archive reader produced them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/zip_entry.h"

struct zipWrapper {
  uint8_t* rawData = nullptr;                     // bytes lent by the caller, not owned
  std::shared_ptr<uint8_t[]> ownedData;           // bytes produced for this view (inflated data)
  std::shared_ptr<CVeraRUD::ZipEntry> entry;      // a stored entry, shared with the archive
  uint32_t length = 0;                            // byte count when no entry is held

  // The loaders take non-const pointers; the bytes are still read-only.
  uint8_t* Data() const {
    if (rawData) return rawData;
    if (ownedData) return ownedData.get();
    if (entry && !entry->data.empty()) return entry->data.data();
    return nullptr;
  }
  size_t size() const { return entry ? entry->data.size() : length; }
};
