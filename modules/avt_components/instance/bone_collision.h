// Reading the retarget and collision configurations a caller keeps on disk.
#pragma once

#include <string>
#include <vector>

namespace Controller {

// Both files read whole into the buffers (emptied first). False when a file cannot be opened or
// read: the first failing stops the reading, and its buffer stays empty.
bool LoadVKAIInfos(const std::string& retarget_config_path, const std::string& collid_config_path,
                   std::vector<char>& retarget_config, std::vector<char>& collid_config);

}  // namespace Controller
