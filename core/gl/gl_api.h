// The GL entry points in the glad-1 shape the GL layer is written against: one nullable
// glad_gl* pointer per command (glX calls resolve to them), GLVersion, and the two loaders.
// Built over the glad 2 loader generated at build time. Include this, never <glad/gl.h>.
#pragma once

#include <glad/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

struct gladGLversionStruct {
  int major;
  int minor;
};

typedef void* (*GLADloadproc)(const char* name);

// Version read by whichever loader ran last; 0.0 when it found no current context.
extern struct gladGLversionStruct GLVersion;

// Desktop GL from the current context, resolved by the platform's own look-up.
// Non-zero when a context is current and its version string was read.
int gladLoadGL(void);
// OpenGL ES 2.0 to 3.2 commands through the given look-up; same result rule.
int gladLoadGLES2Loader(GLADloadproc load);

#ifdef __cplusplus
}
#endif
