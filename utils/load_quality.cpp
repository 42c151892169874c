#include "utils/load_quality.h"

#include <atomic>

int Load_Quality = 0;

namespace imgTool {

LoadQuality CurrentLoadQuality() {
  return static_cast<LoadQuality>(std::atomic_ref<int>(Load_Quality).load(std::memory_order_relaxed));
}

}  // namespace imgTool

int vkSetLoadQuality(int quality) {
  if (quality < imgTool::LOAD_QUALITY_FULL || quality > imgTool::LOAD_QUALITY_QUARTER) return 0;
  std::atomic_ref<int>(Load_Quality).store(quality, std::memory_order_relaxed);
  return 1;
}
