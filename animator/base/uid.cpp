#include "animator/base/uid.h"

#include <mutex>

namespace animator::UID {
namespace {

uint32_t curid = 0;
std::mutex m;

}  // namespace

uint32_t Generate() {
  std::lock_guard<std::mutex> lock(m);
  ++curid;
  if (curid == 0) ++curid;  // 0 is never an identifier, also after the counter wraps
  return curid;
}

void Reset() { ResetAbove(0); }

void ResetAbove(uint32_t last) {
  std::lock_guard<std::mutex> lock(m);
  curid = last;
}

}  // namespace animator::UID
