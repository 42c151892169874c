/*
 * Checks the sides of a texture or render target against limits asked of GL on every call, with
 * nothing cached, so the answer follows the context current at that moment. Both kinds of check
 * reduce their limits to one maximum and leave the comparison and the log line to SidesFit.
 */
#include "core/gl/gl_texture_size.h"

#include <algorithm>

#include "core/gl/gl_api.h"
#include "utils/log.h"

namespace kelo {
namespace {

int Limit(GLenum name) {
  // A null loader pointer gives 0, which callers take as an unknown limit.
  if (!glad_glGetIntegerv) return 0;
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

bool SidesFit(const char* who, const char* what, int width, int height, int max) {
  // Without an answer from GL only the sign is known.
  const bool fits = width >= 1 && height >= 1 && (max <= 0 || (width <= max && height <= max));
  if (!fits) KLOGE(LOG_MODULE_PIPE, "{}: {} {}x{} refused, each side must be 1 to {}", who, what, width, height, max);
  return fits;
}

}  // namespace

int MaxTextureSize() { return Limit(GL_MAX_TEXTURE_SIZE); }

bool TextureSizeFits(const char* who, int width, int height, int level) {
  if (level < 0 || level > 30) {
    KLOGE(LOG_MODULE_PIPE, "{}: level {} refused", who, level);
    return false;
  }
  // With a limit of 16384, level 3 allows sides up to 2048.
  return SidesFit(who, "size", width, height, MaxTextureSize() >> level);
}

bool RenderTargetSizeFits(const char* who, int width, int height, int cap) {
  return RenderTargetSizeFits(who, "size", width, height, cap);
}

bool RenderTargetSizeFits(const char* who, const char* what, int width, int height, int cap) {
  int max = cap;
  // A limit of 0 is skipped: cap 4096 with limits 16384 and 2048 gives 2048.
  for (const int limit : {MaxTextureSize(), Limit(GL_MAX_RENDERBUFFER_SIZE)})
    if (limit > 0) max = std::min(max, limit);
  return SidesFit(who, what, width, height, max);
}

}  // namespace kelo
