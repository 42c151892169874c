/*
 * Reads whole package entries as text, JSON or floats. The item overloads only pick the item's
 * archive and forward to the archive overloads, where the JSON read builds on the text read and
 * both byte readers go through ReadEntry. A null item, a null archive and an absent entry
 * therefore all end in the same empty result.
 */
#include "modules/avt_components/instance/bundle_reads.h"

#include <cstring>

#include "common/zip_file.h"
#include "common/zip_wrapper.h"
#include "core/raw_item.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

// The entry's bytes without copying a stored entry; empty when there is no such entry.
zipWrapper ReadEntry(const std::shared_ptr<CVeraRUD::CZipFile>& archive, const std::string& name) {
  zipWrapper view;
  if (archive) archive->ReadAll(name, view);
  return view;
}

const std::shared_ptr<CVeraRUD::CZipFile>& ArchiveOf(CRawItem* item) {
  // Allocated once and never deleted, so the returned reference stays valid even during static
  // destruction. For a real item the reference points into the item and lives only as long as it
  // does.
  static const auto& kNone = *new std::shared_ptr<CVeraRUD::CZipFile>();
  return item ? item->m_archive : kNone;
}

}  // namespace

std::string RawItemReadString(CRawItem* item, const std::string& name) {
  return RawItemReadString(ArchiveOf(item), name);
}

std::string RawItemReadString(const std::shared_ptr<CVeraRUD::CZipFile>& archive, const std::string& name) {
  const zipWrapper view = ReadEntry(archive, name);
  if (!view.Data()) return {};
  return std::string(reinterpret_cast<const char*>(view.Data()), view.size());
}

nlohmann::json RawItemReadJsonNew(CRawItem* item, const std::string& name) {
  return RawItemReadJsonNew(ArchiveOf(item), name);
}

nlohmann::json RawItemReadJsonNew(const std::shared_ptr<CVeraRUD::CZipFile>& archive, const std::string& name) {
  const std::string text = RawItemReadString(archive, name);
  // Empty text is not valid JSON, so it has to be caught before the strict parse.
  if (text.empty()) return nullptr;
  return kelo::ParseJsonText(text, name);
}

nlohmann::json RawItemReadJsonIfExistNew(CRawItem* item, const std::string& name) {
  return RawItemReadJsonNew(item, name);
}

std::shared_ptr<FloatArray> RawItemReadBinToFloatArray(CRawItem* item, const std::string& name) {
  return RawItemReadBinToFloatArray(ArchiveOf(item), name);
}

std::shared_ptr<FloatArray> RawItemReadBinToFloatArray(const std::shared_ptr<CVeraRUD::CZipFile>& archive,
                                                       const std::string& name) {
  const zipWrapper view = ReadEntry(archive, name);
  if (!view.Data() || view.size() == 0) return nullptr;
  // The division drops trailing bytes: 10 bytes give 2 floats, and 3 bytes give an empty array
  // rather than null.
  auto floats = std::make_shared<FloatArray>(view.size() / sizeof(float));
  if (!floats->empty()) std::memcpy(floats->data(), view.Data(), floats->size() * sizeof(float));
  return floats;
}

}  // namespace Controller
