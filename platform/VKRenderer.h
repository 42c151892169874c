/* The Objective-C face of the C API for hosts: one shared renderer that sets the library up on its
   GL context (its own, or one the host gives it) and renders raw buffers, 4:2:0 planes and pixel
   buffers, and class methods that forward to the C API. Render and GL-touching calls made through
   the class are serialised by one process-wide lock, always taken before the library's own;
   they run with the renderer's context current and give the previous one back afterwards.
   Part of libkelo_objc.so, which links libkelo.so; the GL context and pixel buffer classes are
   those of libkelo_frameworks.so. */
#pragma once

#import <Foundation/NSGeometry.h>
#import <Foundation/NSObject.h>
#import <Foundation/NSString.h>

#include <stdint.h>

#import "platform/VKAvatarInfo.h"
#import "platform/VKRotatedImage.h"
#import "platform/frameworks/NSOpenGL.h"
#include "platform/frameworks/CVPixelBuffer.h"

typedef unsigned int GLuint;
typedef int GLint;
typedef unsigned int GLenum;

/* The split-view record of the bundle path's split view. */
struct VKSplitViewInfo;

@interface VKRenderer : NSObject {
  GLuint program;
  GLuint rgbToYuvProgram;
  GLint yuvConversionLuminanceTextureUniform;
  GLint yuvConversionChrominanceTextureUniform;
  GLint yuvConversionMatrixUniform;
  GLint displayInputTextureUniform;
  int frameWidth, frameHeight;
  int resizeFrameWidth, resizeFrameHeight;
  GLuint _resizeFrameBufferHandle;
  GLuint h_threshold_yUniform, h_scale0_yUniform, x_delta0_yUniform, h_scale1_yUniform, type420_yUniform,
      typeNv12_yUniform, useSelfAlphaUniform;
  BOOL _isSetupSuccess;
  NSOpenGLContext* _mContext;
  NSOpenGLContext* _tmpContext;
  NSOpenGLPixelFormat* _pixelFormat;
  CVPixelBufferRef _renderTarget;
  CVPixelBufferRef _resizeRenderTarget;
  CVPixelBufferRef _yuvRenderTarget;
}

/* Whether the last set-up succeeded; every render method tests it. */
@property(nonatomic, assign) BOOL isSetupSuccess;
/* The renderer's GL context; set once (a second context is refused with a log line). */
@property(nonatomic, retain) NSOpenGLContext* mContext;
/* The context that was current before setUpCurrentContext. */
@property(nonatomic, retain) NSOpenGLContext* tmpContext;
/* The format setupGLContext made. */
@property(nonatomic, retain) NSOpenGLPixelFormat* pixelFormat;
/* Plain storage for the host. */
@property(nonatomic, assign) CVPixelBufferRef renderTarget;
@property(nonatomic, assign) CVPixelBufferRef resizeRenderTarget;
@property(nonatomic, assign) CVPixelBufferRef yuvRenderTarget;

+ (VKRenderer*)shareRenderer;

/* On the shared instance whatever the receiver: remember the current context in tmpContext and
   make mContext current; then make tmpContext current again and forget it. */
- (void)setUpCurrentContext;
- (void)setBackCurrentContext;
/* A context of the renderer's own, handed to the shared instance. */
- (void)setupGLContext;

/* Set-up: vkSetup once per successful set-up, optionally on a context of the renderer's own
   (left current). A failed set-up is tried again by the next call; one after a success runs
   nothing and gives the same result. Non-zero on success. */
- (int)setupWithData:(float*)data dataSize:(int)dataSize ardata:(float*)ardata shouldCreateContext:(BOOL)create;
- (int)setupWithData:(float*)data dataSize:(int)dataSize ardata:(float*)ardata;
/* The library data from a file (mapped while set-up runs); no file means no data. */
- (int)setupWithDataPath:(NSString*)path shouldCreateContext:(BOOL)create;

/* Forwarded without the lock or a context switch. */
- (void)setInputCameraMatrix:(int)flip_x flip_y:(int)flip_y rotate_mode:(int)rotate_mode;
- (void)setOutputResolution:(int)w h:(int)h;
/* The holder's rotate:..., 0 for a nil holder. */
- (int)rotateImage:(VKRotatedImage*)holder
             inPtr:(const unsigned char*)inPtr
          inFormat:(int)inFormat
             width:(int)width
            height:(int)height
      rotationMode:(int)rotationMode
             flipX:(BOOL)flipX
             flipY:(BOOL)flipY;

@end

/* Rendering, each call under the lock with the renderer's context current. Without a set-up they
   log "kelo not setup" and give 0, NULL or nothing. */
