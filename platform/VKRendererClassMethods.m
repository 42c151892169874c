// The class methods that forward one to one to the C API. Strings go as their UTF-8 text.
#import "platform/vk_renderer_internal.h"

#import <Foundation/NSValue.h>

#include <string.h>

#include "core/api/kelo.h"
#include "utils/image_flip_rotate.h"
#include "utils/load_quality.h"

@implementation VKRenderer (CAPI)

+ (void)onCameraChange {
  vkOnCameraChange();
}

+ (void)ReleaseGLResources {
  VK_LOCKED_SCOPE;
  VK_SWITCHED_SCOPE;
  vkReleaseGLResources();
}

+ (void)OnDeviceLost {
  VK_LOCKED_SCOPE;
  VK_SWITCHED_SCOPE;
  vkOnDeviceLost();
}

+ (void)OnDeviceLostSafe {
  VK_LOCKED_SCOPE;
  VK_SWITCHED_SCOPE;
  vkOnDeviceLostSafe();
}

+ (int)createItemFromPackage:(const void*)data size:(int)size {
  return vkCreateItemFromPackage(data, size);
}

+ (void)destroyItem:(int)item {
  vkDestroyItem(item);
}

+ (void)destroyAllItems {
  VK_LOCKED_SCOPE;
  VK_SWITCHED_SCOPE;
  vkDestroyAllItems();
}

+ (int)loadAIModelFromPackage:(const void*)data size:(int)size aitype:(int)aitype {
  return vkLoadAIModelFromPackage(data, size, aitype);
}

+ (int)releaseAIModel:(int)aitype {
  return vkReleaseAIModel(aitype);
}

+ (int)isAIModelLoaded:(int)aitype {
  return vkIsAIModelLoaded(aitype);
}

+ (int)trackFace:(int)inFormat inputData:(void*)data width:(int)width height:(int)height {
  return vkTrackFace(inFormat, data, width, height);
}

+ (int)trackFaceWithTongue:(int)inFormat inputData:(void*)data width:(int)width height:(int)height {
  return vkTrackFaceWithTongue(inFormat, data, width, height);
}

+ (int)itemSetParam:(int)item withName:(NSString*)name value:(id)value {
  if ([value isKindOfClass:[NSNumber class]]) return vkItemSetParamd(item, [name UTF8String], [value doubleValue]);
  if ([value isKindOfClass:[NSString class]]) return vkItemSetParams(item, [name UTF8String], [value UTF8String]);
  return -1;
}

+ (int)itemSetParamdv:(int)item withName:(NSString*)name value:(double*)value length:(int)length {
  return vkItemSetParamdv(item, [name UTF8String], value, length);
}

+ (int)itemGetParamdv:(int)item withName:(NSString*)name buffer:(double*)buffer length:(int)length {
  return vkItemGetParamdv(item, [name UTF8String], buffer, length);
}

+ (int)itemGetParamfv:(int)item withName:(NSString*)name buffer:(float*)buffer length:(int)length {
  return vkItemGetParamfv(item, [name UTF8String], buffer, length);
}

+ (int)itemSetParamu8v:(int)item withName:(NSString*)name buffer:(const unsigned char*)buffer size:(int)size {
  return vkItemSetParamu8v(item, [name UTF8String], buffer, size);
}

+ (int)itemGetParamu8v:(int)item withName:(NSString*)name buffer:(unsigned char*)buffer size:(int)size {
  return vkItemGetParamu8v(item, [name UTF8String], buffer, size);
}

+ (int)itemSetParamu64:(int)item withName:(NSString*)name value:(uint64_t)value {
  return vkItemSetParamu64(item, [name UTF8String], value);
}

+ (double)getDoubleParamFromItem:(int)item withName:(NSString*)name {
  return vkItemGetParamd(item, [name UTF8String]);
}

// vkItemGetParams writes no terminator: one byte of the zeroed buffer is kept for it.
+ (NSString*)getStringParamFromItem:(int)item withName:(NSString*)name {
  char buffer[1024];
  memset(buffer, 0, sizeof buffer);
  if (vkItemGetParams(item, [name UTF8String], buffer, (int)sizeof buffer - 1) < 1) return nil;
  return [NSString stringWithUTF8String:buffer];
}

+ (int)isTracking {
  return vkIsTracking();
}

+ (int)isLibraryInit {
  return vkIsLibraryInit();
}

+ (int)setMaxFaces:(int)n {
  return vkSetMaxFaces(n);
}

+ (int)getFaceInfo:(int)face name:(NSString*)name pret:(void*)pret number:(int)number {
  return vkGetFaceInfo(face, [name UTF8String], pret, number);
}

+ (int)getFaceInfoRotated:(int)face name:(NSString*)name pret:(void*)pret number:(int)number {
  return vkGetFaceInfoRotated(face, [name UTF8String], pret, number);
}

+ (int)getFaceIdentifier:(int)face {
  return vkGetFaceIdentifier(face);
}

+ (int)avatarBindItems:(int)avatarItem
                 items:(int*)items
            itemsCount:(int)itemsCount
             contracts:(int*)contracts
        contractsCount:(int)contractsCount {
  VK_SWITCHED_SCOPE;
  return vkAvatarBindItems(avatarItem, items, itemsCount, contracts, contractsCount);
}

+ (int)avatarUnbindItems:(int)avatarItem items:(int*)items itemsCount:(int)itemsCount {
  VK_SWITCHED_SCOPE;
  return vkAvatarUnbindItems(avatarItem, items, itemsCount);
}

+ (int)bindItems:(int)item items:(int*)items itemsCount:(int)itemsCount {
  VK_SWITCHED_SCOPE;
  return vkBindItems(item, items, itemsCount);
}

+ (int)unBindItems:(int)item items:(int*)items itemsCount:(int)itemsCount {
  VK_SWITCHED_SCOPE;
  return vkUnbindItems(item, items, itemsCount);
}

+ (int)unbindAllItems:(int)item {
  VK_SWITCHED_SCOPE;
  return vkUnbindAllItems(item);
}

+ (NSString*)getVersion {
  const char* version = vkGetVersion();
  return version ? [NSString stringWithUTF8String:version] : nil;
}

+ (void)setDefaultRotationMode:(int)mode {
  vkSetDefaultRotationMode(mode);
}

+ (void)setDeviceOrientation:(int)orientation {
  vkSetDeviceOrientation(orientation);
}

+ (int)getCurrentRotationMode {
  return vkGetCurrentRotationMode();
}

+ (int)setMultiSamples:(int)samples {
  return vkSetMultiSamples(samples);
}

+ (void)setAsyncTrackFaceEnable:(int)enable {
  vkSetASYNCTrackFace(enable);
}

+ (void)setTongueTrackingEnable:(int)enable {
  vkSetTongueTracking(enable);
}

+ (int)loadTongueModel:(const void*)data size:(int)size {
  return vkLoadTongueModel(data, size);
}

+ (int)SetLoadQuality:(int)quality {
  return vkSetLoadQuality(quality);
}

+ (void)humanProcessorReset {
  vkHumanProcessorReset();
}

+ (int)checkGLError {
  return vkCheckGLError();
}

+ (void)keloLibDestroy {
  VKContextSwitch s = VKSwitchToRenderer();
  [VKRenderer destroyAllItems];
  [VKRenderer OnDeviceLost];
  VKForgetSetUp();
  vkDestroyLibData();
  // Sent to the fresh shared instance, which has no context: the renderer's context stays current.
  VKSwitchBack(&s);
}

@end
