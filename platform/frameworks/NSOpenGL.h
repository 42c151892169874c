/* AppKit's GL context and pixel format classes, as far as hosts and the Objective-C classes use
   them, over EGL: a context made here is a desktop-GL context current without a surface (GNUstep's
   own classes need an X11 display). One that wraps the context current on a thread keeps its
   display and surfaces, so that making it current again restores exactly that binding. Part of
   libkelo_frameworks.so. */
#pragma once

#import <Foundation/NSObject.h>

#include <EGL/egl.h>
#include <stdint.h>

typedef uint32_t NSOpenGLPixelFormatAttribute;
enum {
  NSOpenGLPFADoubleBuffer = 5,
  NSOpenGLPFAAccelerated = 73,
};

@interface NSOpenGLPixelFormat : NSObject {
  EGLDisplay _display;
  EGLConfig _config;
}
/* A 0-terminated list of the attributes above (a surfaceless context has nothing to double-buffer
   and EGL picks the renderer, so both are accepted as they are). nil for another attribute or when
   no EGL display renders desktop GL. The display is that of the context current now, else the
   headless one. */
- (instancetype)initWithAttributes:(const NSOpenGLPixelFormatAttribute*)attribs;
@property(nonatomic, readonly) EGLDisplay display;
@property(nonatomic, readonly) EGLConfig config;
@end

@interface NSOpenGLContext : NSObject {
  EGLDisplay _display;
  EGLSurface _draw, _read;
  EGLContext _context;
  EGLenum _api;
  BOOL _owned;
}
/* A new context on the format's display sharing objects with share (may be nil); nil when EGL
   refuses it. Creating it leaves the current context as it was. */
- (instancetype)initWithFormat:(NSOpenGLPixelFormat*)format shareContext:(NSOpenGLContext*)share;
/* The context current on the calling thread, nil when none. Equal (isEqual:) to the object that
   made it, not the same object. */
+ (NSOpenGLContext*)currentContext;
- (void)makeCurrentContext;
/* The EGL context: for hosts that made theirs with EGL, and for comparisons. */
@property(nonatomic, readonly) EGLContext eglContext;
@end
