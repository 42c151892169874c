/*
 * Fills glad's function pointers for the current context and records whether that worked.
 * InitOpenGL picks a loading route from the platform tag; the ES routes hand glad
 * get_gl_proc_addr, which tries the handles of GLDynamicLib and then EGL. Two flags carry the
 * outcome: one stops repeated loads, the other is what IsGLSupported reports. A context must be
 * current before InitOpenGL runs, as glad reads the version from it.
 */
#include "core/gl/gl_loader.h"

#include <dlfcn.h>
#include <EGL/egl.h>

#include <string>

#include "core/gl/gl_api.h"
#include "utils/log.h"
#include "utils/version.h"

namespace kelo {

namespace {

// Set only by a successful load and cleared by ForgetLoadedGL, so a failed InitOpenGL is tried
// again at the next call.
bool is_opengl_loaded = false;
bool is_opengl_supported = false;

enum class LoaderRow { DesktopOnly, DesktopThenES, ESOnly };

struct PlatformLoader {
  const char* tag;
  LoaderRow row;
};

// Linux is desktop GL like the mac row: load the desktop commands, then the ES loader decides.
constexpr PlatformLoader kLoaders[] = {
    {"win32", LoaderRow::DesktopOnly},
    {"win64", LoaderRow::DesktopOnly},
    {"mac", LoaderRow::DesktopThenES},
    {"linux", LoaderRow::DesktopThenES},
};

// A tag that no row names takes the ES route, so a platform that needs the desktop commands must
// have a row.
LoaderRow RowFor(const std::string& tag) {
  for (const PlatformLoader& p : kLoaders)
    if (tag == p.tag) return p.row;
  return LoaderRow::ESOnly;
}

void GLAD_API_PTR ClearDepthThunk(GLdouble depth) { dummy_glClearDepth(depth); }

}  // namespace

GLDynamicLib* GLDynamicLib::inst_ = nullptr;

GLDynamicLib* GLDynamicLib::Instance() {
  if (!inst_) inst_ = new GLDynamicLib();
  return inst_;
}

void* GLDynamicLib::LookUpInHandles(const char* name) const {
  for (void* handle : handles)
    if (void* p = dlsym(handle, name)) return p;
  return nullptr;
}

void* get_gl_proc_addr_by_api(const char* name) {
  if (!name) return nullptr;
  // EGL may give an address even for a command the context lacks, so a non-null result does not
  // prove support.
  return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void* get_gl_proc_addr_by_lib(const char* name) {
  if (!name) return nullptr;
  return GLDynamicLib::Instance()->LookUpInHandles(name);
}

void* get_gl_proc_addr(const char* name) {
  GLDynamicLib* lib = GLDynamicLib::Instance();
  void* result = nullptr;
  if (!lib->handles.empty()) result = get_gl_proc_addr_by_lib(name);
  if (!result) result = get_gl_proc_addr_by_api(name);
  if (!result) KLOGW(LOG_MODULE_PIPE, "GLLoader:{} is missing", name ? name : "");
  return result;
}

void dummy_glClearDepth(double) {}

bool InitOpenGL() {
  if (is_opengl_loaded) return true;
  is_opengl_supported = true;
  KLOGD(LOG_MODULE_PIPE, "InitOpenGL");

  const std::string& tag = Platform::ARCH;
  const LoaderRow row = RowFor(tag);
  int result = 0;
  switch (row) {
    case LoaderRow::DesktopOnly:
      result = gladLoadGL();
      break;
    case LoaderRow::DesktopThenES:
      gladLoadGL();
      result = gladLoadGLES2Loader(get_gl_proc_addr);
      break;
    case LoaderRow::ESOnly:
      result = gladLoadGLES2Loader(get_gl_proc_addr);
      break;
  }
  if (result <= 0) {
    is_opengl_supported = false;
    KLOGD(LOG_MODULE_PIPE, "GL load fail");
    return false;
  }
  is_opengl_loaded = true;
  KLOGD(LOG_MODULE_PIPE, "GL Version major:{} minor:{}", GLVersion.major, GLVersion.minor);

  // An ES context has glClearDepthf but may give no glClearDepth. The thunk does nothing, so a
  // call through the pointer does not jump to null; it is set after the desktop load, which writes
  // this pointer.
  if (row == LoaderRow::DesktopThenES && !glad_glClearDepth) glad_glClearDepth = ClearDepthThunk;
  if (row == LoaderRow::DesktopOnly) {
    // Missing basic commands turn support off, yet the load still counts as done: later calls
    // return true at once, and IsGLSupported is what tells the difference.
    if (!glad_glGetIntegerv || !glad_glGenTextures || !glad_glGenFramebuffers) {
      is_opengl_supported = false;
      KLOGD(LOG_MODULE_PIPE, "glad_glGetIntegerv addr:{}", reinterpret_cast<void*>(glad_glGetIntegerv));
      KLOGD(LOG_MODULE_PIPE, "glad_glGenTextures addr:{}", reinterpret_cast<void*>(glad_glGenTextures));
      KLOGD(LOG_MODULE_PIPE, "glad_glGenFramebuffers addr:{}", reinterpret_cast<void*>(glad_glGenFramebuffers));
      KLOGE(LOG_MODULE_PIPE, "fail init gl functions");
    } else {
      GLint major = 0;
      glGetIntegerv(GL_MAJOR_VERSION, &major);
      if (major <= 2) KLOGW(LOG_MODULE_PIPE, "win opengl version < 3");
    }
  }
  return true;
}

bool IsGLSupported() { return is_opengl_supported; }

// The pointers and the supported flag keep their values until the next InitOpenGL.
void ForgetLoadedGL() { is_opengl_loaded = false; }

}  // namespace kelo
