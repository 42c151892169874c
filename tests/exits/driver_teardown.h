// What the GL stack tears down at exit, kept from the host's frame in flight, for a host whose
// ending is another thread's exit. The GL stack is not exit-safe under a GL call on another
// thread: Mesa (22) frees its format table and its queues, and LLVM its statics, in exit
// handlers, and the modules' destructors (glvnd's dispatch among them) take down what the call
// goes through. That is the platform's fault, not the library's, and would make the verdict of
// such an ending the platform's. So such a host registers no exit handler of a module loaded
// after it started (EGL loads the driver then), and its last exit handler, which runs after
// every other one and before the modules' destructors, waits for the drawing thread to finish
// its frame: every exit handler of the library and of every module linked into the host still
// runs while the frame goes on.
#pragma once

namespace kelo::test {

// A pre-initialiser, before any module's initialisers: the exit handlers they register are
// kept back until KeepTheGLStackFromTheFrame.
void KeepExitHandlersForMain();
// At the start of main, before EGL loads the driver: registers the waiting handler, then the
// ones kept back, so that it runs after all of them, and from then on no driver module's.
void KeepTheGLStackFromTheFrame();
// The drawing thread between frames: once exit has begun, it stays here.
void HoldIfExiting();

}  // namespace kelo::test
