#include "modules/avt_components/instance/ping_pong_info.h"

#include "core/gl/gl_texture.h"
#include "modules/global/vantelisk/composition_texture_script.h"

namespace Controller {

PingPongInfo::PingPongInfo(const std::string& target_name, int width, int height) {
  kelo::InitCompositionTextureReal(target_name, width, height, texture, fbo);
}

PingPongInfo::~PingPongInfo() { kelo::QueueCompositionFramebufferDelete(fbo); }

}  // namespace Controller
