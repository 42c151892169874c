/*
 * Hands a technique's program to its release callback at destruction, or zeroes its stored GL
 * names so a later draw builds anew.
 */
#include "core/gl/gl_script_technique.h"

GLTechnique::~GLTechnique() {
  if (program != 0 && releaseCallback) {
    releaseCallback(program);
    program = 0;  // the base no longer deletes it
  }
}

void GLTechnique::ForgetGLNames() {
  program = 0;
  createFailed = false;
  locations.clear();
  for (auto& ub : uniformBuffers) ub->buffer = 0;
  clearUniform();
}
