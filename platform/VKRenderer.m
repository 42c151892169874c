// The shared renderer, its GL contexts and the library's set-up.
#import "platform/vk_renderer_internal.h"

#import <Foundation/NSAutoreleasePool.h>
#import <Foundation/NSFileManager.h>

#include <EGL/egl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "core/api/kelo.h"
#include "platform/system/dispatch_once.h"

static VKRenderer* _shareRenderer;
static dispatch_once_t onceTokenI;  // the shared instance
static dispatch_once_t onceTokenS;  // the set-up, re-armed after a failure and by keloLibDestroy
static int s_setupResult;           // what the set-up under onceTokenS gave
static pthread_mutex_t m_lock = PTHREAD_MUTEX_INITIALIZER;

pthread_mutex_t* VKLockRenderer(void) {
  pthread_mutex_lock(&m_lock);
  return &m_lock;
}

void VKUnlockRenderer(pthread_mutex_t** held) { pthread_mutex_unlock(*held); }

BOOL VKSameContext(NSOpenGLContext* a, NSOpenGLContext* b) { return a == b || [a isEqual:b]; }

// Nothing to remember, and no object made, when the renderer's context is already current or
// there is none: the switch back would restore nothing then.
VKContextSwitch VKSwitchToRenderer(void) {
  VKContextSwitch s = {nil};
  NSOpenGLContext* mine = [VKRenderer shareRenderer].mContext;
  if (!mine || [mine eglContext] == eglGetCurrentContext()) return s;
  @autoreleasepool {
    s.previous = [[NSOpenGLContext currentContext] retain];
    [mine makeCurrentContext];
  }
  return s;
}

void VKSwitchBack(VKContextSwitch* s) {
  if (!s->previous) return;
  NSOpenGLContext* mine = [VKRenderer shareRenderer].mContext;
  const EGLContext previous = [s->previous eglContext];
  if (mine && [mine eglContext] != previous && eglGetCurrentContext() != previous) [s->previous makeCurrentContext];
  [s->previous release];
  s->previous = nil;
}

static uint8_t* s_scratch;
static size_t s_scratchSize;

uint8_t* VKScratch(size_t size) {
  if (size > s_scratchSize) {
    uint8_t* grown = realloc(s_scratch, size);
    if (!grown) return NULL;
    s_scratch = grown;
    s_scratchSize = size;
  }
  return s_scratch;
}

void VKForgetSetUp(void) {
  onceTokenS = 0;
  s_setupResult = 0;
  [_shareRenderer release];
  _shareRenderer = nil;
  onceTokenI = 0;
}

@implementation VKRenderer

@synthesize isSetupSuccess = _isSetupSuccess, tmpContext = _tmpContext, pixelFormat = _pixelFormat;
@synthesize renderTarget = _renderTarget, resizeRenderTarget = _resizeRenderTarget, yuvRenderTarget = _yuvRenderTarget;

+ (VKRenderer*)shareRenderer {
  dispatch_once(&onceTokenI, ^{
    _shareRenderer = [[VKRenderer alloc] init];
  });
  return _shareRenderer;
}

- (void)dealloc {
  [_mContext release];
  [_tmpContext release];
  [_pixelFormat release];
  [super dealloc];
}

- (NSOpenGLContext*)mContext {
  return _mContext;
}

- (void)setMContext:(NSOpenGLContext*)context {
  if (_mContext) {
    NSLog(@"VKRenderer setShareContext failed,because it has be setted");
    return;
  }
  _mContext = [context retain];
  [self setUpCurrentContext];
  [self setBackCurrentContext];
}

- (void)setUpCurrentContext {
  @autoreleasepool {
    VKRenderer* shared = [VKRenderer shareRenderer];
    shared.tmpContext = [NSOpenGLContext currentContext];
    if (shared->_mContext && !VKSameContext(shared->_mContext, shared->_tmpContext))
      [shared->_mContext makeCurrentContext];
  }
}

- (void)setBackCurrentContext {
  @autoreleasepool {
    VKRenderer* shared = [VKRenderer shareRenderer];
    NSOpenGLContext* previous = shared->_tmpContext;
    if (previous && !VKSameContext(previous, [NSOpenGLContext currentContext]) && shared->_mContext &&
        !VKSameContext(shared->_mContext, previous))
      [previous makeCurrentContext];
    shared.tmpContext = nil;
  }
}

- (void)setupGLContext {
  const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer, NSOpenGLPFAAccelerated, 0};
  NSOpenGLPixelFormat* format = [[NSOpenGLPixelFormat alloc] initWithAttributes:attributes];
  self.pixelFormat = format;
  [format release];
  if (!format) NSLog(@"Error: No appropriate pixel format found");
  NSOpenGLContext* context = [[NSOpenGLContext alloc] initWithFormat:format shareContext:nil];
  [[VKRenderer shareRenderer] setMContext:context];
  [context release];
}

- (int)setupWithData:(float*)data dataSize:(int)dataSize ardata:(float*)ardata shouldCreateContext:(BOOL)create {
  dispatch_once(&onceTokenS, ^{
    if (create) {
      [self setupGLContext];
      [self setUpCurrentContext];
    }
    s_setupResult = vkSetup(data, dataSize, ardata);
    @autoreleasepool {
      NSLog(@"Kelo version : %@", [VKRenderer getVersion]);
    }
  });
  // A guard that ran before gives the result it had: only a success leaves it closed.
  const int result = s_setupResult;
  if (result != 0) {
    _isSetupSuccess = YES;
  } else {
    onceTokenS = 0;
    _isSetupSuccess = NO;
  }
  return result;
}

- (int)setupWithData:(float*)data dataSize:(int)dataSize ardata:(float*)ardata {
  return [[VKRenderer shareRenderer] setupWithData:data dataSize:dataSize ardata:ardata shouldCreateContext:NO];
}

- (int)setupWithDataPath:(NSString*)path shouldCreateContext:(BOOL)create {
  int size = 0;
  void* data = NULL;
  if ([[NSFileManager defaultManager] fileExistsAtPath:path]) data = [VKRenderer mmap_bundleWithPath:path psize:&size];
  const int result = [[VKRenderer shareRenderer] setupWithData:data
                                                      dataSize:size
                                                        ardata:NULL
                                           shouldCreateContext:create];
  if (data) munmap(data, (size_t)size);
  return result;
}

- (void)setInputCameraMatrix:(int)flip_x flip_y:(int)flip_y rotate_mode:(int)rotate_mode {
  vkSetInputCameraMatrix(flip_x, flip_y, rotate_mode);
}

- (void)setOutputResolution:(int)w h:(int)h {
  vkSetOutputResolution(w, h);
}

- (int)rotateImage:(VKRotatedImage*)holder
             inPtr:(const unsigned char*)inPtr
          inFormat:(int)inFormat
             width:(int)width
            height:(int)height
      rotationMode:(int)rotationMode
             flipX:(BOOL)flipX
             flipY:(BOOL)flipY {
  return [holder rotate:inPtr inFormat:inFormat width:width height:height rotationMode:rotationMode flipX:flipX flipY:flipY];
}

@end
