#import "platform/frameworks/NSOpenGL.h"

#import <Foundation/NSString.h>

#include "core/glcontext/egl_display.h"

@implementation NSOpenGLPixelFormat

@synthesize display = _display, config = _config;

- (instancetype)initWithAttributes:(const NSOpenGLPixelFormatAttribute*)attribs {
  if (!(self = [super init])) return nil;
  for (const NSOpenGLPixelFormatAttribute* a = attribs; a && *a; ++a) {
    if (*a != NSOpenGLPFADoubleBuffer && *a != NSOpenGLPFAAccelerated) {
      NSLog(@"NSOpenGLPixelFormat: attribute %u is not supported", (unsigned)*a);
      [self release];
      return nil;
    }
  }
  int hasConfig = 0;
  _display = KeloEglDisplay();
  if (_display != EGL_NO_DISPLAY) _config = KeloEglContextConfig(_display, &hasConfig);
  if (!hasConfig) {
    [self release];
    return nil;
  }
  return self;
}

@end

@implementation NSOpenGLContext

- (instancetype)initWithFormat:(NSOpenGLPixelFormat*)format shareContext:(NSOpenGLContext*)share {
  if (!(self = [super init])) return nil;
  if (!format) {
    [self release];
    return nil;
  }
  const EGLenum previousApi = eglQueryAPI();
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attribs[] = {EGL_NONE};
  _context = eglCreateContext(format.display, format.config, share ? share->_context : EGL_NO_CONTEXT, attribs);
  eglBindAPI(previousApi);
  if (_context == EGL_NO_CONTEXT) {
    NSLog(@"NSOpenGLContext: eglCreateContext failed, EGL error 0x%04x", (unsigned)eglGetError());
    [self release];
    return nil;
  }
  _display = format.display;
  _draw = _read = EGL_NO_SURFACE;
  _api = EGL_OPENGL_API;
  _owned = YES;
  return self;
}

+ (NSOpenGLContext*)currentContext {
  const KeloEglBinding b = KeloEglCurrentBinding();
  if (b.context == EGL_NO_CONTEXT) return nil;
  NSOpenGLContext* current = [[self alloc] init];
  current->_display = b.display;
  current->_draw = b.draw;
  current->_read = b.read;
  current->_context = b.context;
  current->_api = b.api;
  return [current autorelease];
}

- (void)makeCurrentContext {
  const KeloEglBinding b = {_display, _draw, _read, _context, _api};
  if (!KeloEglApplyBinding(&b))
    NSLog(@"NSOpenGLContext: eglMakeCurrent failed, EGL error 0x%04x", (unsigned)eglGetError());
}

- (EGLContext)eglContext {
  return _context;
}

- (BOOL)isEqual:(id)other {
  return other == self ||
         ([other isKindOfClass:[NSOpenGLContext class]] && ((NSOpenGLContext*)other)->_context == _context);
}

- (NSUInteger)hash {
  return (NSUInteger)(uintptr_t)_context;
}

// A context made here goes with its object; EGL keeps one that is still current until released.
- (void)dealloc {
  if (_owned) eglDestroyContext(_display, _context);
  [super dealloc];
}

@end
