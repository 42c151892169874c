#include "core/gl/gl_owed_draw.h"

namespace kelo {
namespace {

// Only used on the GL thread under the global mutex.
OwedDraw g_owed = nullptr;

}  // namespace

void OweDraw(OwedDraw pay) { g_owed = pay; }

void PayOwedDraw() {
  if (!g_owed) return;
  const OwedDraw pay = g_owed;
  g_owed = nullptr;  // the payment draws through the same calls
  pay();
}

}  // namespace kelo
