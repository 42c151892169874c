/*
 * Looks up, builds and draws screen passes from the program cache in PostProcessor; a caller
 * ensures a key first and draws only if that returned true, because the draw does not check the
 * program itself.
 */
#include "modules/avt_components/scene/screen_pass.h"

#include <memory>

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_shader.h"
#include "modules/avt_components/scene/render_target.h"

namespace Controller {

bool ScreenPassReady(const PostProcessor& passes, const std::string& key) {
  // Being in the map is not enough: an entry may be null or hold program 0, and neither counts as
  // ready.
  auto it = passes.m_programs.find(key);
  return it != passes.m_programs.end() && it->second && it->second->program != 0;
}

bool EnsureScreenPass(PostProcessor& passes, const std::string& key, const std::string& vertex,
                      const std::string& fragment) {
  if (passes.m_programs.count(key) == 0) passes.CreateShader(key, vertex, fragment);
  return ScreenPassReady(passes, key);
}

void DrawScreenPass(PostProcessor& passes, const std::string& key, uint32_t fbo, int width, int height,
                    const PostProcessor::Uniforms& uniforms) {
  // A record that wraps the framebuffer and owns nothing.
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static std::shared_ptr<RenderTarget>& record = *new std::shared_ptr<RenderTarget>(std::make_shared<RenderTarget>());
  // Both overloads share this one record, so every field is set again for each draw.
  record->m_fbo = fbo;
  record->m_width = width;
  record->m_height = height;
  record->m_texture = 0;
  record->m_created = false;
  passes.PostProcessing(key, record, uniforms, true);
  // Clears the borrowed framebuffer name, so the lasting record does not refer to it between
  // draws.
  record->m_fbo = 0;
}

void DrawScreenPass(PostProcessor& passes, const std::string& key, const GLRenderTarget& target,
                    const PostProcessor::Uniforms& uniforms) {
  DrawScreenPass(passes, key, target.getFBO(), target.width, target.height, uniforms);
}

}  // namespace Controller
