// Stands for the CPU face-warp module until it is in the tree: no programme runs, so the warp
// grid is drawn plain.
#include "modules/global/cpu_face_warp_seam.h"

#include "utils/log.h"

namespace kelo {

bool RunCpuFaceWarp(std::vector<glm::vec2>&, int, const float*, int, int type,
                    const std::map<std::string, std::vector<float>>&, int, int) {
  KLOGW(LOG_MODULE_KELO_GLOBAL, "cpu face warp type {}: the programmes are not built in", type);
  return false;
}

}  // namespace kelo
