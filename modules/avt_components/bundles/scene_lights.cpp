#include "modules/avt_components/bundles/scene_lights.h"

#include "core/gl/gl_texture.h"
#include "utils/log.h"

namespace Controller {

void SceneLights::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  for (const std::shared_ptr<GLTexture>& texture : {ibl_specular, light_mask, lut})
    if (texture) texture->releaseGL();
}

}  // namespace Controller