@interface VKRenderer (Rendering)
/* vkRenderItemsEx, or with flipx vkRenderItemsEx2 with the default stages mirrored. */
- (int)renderItems:(void*)inPtr
          inFormat:(int)inFormat
            outPtr:(void*)outPtr
         outFormat:(int)outFormat
             width:(int)width
            height:(int)height
           frameId:(int)frameId
             items:(int*)items
         itemCount:(int)itemCount
             flipx:(BOOL)flipx;
- (int)renderBundles:(void*)inPtr
            inFormat:(int)inFormat
              outPtr:(void*)outPtr
           outFormat:(int)outFormat
               width:(int)width
              height:(int)height
             frameId:(int)frameId
               items:(int*)items
           itemCount:(int)itemCount;
- (int)renderBundlesSplitView:(void*)inPtr
                     inFormat:(int)inFormat
                       outPtr:(void*)outPtr
                    outFormat:(int)outFormat
                        width:(int)width
                       height:(int)height
                      frameId:(int)frameId
                        items:(int*)items
                    itemCount:(int)itemCount
             splitViewInfoPtr:(struct VKSplitViewInfo*)splitViewInfoPtr;

/* Three 4:2:0 planes of a width x height frame, rendered in place: packed into one contiguous
   I420 buffer, rendered and copied back. Sizes of 0 or less, null planes or strides shorter than
   a row do nothing. */
- (void)renderFrame:(uint8_t*)y
                  u:(uint8_t*)u
                  v:(uint8_t*)v
            ystride:(int)ystride
            ustride:(int)ustride
            vstride:(int)vstride
              width:(int)width
             height:(int)height
            frameId:(int)frameId
              items:(int*)items
          itemCount:(int)itemCount
              flipx:(BOOL)flipx;
- (void)renderFrame:(uint8_t*)y
                  u:(uint8_t*)u
                  v:(uint8_t*)v
            ystride:(int)ystride
            ustride:(int)ustride
            vstride:(int)vstride
              width:(int)width
             height:(int)height
            frameId:(int)frameId
              items:(int*)items
          itemCount:(int)itemCount;

/* Pixel buffers are rendered in place: a 'BGRA' buffer as BGRA at its width (padded rows are
   repacked and copied back), a two-plane 4:2:0 buffer as NV12 planes (masks are not passed). They
   return the buffer, or NULL for a NULL buffer, no set-up, or a buffer of another kind. */
- (CVPixelBufferRef)renderBundlesWithPixelBuffer:(CVPixelBufferRef)pixelBuffer
                                     withFrameId:(int)frameId
                                           items:(int*)items
                                       itemCount:(int)itemCount;
- (CVPixelBufferRef)renderBundlesSplitViewWithPixelBuffer:(CVPixelBufferRef)pixelBuffer
                                              withFrameId:(int)frameId
                                                    items:(int*)items
                                                itemCount:(int)itemCount
                                         splitViewInfoPtr:(struct VKSplitViewInfo*)splitViewInfoPtr;
/* flag: vkBeautifyImage; else vkRenderItemsEx2 with the default stages, mirrored with flip.
   readBack, customSize and useAlpha are accepted and change nothing. */
- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                 flag:(BOOL)flag
                                 flip:(BOOL)flip
                                masks:(const uint32_t*)masks
                             readBack:(BOOL)readBack
                           customSize:(NSSize)customSize
                             useAlpha:(BOOL)useAlpha;
- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount;
- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                flipx:(BOOL)flipx;
- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                flipx:(BOOL)flipx
                                masks:(const uint32_t*)masks;
- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                flipx:(BOOL)flipx
                           customSize:(NSSize)customSize;
- (CVPixelBufferRef)renderPixelBuffer:(CVPixelBufferRef)pixelBuffer
                          withFrameId:(int)frameId
                                items:(int*)items
                            itemCount:(int)itemCount
                                flipx:(BOOL)flipx
                           customSize:(NSSize)customSize
                             useAlpha:(BOOL)useAlpha;
- (CVPixelBufferRef)renderToInternalPixelBuffer:(CVPixelBufferRef)pixelBuffer
                                    withFrameId:(int)frameId
                                          items:(int*)items
                                      itemCount:(int)itemCount;
/* vkBeautifyImage with the one item, frame id 0. */
- (CVPixelBufferRef)beautifyPixelBuffer:(CVPixelBufferRef)pixelBuffer withBeautyItem:(int)item;

/* GL preparation of the avatar programs the items need; the first argument is not read. */
- (void)prepareGLResource:(id)unused :(int*)items itemCount:(int)itemCount;
/* 1 when nothing is left to prepare, 0 while programs remain, -1 when a build failed; 0 without a
   set-up. */
- (int)isGLPrepared:(id)unused :(int*)items itemCount:(int)itemCount;
@end

/* Two display programs of the renderer's own, on the current context: RGB (packing 4:2:0 when
   type420 is 1) and YUV planes to RGB. */
