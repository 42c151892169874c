/* The example hosts' GL: an OpenGL 3.3 compatibility context on Mesa's surfaceless EGL platform,
   current on the calling thread, with no surface (the library draws into its own framebuffers).
   A host with a window makes its own context current instead; the library needs only that. */
#ifndef KELO_EXAMPLE_HEADLESS_EGL_H
#define KELO_EXAMPLE_HEADLESS_EGL_H

/* 1 with the context current; 0 after a line on stderr naming the step that failed. */
int MakeHeadlessContext(void);

#endif
