// The reader of a mesh package's "deformationConfig.json": its named bone deformations, the
// table through which blendshape weights drive them, and the groups left out in AR mode.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/instance/deformation.h"

namespace Controller {

// One row of the "map" table. A row that is not an object gives an empty row; a member of the
// wrong kind raises the JSON library's error (kelo::MeshFormatError for a list that is none).
void from_json(const nlohmann::json& value, DefomationConfigBSMapItem& item);

// Fills `config` in place (nothing is cleared first) from the file's text. False, with the record
// untouched and nothing logged, unless the root is an object whose "version" is 1 (a fraction
// dropped). Text that is not JSON, and values of the wrong kind, raise the JSON library's error;
// what was stored before the failing point stays. A named deformation that is no object with
// "default_v", "v" and "config" is logged and skipped.
bool LoadDeformationConfig(const std::string& text, DeformationConfig& config);

}  // namespace Controller
