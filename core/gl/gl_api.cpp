#include "core/gl/gl_api.h"

#include <EGL/egl.h>

#include "core/gl/gl_call_gate.h"

extern "C" {

struct gladGLversionStruct GLVersion = {0, 0};

namespace {

GLADapiproc EglLookUp(const char* name) { return eglGetProcAddress(name); }

GLADloadproc g_es_loader = nullptr;
GLADapiproc EsLookUp(const char* name) { return reinterpret_cast<GLADapiproc>(g_es_loader(name)); }

int Record(int version) {
  GLVersion.major = GLAD_VERSION_MAJOR(version);
  GLVersion.minor = GLAD_VERSION_MINOR(version);
  // Every load sets the raw entry points again: the gate goes back in front of them.
  kelo::gl_gate::WrapEntryPoints();
  return version != 0;
}

}  // namespace

int gladLoadGL(void) { return Record(glad2LoadGL(EglLookUp)); }

int gladLoadGLES2Loader(GLADloadproc load) {
  if (!load) return Record(0);
  g_es_loader = load;
  int version = gladLoadGLES2(EsLookUp);
  g_es_loader = nullptr;
  return Record(version);
}

}  // extern "C"
