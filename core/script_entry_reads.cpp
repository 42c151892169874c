#include "core/script_entry_reads.h"

#include "common/zip_file.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "utils/log.h"

namespace kelo {

bool EntryWithin(CVeraRUD::CZipFile* archive, const std::string& name, uint64_t max_bytes, const char* who) {
  const std::optional<uint64_t> size = archive ? archive->EntrySize(name) : std::nullopt;
  if (!size || *size <= max_bytes) return true;
  KLOGE(LOG_MODULE_JS, "{}: entry \"{}\" of {} bytes is above the limit of {}; not read", who, name, *size, max_bytes);
  return false;
}

bool ReadEntryWithin(CVeraRUD::CZipFile* archive, const std::string& name, uint64_t max_bytes, const char* who,
                     std::vector<unsigned char>& out) {
  if (!EntryWithin(archive, name, max_bytes, who)) return false;
  if (archive) archive->ReadAll(name, out);
  return true;
}

bool ReadCurrentItemEntryWithin(const std::string& name, uint64_t max_bytes, const char* who,
                                std::vector<unsigned char>& out) {
  CRawItem* item = g_context.m_current_item;
  return ReadEntryWithin(item ? item->m_archive.get() : nullptr, name, max_bytes, who, out);
}

}  // namespace kelo
