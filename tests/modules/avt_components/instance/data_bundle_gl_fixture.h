// Data and face-detail bundles with the library and a controller on the 3.3 compatibility context,
// for what only GL shows: texture parameters and sizes.
#pragma once

#include "core/gl/gl_api.h"
#include "tests/modules/avt_components/controller/controller_gl_fixture.h"
#include "tests/modules/avt_components/instance/data_bundle_fixture.h"

namespace kelo::test {

class DataBundleGLTest : public ControllerGLTest, public DataBundles {
 protected:
  // The texture's GL object made now, and one of its parameters (or a level-0 size).
  static GLint Parameter(GLTexture& texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture.GetTexture(0, false));
    if (name == GL_TEXTURE_WIDTH || name == GL_TEXTURE_HEIGHT) glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    else glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
  }
};

}  // namespace kelo::test
