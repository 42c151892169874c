#include "modules/avt_components/scene/post_processor.h"

#include "core/gl/context_seam.h"
#include "core/gl/gl_shader.h"
#include "utils/log.h"

namespace Controller {

void PostProcessor::Destroy() {
  if (m_quad_buffer != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, m_quad_buffer);
  m_quad_buffer = 0;
  for (auto& [name, program] : m_programs) {
    if (program && program->program != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kProgram, program->program);
    if (program) program->program = 0;
  }
  m_programs.clear();
  KLOGI(LOG_MODULE_AVT, "PostProcesser::Destroy");
}

}  // namespace Controller
