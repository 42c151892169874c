// Loading of the GL entry points from the host's current context, once per context the host sets up.
#pragma once

#include <vector>

namespace kelo {

bool InitOpenGL();
bool IsGLSupported();
// The next InitOpenGL loads the entry points and the version again, from the context current then.
void ForgetLoadedGL();

// The look-up handed to the GL ES loader: the library handles, then the platform's look-up;
// logs "GLLoader:{} is missing" for a name neither knows.
void* get_gl_proc_addr(const char* name);
// The platform's look-up alone (eglGetProcAddress here); logs nothing.
void* get_gl_proc_addr_by_api(const char* name);
// The handle list alone; the list is never filled, so this gives null.
void* get_gl_proc_addr_by_lib(const char* name);

void dummy_glClearDepth(double depth);

// Source of addresses for get_gl_proc_addr; one per process, never freed.
class GLDynamicLib {
 public:
  static GLDynamicLib* inst_;
  static GLDynamicLib* Instance();

  void* LookUpInHandles(const char* name) const;

  std::vector<void*> handles;  // dlopen handles to search first; kept empty
};

}  // namespace kelo
