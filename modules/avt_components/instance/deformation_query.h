// Default deformation values of a body from the data bundle's deformation configuration:
// resource name (or "default") to configuration name to value name to value.
#pragma once

#include <map>
#include <string>

namespace Controller {

using DeformationConfigTable = std::map<std::string, std::map<std::string, std::map<std::string, float>>>;

// The values of that resource's configuration, overwriting those already in `values`.
void QueryDeformationConfigValue(std::map<std::string, float>& values, DeformationConfigTable& config,
                                 std::string resource_name, std::string config_name);
// The values of the "default" entry's configuration that `values` lacks.
void QueryDeformationConfigValueDefault(std::map<std::string, float>& values, DeformationConfigTable& config,
                                        std::string config_name);

}  // namespace Controller
