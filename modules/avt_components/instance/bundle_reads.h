// Whole-file reads from a bundle item's package. An absent file (or no item) is not an error: it
// reads as no bytes, and the calling component decides what that means.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mesh/aligned_allocator.h"

class CRawItem;

namespace CVeraRUD {
class CZipFile;
}

namespace Controller {

using FloatArray = std::vector<float, kelo::AlignedAllocator<float, 16>>;

// The file's bytes unchanged (zero bytes included); "" when absent.
std::string RawItemReadString(CRawItem* item, const std::string& name);
// The file parsed strictly; null when absent or empty. Malformed JSON raises the JSON library's
// parse error, for the caller to handle.
nlohmann::json RawItemReadJsonNew(CRawItem* item, const std::string& name);
nlohmann::json RawItemReadJsonIfExistNew(CRawItem* item, const std::string& name);
// The file's bytes as host-order floats, size / 4 of them (trailing bytes unused), on a 16-byte
// boundary; null when absent or empty.
std::shared_ptr<FloatArray> RawItemReadBinToFloatArray(CRawItem* item, const std::string& name);

// The same reads from a package archive a component keeps; a null archive has no files.
std::string RawItemReadString(const std::shared_ptr<CVeraRUD::CZipFile>& archive, const std::string& name);
nlohmann::json RawItemReadJsonNew(const std::shared_ptr<CVeraRUD::CZipFile>& archive, const std::string& name);
std::shared_ptr<FloatArray> RawItemReadBinToFloatArray(const std::shared_ptr<CVeraRUD::CZipFile>& archive,
                                                       const std::string& name);

}  // namespace Controller
