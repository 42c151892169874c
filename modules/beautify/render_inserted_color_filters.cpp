/*
 * Draws an inserted colour filter into a named RGBA8 target, made or reused at the requested size.
 * The target is bound and the viewport set before the filter call, which is given only sizes,
 * shader text, uniforms and a texture and so relies on that state.
 */
#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/inserted_color_filter.h"
#include "utils/log.h"

void BeautifyImage::RenderInsertedColorFilters(int width, int height, const std::string& shaderMain,
                                               std::map<std::string, std::vector<float>> uniforms,
                                               const std::string& targetName, int flags, unsigned int texture) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "{} call begin", "RenderInsertedColorFilters");
  if (!kelo::beautify::SizeAllowed("RenderInsertedColorFilters", width, height)) return;
  std::shared_ptr<GLRenderTarget> target =
      g_context.CheckAndCreateRTT(targetName, width, height, static_cast<unsigned>(flags), 0, false, GL_RGBA8);
  // On a refused size or target nothing has been bound yet, so the caller's GL binding is not
  // switched to this target.
  if (!target || target->getFBO() == 0) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "RenderInsertedColorFilters: no target {} at {}x{}", targetName, width, height);
    return;
  }
  target->bind();
  glViewport(0, 0, width, height);
  // The map was taken by value, so it can be moved on without touching the caller's own.
  RenderInsertedColorFilter(float(width), float(height), shaderMain, std::move(uniforms), int(texture));
  KLOGD(LOG_MODULE_KELO_BEAUTY, "{} call end", "RenderInsertedColorFilters");
}