@interface VKRenderer (DisplayShaders)
- (BOOL)loadShadersRGB;
- (BOOL)loadShadersYUV;
- (BOOL)compileShader:(GLuint*)shader type:(GLenum)type string:(NSString*)source;
- (BOOL)linkProgram:(GLuint)prog;
- (BOOL)validateProgram:(GLuint)prog;
/* Runs the block and logs its time (with glFinish around it) once five calls have warmed up. */
+ (void)dealFrameTime:(void (^)(void))block;
@end

/* Files mapped read-only for set-up and items. */
@interface VKRenderer (Files)
/* The mapping and its size in *psize; NULL and 0 when the file cannot be opened or mapped, or is
   empty or larger than an int. */
+ (void*)mmap_bundleWithPath:(NSString*)path psize:(int*)psize;
/* The size of the open file, -1 when fstat fails or it does not fit an int. */
+ (int)getFileSize:(int)fd;
/* An item from a package file; 0 when it does not exist or is refused. */
+ (int)itemWithContentsOfFile:(NSString*)path;
@end

/* The C API, one call each. Those that touch GL run with the renderer's context current; those
   marked "lock" also hold the class's lock. */
@interface VKRenderer (CAPI)
+ (void)onCameraChange;
+ (void)ReleaseGLResources;  // lock
+ (void)OnDeviceLost;        // lock
+ (void)OnDeviceLostSafe;    // lock
+ (int)createItemFromPackage:(const void*)data size:(int)size;
+ (void)destroyItem:(int)item;
+ (void)destroyAllItems;  // lock
+ (int)loadAIModelFromPackage:(const void*)data size:(int)size aitype:(int)aitype;
+ (int)releaseAIModel:(int)aitype;
+ (int)isAIModelLoaded:(int)aitype;
+ (int)trackFace:(int)inFormat inputData:(void*)data width:(int)width height:(int)height;
+ (int)trackFaceWithTongue:(int)inFormat inputData:(void*)data width:(int)width height:(int)height;
/* An NSNumber goes to vkItemSetParamd, an NSString to vkItemSetParams; anything else is -1. */
+ (int)itemSetParam:(int)item withName:(NSString*)name value:(id)value;
+ (int)itemSetParamdv:(int)item withName:(NSString*)name value:(double*)value length:(int)length;
+ (int)itemGetParamdv:(int)item withName:(NSString*)name buffer:(double*)buffer length:(int)length;
+ (int)itemGetParamfv:(int)item withName:(NSString*)name buffer:(float*)buffer length:(int)length;
+ (int)itemSetParamu8v:(int)item withName:(NSString*)name buffer:(const unsigned char*)buffer size:(int)size;
+ (int)itemGetParamu8v:(int)item withName:(NSString*)name buffer:(unsigned char*)buffer size:(int)size;
+ (int)itemSetParamu64:(int)item withName:(NSString*)name value:(uint64_t)value;
+ (double)getDoubleParamFromItem:(int)item withName:(NSString*)name;
/* The item's text of at most 1023 bytes; nil when it has none. */
+ (NSString*)getStringParamFromItem:(int)item withName:(NSString*)name;
+ (int)isTracking;
+ (int)isLibraryInit;
+ (int)setMaxFaces:(int)n;
+ (int)getFaceInfo:(int)face name:(NSString*)name pret:(void*)pret number:(int)number;
+ (int)getFaceInfoRotated:(int)face name:(NSString*)name pret:(void*)pret number:(int)number;
+ (int)getFaceIdentifier:(int)face;
+ (int)avatarBindItems:(int)avatarItem
                 items:(int*)items
            itemsCount:(int)itemsCount
             contracts:(int*)contracts
        contractsCount:(int)contractsCount;
+ (int)avatarUnbindItems:(int)avatarItem items:(int*)items itemsCount:(int)itemsCount;
+ (int)bindItems:(int)item items:(int*)items itemsCount:(int)itemsCount;
+ (int)unBindItems:(int)item items:(int*)items itemsCount:(int)itemsCount;
+ (int)unbindAllItems:(int)item;
+ (NSString*)getVersion;
+ (void)setDefaultRotationMode:(int)mode;
+ (void)setDeviceOrientation:(int)orientation;
+ (int)getCurrentRotationMode;
+ (int)setMultiSamples:(int)samples;
+ (void)setAsyncTrackFaceEnable:(int)enable;
+ (void)setTongueTrackingEnable:(int)enable;
+ (int)loadTongueModel:(const void*)data size:(int)size;
+ (int)SetLoadQuality:(int)quality;
+ (void)humanProcessorReset;
+ (int)checkGLError;
/* Destroys every item, handles device loss and clears the set-up, with the renderer's context
   current; that context stays current and the next set-up runs vkSetup again. */
+ (void)keloLibDestroy;
@end
