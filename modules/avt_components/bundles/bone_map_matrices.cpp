/*
 * Parses a JSON bone map and appends each bone's sixteen matrix numbers to one flat array, giving
 * up on the first bone that does not fit.
 */
#include "modules/avt_components/bundles/bone_map_matrices.h"

#include <nlohmann/json.hpp>

#include "modules/avt_components/bundles/package_numbers.h"
#include "utils/log.h"
#include "utils/json_read.h"

bool ExtractAllLocalMatFromBoneMap(const std::string& text, std::vector<float>& out) {
  constexpr size_t kMatrixFloats = 16;
  out.clear();
  const nlohmann::json root = kelo::ParseJsonText(text, "the bone map");
  if (!root.is_object()) {
    KLOGE(LOG_MODULE_AVT, "{}: invalid json!!!", "ExtractAllLocalMatFromBoneMap");
    return false;
  }
  // Three bones reserve 48 floats.
  out.reserve(root.size() * kMatrixFloats);
  for (const auto& [name, bone] : root.items()) {
    const nlohmann::json* matrix = Controller::JsonMember(bone, "localMat");
    // A missing matrix or a wrong count returns false, but a value that is not an array throws
    // from get_ref.
    if (!matrix || matrix->get_ref<const nlohmann::json::array_t&>().size() != kMatrixFloats) {
      out.clear();
      return false;
    }
    for (const nlohmann::json& value : *matrix) out.push_back(Controller::PackageFloat(value));
  }
  return true;
}
