// What VKRenderer hands the C API: this executable defines the C functions the classes call, so
// every call lands in a recorder (name, arguments, the EGL context current during the call)
// instead of libkelo.so. Covers each class-method wrapper, the set-up guard, the teardown's
// order, how pixel buffers and 4:2:0 planes are passed, and the refusals that make no call.
#include "tests/platform/objc_test_support.h"

#include <EGL/egl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "core/api/kelo.h"
#include "support/egl_context.h"
#include "utils/image_flip_rotate.h"
#include "utils/load_quality.h"

namespace kelo::test {
namespace {

struct Call {
  std::string name;
  std::vector<double> numbers;
  std::vector<const void*> pointers;
  std::string text;
  EGLContext context = EGL_NO_CONTEXT;
};

std::vector<Call> g_calls;
int g_result = 0;                  // what every recorded call returns
std::function<void(const Call&)> g_during;  // runs inside the recorded call

int Record(const char* name, std::vector<double> numbers, std::vector<const void*> pointers = {},
           const char* text = nullptr) {
  Call c{name, std::move(numbers), std::move(pointers), text ? text : "", eglGetCurrentContext()};
  g_calls.push_back(c);
  if (g_during) g_during(c);
  return g_result;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const Call& c : g_calls) names.push_back(c.name);
  return names;
}

}  // namespace
}  // namespace kelo::test

using kelo::test::Record;

extern "C" {
int vkSetup(float* data, int size, float* ardata) { return Record("vkSetup", {double(size)}, {data, ardata}); }
void vkDestroyLibData(void) { Record("vkDestroyLibData", {}); }
int vkIsLibraryInit(void) { return Record("vkIsLibraryInit", {}); }
const char* vkGetVersion(void) {
  Record("vkGetVersion", {});
  return "9.8.7_test";
}
void vkOnCameraChange(void) { Record("vkOnCameraChange", {}); }
void vkReleaseGLResources(void) { Record("vkReleaseGLResources", {}); }
void vkOnDeviceLost(void) { Record("vkOnDeviceLost", {}); }
void vkOnDeviceLostSafe(void) { Record("vkOnDeviceLostSafe", {}); }
int vkCreateItemFromPackage(const void* data, int size) { return Record("vkCreateItemFromPackage", {double(size)}, {data}); }
void vkDestroyItem(int item) { Record("vkDestroyItem", {double(item)}); }
void vkDestroyAllItems(void) { Record("vkDestroyAllItems", {}); }
int vkLoadAIModelFromPackage(const void* data, int size, int type) {
  return Record("vkLoadAIModelFromPackage", {double(size), double(type)}, {data});
}
int vkReleaseAIModel(int type) { return Record("vkReleaseAIModel", {double(type)}); }
int vkIsAIModelLoaded(int type) { return Record("vkIsAIModelLoaded", {double(type)}); }
int vkTrackFace(int format, void* data, int w, int h) { return Record("vkTrackFace", {double(format), double(w), double(h)}, {data}); }
int vkTrackFaceWithTongue(int format, void* data, int w, int h) {
  return Record("vkTrackFaceWithTongue", {double(format), double(w), double(h)}, {data});
}
int vkItemSetParamd(int item, const char* name, double value) { return Record("vkItemSetParamd", {double(item), value}, {}, name); }
int vkItemSetParams(int item, const char* name, const char* value) {
  return Record("vkItemSetParams", {double(item)}, {}, (std::string(name) + "=" + value).c_str());
}
int vkItemSetParamu64(int item, const char* name, uint64_t value) {
  return Record("vkItemSetParamu64", {double(item), double(value)}, {}, name);
}
int vkItemSetParamdv(int item, const char* name, double* values, int n) {
  return Record("vkItemSetParamdv", {double(item), double(n)}, {values}, name);
}
int vkItemGetParamdv(int item, const char* name, double* values, int n) {
  return Record("vkItemGetParamdv", {double(item), double(n)}, {values}, name);
}
int vkItemGetParamfv(int item, const char* name, float* values, int n) {
  return Record("vkItemGetParamfv", {double(item), double(n)}, {values}, name);
}
int vkItemSetParamu8v(int item, const char* name, const unsigned char* values, int n) {
  return Record("vkItemSetParamu8v", {double(item), double(n)}, {values}, name);
}
int vkItemGetParamu8v(int item, const char* name, unsigned char* values, int n) {
  return Record("vkItemGetParamu8v", {double(item), double(n)}, {values}, name);
}
double vkItemGetParamd(int item, const char* name) { return Record("vkItemGetParamd", {double(item)}, {}, name) + 0.5; }
// Answers "abc" to any name, as far as the capacity allows, with no terminator.
int vkItemGetParams(int item, const char* name, char* buffer, int capacity) {
  const int r = Record("vkItemGetParams", {double(item), double(capacity)}, {}, name);
  if (r > 0) std::memcpy(buffer, "abc", size_t(std::min(capacity, 3)));
  return r;
}
int vkIsTracking(void) { return Record("vkIsTracking", {}); }
int vkSetMaxFaces(int n) { return Record("vkSetMaxFaces", {double(n)}); }
int vkGetFaceInfo(int face, const char* name, void* out, int n) { return Record("vkGetFaceInfo", {double(face), double(n)}, {out}, name); }
int vkGetFaceInfoRotated(int face, const char* name, void* out, int n) {
  return Record("vkGetFaceInfoRotated", {double(face), double(n)}, {out}, name);
}
int vkGetFaceIdentifier(int face) { return Record("vkGetFaceIdentifier", {double(face)}); }
int vkAvatarBindItems(int avatar, int* items, int n, int* contracts, int m) {
  return Record("vkAvatarBindItems", {double(avatar), double(n), double(m)}, {items, contracts});
}
int vkAvatarUnbindItems(int avatar, int* items, int n) { return Record("vkAvatarUnbindItems", {double(avatar), double(n)}, {items}); }
int vkBindItems(int target, int* items, int n) { return Record("vkBindItems", {double(target), double(n)}, {items}); }
int vkUnbindItems(int target, int* items, int n) { return Record("vkUnbindItems", {double(target), double(n)}, {items}); }
int vkUnbindAllItems(int target) { return Record("vkUnbindAllItems", {double(target)}); }
void vkSetDefaultRotationMode(int mode) { Record("vkSetDefaultRotationMode", {double(mode)}); }
int vkSetDeviceOrientation(int orientation) { return Record("vkSetDeviceOrientation", {double(orientation)}); }
int vkGetCurrentRotationMode(void) { return Record("vkGetCurrentRotationMode", {}); }
int vkSetMultiSamples(int samples) { return Record("vkSetMultiSamples", {double(samples)}); }
int vkSetASYNCTrackFace(int enable) { return Record("vkSetASYNCTrackFace", {double(enable)}); }
int vkSetTongueTracking(int enable) { return Record("vkSetTongueTracking", {double(enable)}); }
int vkLoadTongueModel(const void* data, int size) { return Record("vkLoadTongueModel", {double(size)}, {data}); }
int vkSetLoadQuality(int quality) { return Record("vkSetLoadQuality", {double(quality)}); }
void vkHumanProcessorReset(void) { Record("vkHumanProcessorReset", {}); }
int vkCheckGLError(void) { return Record("vkCheckGLError", {}); }
void vkPrepareGLResource(int* items, int n) { Record("vkPrepareGLResource", {double(n)}, {items}); }
int vkIsGLPrepared(int* items, int n) { return Record("vkIsGLPrepared", {double(n)}, {items}); }
void vkSetInputCameraMatrix(int fx, int fy, int mode) { Record("vkSetInputCameraMatrix", {double(fx), double(fy), double(mode)}); }
void vkSetOutputResolution(int w, int h) { Record("vkSetOutputResolution", {double(w), double(h)}); }
int vkRotateImage(const unsigned char* in, int format, int w, int h, int mode, int fx, int fy, unsigned char* out1,
                  unsigned char* out2) {
  return Record("vkRotateImage", {double(format), double(w), double(h), double(mode), double(fx), double(fy)},
                {in, out1, out2});
}
int vkRenderItemsEx(int out_format, void* out, int in_format, void* in, int w, int h, int frame, int* items, int n) {
  return Record("vkRenderItemsEx", {double(out_format), double(in_format), double(w), double(h), double(frame), double(n)},
                {out, in, items});
}
int vkRenderItemsEx2(int out_format, void* out, int in_format, void* in, int w, int h, int frame, int* items, int n,
                     int flags, const uint32_t* masks) {
  return Record("vkRenderItemsEx2",
                {double(out_format), double(in_format), double(w), double(h), double(frame), double(n), double(flags)},
                {out, in, items, masks});
}
int vkBeautifyImage(int out_format, void* out, int in_format, void* in, int w, int h, int frame, int* items, int n) {
  return Record("vkBeautifyImage", {double(out_format), double(in_format), double(w), double(h), double(frame), double(n)},
                {out, in, items});
}
}  // extern "C"

namespace kelo::test {
namespace {

class VKRendererForwarding : public ::testing::Test, protected ObjCPoolTest {
 protected:
  void SetUp() override {
    OpenPool();
    ASSERT_TRUE(host_.Create(GLVariant::Compat33)) << host_.error();
    g_calls.clear();
    g_result = 1;
    g_during = nullptr;
  }
  void TearDown() override {
    g_during = nullptr;
    ClosePool();
  }

  // Set up on a context of the renderer's own, then the host's context current again.
  EGLContext SetUpOnOwnContext() {
    VKRenderer* r = [VKRenderer shareRenderer];
    EXPECT_EQ([r setupWithData:nullptr dataSize:0 ardata:nullptr shouldCreateContext:YES], 1);
    EXPECT_TRUE(host_.MakeCurrent());
    g_calls.clear();
    return [r.mContext eglContext];
  }

  EglContext host_;
};

TEST_F(VKRendererForwarding, SetUpRunsOnceAfterSuccessAndAgainAfterFailure) {
  VKRenderer* r = [VKRenderer shareRenderer];
  float data[2] = {1, 2};
  NSLogCapture log;
  g_result = 0;
  EXPECT_EQ([r setupWithData:data dataSize:8 ardata:nullptr], 0);
  EXPECT_FALSE(r.isSetupSuccess);
  g_result = 1;
  EXPECT_EQ([r setupWithData:data dataSize:8 ardata:nullptr], 1);
  EXPECT_TRUE(r.isSetupSuccess);
  EXPECT_TRUE(log.Has("Kelo version : 9.8.7_test"));
  // Closed after the success: nothing runs, the result and the flag stay.
  g_result = 0;
  EXPECT_EQ([r setupWithData:data dataSize:8 ardata:nullptr], 1);
  EXPECT_TRUE(r.isSetupSuccess);
  const std::vector<std::string> names = Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "vkSetup"), 2);
  EXPECT_EQ(g_calls.front().numbers, std::vector<double>{8});
  EXPECT_EQ(g_calls.front().pointers[0], data);
}

TEST_F(VKRendererForwarding, OwnContextIsLeftCurrentAndRendersSwitchToIt) {
  VKRenderer* r = [VKRenderer shareRenderer];
  ASSERT_EQ([r setupWithData:nullptr dataSize:0 ardata:nullptr shouldCreateContext:YES], 1);
  ASSERT_TRUE(r.mContext != nil);
  ASSERT_TRUE(r.pixelFormat != nil);
  const EGLContext own = [r.mContext eglContext];
  EXPECT_EQ(eglGetCurrentContext(), own);
  EXPECT_TRUE([r.tmpContext eglContext] == host_.context());

  ASSERT_TRUE(host_.MakeCurrent());
  EXPECT_EQ(g_calls[0].name, "vkSetup");
  EXPECT_EQ(g_calls[0].context, own);
  g_calls.clear();
  int items[2] = {3, 4};
  uint8_t in[16] = {}, out[16] = {};
  g_result = 77;
  EXPECT_EQ([r renderItems:in inFormat:4 outPtr:out outFormat:0 width:2 height:2 frameId:9 items:items itemCount:2 flipx:NO], 77);
  EXPECT_EQ([r renderItems:in inFormat:4 outPtr:out outFormat:0 width:2 height:2 frameId:9 items:items itemCount:2 flipx:YES], 77);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].name, "vkRenderItemsEx");
  EXPECT_EQ(g_calls[0].numbers, (std::vector<double>{0, 4, 2, 2, 9, 2}));
  EXPECT_EQ(g_calls[0].pointers, (std::vector<const void*>{out, in, items}));
  EXPECT_EQ(g_calls[1].name, "vkRenderItemsEx2");
  EXPECT_EQ(g_calls[1].numbers.back(), 0x11F0);
  EXPECT_EQ(g_calls[1].pointers[3], nullptr);
  for (const Call& c : g_calls) EXPECT_EQ(c.context, own);
  EXPECT_EQ(eglGetCurrentContext(), host_.context());
}

TEST_F(VKRendererForwarding, SwitchesNestAndRestoreTheOuterContext) {
  const EGLContext own = SetUpOnOwnContext();
  // Inside a switching call, another switching call: the host's context comes back at the end.
  std::vector<EGLContext> seen;
  g_during = [&](const Call& c) {
    seen.push_back(c.context);
    if (c.name == "vkReleaseGLResources") {
      [VKRenderer bindItems:1 items:nullptr itemsCount:0];
      seen.push_back(eglGetCurrentContext());
    }
  };
  [VKRenderer ReleaseGLResources];
  EXPECT_EQ(seen, (std::vector<EGLContext>{own, own, own}));
  EXPECT_EQ(eglGetCurrentContext(), host_.context());
}

// Runs a locking class method on another thread; whether it finished within the wait.
bool FinishesWithin(std::chrono::milliseconds wait, std::thread& t) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  t = std::thread([done] {
    @autoreleasepool {
      [VKRenderer destroyAllItems];
    }
    done->set_value();
  });
  return finished.wait_for(wait) == std::future_status::ready;
}

TEST_F(VKRendererForwarding, LockingCallsWaitForEachOther) {
  VKRenderer* r = [VKRenderer shareRenderer];
  ASSERT_EQ([r setupWithData:nullptr dataSize:0 ardata:nullptr], 1);
  std::thread other;
  bool entered_meanwhile = true;
  g_during = [&](const Call& c) {
    if (c.name == "vkRenderItemsEx") entered_meanwhile = FinishesWithin(std::chrono::milliseconds(200), other);
  };
  uint8_t frame[16] = {};
  [r renderItems:frame inFormat:4 outPtr:frame outFormat:4 width:2 height:2 frameId:0 items:nullptr itemCount:0 flipx:NO];
  other.join();
  g_during = nullptr;
  EXPECT_FALSE(entered_meanwhile);
  EXPECT_EQ(g_calls.back().name, "vkDestroyAllItems");
}

TEST_F(VKRendererForwarding, AnExceptionReleasesTheLockAndSwitchesBack) {
  SetUpOnOwnContext();
  g_during = [](const Call&) { [NSException raise:@"KeloTest" format:@"thrown inside the C call"]; };
  BOOL caught = NO;
  @try {
    [VKRenderer ReleaseGLResources];
  } @catch (NSException* e) {
    caught = YES;
  }
  g_during = nullptr;
  EXPECT_TRUE(caught);
  EXPECT_EQ(eglGetCurrentContext(), host_.context());
  std::thread other;
  EXPECT_TRUE(FinishesWithin(std::chrono::seconds(5), other));
  if (other.joinable()) other.detach();
}

TEST_F(VKRendererForwarding, NothingRendersBeforeSetUp) {
  VKRenderer* r = [VKRenderer shareRenderer];
  NSLogCapture log;
  uint8_t frame[64] = {};
  CVPixelBufferRef buffer = PatternBgraBuffer(4, 4, 0);
  EXPECT_EQ([r renderItems:frame inFormat:0 outPtr:frame outFormat:0 width:4 height:4 frameId:0 items:nullptr itemCount:0 flipx:NO], 0);
  EXPECT_EQ([r renderPixelBuffer:buffer withFrameId:0 items:nullptr itemCount:0], nullptr);
  EXPECT_EQ([r isGLPrepared:nil :nullptr itemCount:0], 0);
  [r renderFrame:frame u:frame v:frame ystride:4 ustride:2 vstride:2 width:4 height:4 frameId:0 items:nullptr itemCount:0];
  EXPECT_EQ(log.Count("kelo not setup"), 4u);
  // A NULL buffer returns at once, without a message.
  EXPECT_EQ([r renderPixelBuffer:nullptr withFrameId:0 items:nullptr itemCount:0], nullptr);
  EXPECT_EQ(log.Count("kelo not setup"), 4u);
  EXPECT_TRUE(g_calls.empty());
  CVPixelBufferRelease(buffer);
}

// One row a wrapper: its C call, the numbers and text that call receives, its result, whether it
// runs on the renderer's context.
struct WrapperCase {
  const char* c_call;
  std::function<double()> wrapper;
  std::vector<double> numbers;
  std::string text;
  bool returns;
  bool switches;
};

TEST_F(VKRendererForwarding, EveryClassMethodCallsItsCFunction) {
  const EGLContext own = SetUpOnOwnContext();
  static uint8_t bytes[8];
  static int list[2];
  static double doubles[2];
  static float floats[2];
  const std::vector<WrapperCase> cases = {
      {"vkOnCameraChange", [] { [VKRenderer onCameraChange]; return 0.0; }, {}, "", false, false},
      {"vkReleaseGLResources", [] { [VKRenderer ReleaseGLResources]; return 0.0; }, {}, "", false, true},
      {"vkOnDeviceLost", [] { [VKRenderer OnDeviceLost]; return 0.0; }, {}, "", false, true},
      {"vkOnDeviceLostSafe", [] { [VKRenderer OnDeviceLostSafe]; return 0.0; }, {}, "", false, true},
      {"vkCreateItemFromPackage", [] { return double([VKRenderer createItemFromPackage:bytes size:8]); }, {8}, "", true, false},
      {"vkDestroyItem", [] { [VKRenderer destroyItem:5]; return 0.0; }, {5}, "", false, false},
      {"vkDestroyAllItems", [] { [VKRenderer destroyAllItems]; return 0.0; }, {}, "", false, true},
      {"vkLoadAIModelFromPackage", [] { return double([VKRenderer loadAIModelFromPackage:bytes size:8 aitype:64]); }, {8, 64}, "", true, false},
      {"vkReleaseAIModel", [] { return double([VKRenderer releaseAIModel:64]); }, {64}, "", true, false},
      {"vkIsAIModelLoaded", [] { return double([VKRenderer isAIModelLoaded:64]); }, {64}, "", true, false},
      {"vkTrackFace", [] { return double([VKRenderer trackFace:2 inputData:bytes width:6 height:4]); }, {2, 6, 4}, "", true, false},
      {"vkTrackFaceWithTongue", [] { return double([VKRenderer trackFaceWithTongue:2 inputData:bytes width:6 height:4]); }, {2, 6, 4}, "", true, false},
      {"vkItemSetParamd", [] { return double([VKRenderer itemSetParam:3 withName:[NSString stringWithUTF8String:"größe"] value:@2.5]); }, {3, 2.5}, "größe", true, false},
      {"vkItemSetParams", [] { return double([VKRenderer itemSetParam:3 withName:@"k" value:@"v"]); }, {3}, "k=v", true, false},
      {"vkItemSetParamdv", [] { return double([VKRenderer itemSetParamdv:3 withName:@"k" value:doubles length:2]); }, {3, 2}, "k", true, false},
      {"vkItemGetParamdv", [] { return double([VKRenderer itemGetParamdv:3 withName:@"k" buffer:doubles length:2]); }, {3, 2}, "k", true, false},
      {"vkItemGetParamfv", [] { return double([VKRenderer itemGetParamfv:3 withName:@"k" buffer:floats length:2]); }, {3, 2}, "k", true, false},
      {"vkItemSetParamu8v", [] { return double([VKRenderer itemSetParamu8v:3 withName:@"k" buffer:bytes size:8]); }, {3, 8}, "k", true, false},
      {"vkItemGetParamu8v", [] { return double([VKRenderer itemGetParamu8v:3 withName:@"k" buffer:bytes size:8]); }, {3, 8}, "k", true, false},
      {"vkItemSetParamu64", [] { return double([VKRenderer itemSetParamu64:3 withName:@"k" value:1ull << 40]); }, {3, double(1ull << 40)}, "k", true, false},
      {"vkItemGetParamd", [] { return [VKRenderer getDoubleParamFromItem:3 withName:@"k"] - 0.5; }, {3}, "k", true, false},
      {"vkIsTracking", [] { return double([VKRenderer isTracking]); }, {}, "", true, false},
      {"vkIsLibraryInit", [] { return double([VKRenderer isLibraryInit]); }, {}, "", true, false},
      {"vkSetMaxFaces", [] { return double([VKRenderer setMaxFaces:4]); }, {4}, "", true, false},
      {"vkGetFaceInfo", [] { return double([VKRenderer getFaceInfo:1 name:@"landmarks" pret:floats number:2]); }, {1, 2}, "landmarks", true, false},
      {"vkGetFaceInfoRotated", [] { return double([VKRenderer getFaceInfoRotated:1 name:@"rotation" pret:floats number:2]); }, {1, 2}, "rotation", true, false},
      {"vkGetFaceIdentifier", [] { return double([VKRenderer getFaceIdentifier:1]); }, {1}, "", true, false},
      {"vkAvatarBindItems", [] { return double([VKRenderer avatarBindItems:7 items:list itemsCount:2 contracts:list contractsCount:1]); }, {7, 2, 1}, "", true, true},
      {"vkAvatarUnbindItems", [] { return double([VKRenderer avatarUnbindItems:7 items:list itemsCount:2]); }, {7, 2}, "", true, true},
      {"vkBindItems", [] { return double([VKRenderer bindItems:7 items:list itemsCount:2]); }, {7, 2}, "", true, true},
      {"vkUnbindItems", [] { return double([VKRenderer unBindItems:7 items:list itemsCount:2]); }, {7, 2}, "", true, true},
      {"vkUnbindAllItems", [] { return double([VKRenderer unbindAllItems:7]); }, {7}, "", true, true},
      {"vkSetDefaultRotationMode", [] { [VKRenderer setDefaultRotationMode:3]; return 0.0; }, {3}, "", false, false},
      {"vkSetDeviceOrientation", [] { [VKRenderer setDeviceOrientation:2]; return 0.0; }, {2}, "", false, false},
      {"vkGetCurrentRotationMode", [] { return double([VKRenderer getCurrentRotationMode]); }, {}, "", true, false},
      {"vkSetMultiSamples", [] { return double([VKRenderer setMultiSamples:4]); }, {4}, "", true, false},
      {"vkSetASYNCTrackFace", [] { [VKRenderer setAsyncTrackFaceEnable:1]; return 0.0; }, {1}, "", false, false},
      {"vkSetTongueTracking", [] { [VKRenderer setTongueTrackingEnable:1]; return 0.0; }, {1}, "", false, false},
      {"vkLoadTongueModel", [] { return double([VKRenderer loadTongueModel:bytes size:8]); }, {8}, "", true, false},
      {"vkSetLoadQuality", [] { return double([VKRenderer SetLoadQuality:2]); }, {2}, "", true, false},
      {"vkHumanProcessorReset", [] { [VKRenderer humanProcessorReset]; return 0.0; }, {}, "", false, false},
      {"vkCheckGLError", [] { return double([VKRenderer checkGLError]); }, {}, "", true, false},
      {"vkSetInputCameraMatrix", [] { [[VKRenderer shareRenderer] setInputCameraMatrix:1 flip_y:0 rotate_mode:3]; return 0.0; }, {1, 0, 3}, "", false, false},
      {"vkSetOutputResolution", [] { [[VKRenderer shareRenderer] setOutputResolution:640 h:360]; return 0.0; }, {640, 360}, "", false, false},
  };
  int result = 100;
  for (const WrapperCase& c : cases) {
    SCOPED_TRACE(c.c_call);
    g_calls.clear();
    g_result = ++result;
    const double got = c.wrapper();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].name, c.c_call);
    EXPECT_EQ(g_calls[0].numbers, c.numbers);
    EXPECT_EQ(g_calls[0].text, c.text);
    if (c.returns) EXPECT_EQ(got, result);
    EXPECT_EQ(g_calls[0].context, c.switches ? own : host_.context());
    EXPECT_EQ(eglGetCurrentContext(), host_.context());
  }
  // Pointers reach the C call unchanged.
  g_calls.clear();
  [VKRenderer avatarBindItems:7 items:list itemsCount:2 contracts:list + 1 contractsCount:1];
  EXPECT_EQ(g_calls[0].pointers, (std::vector<const void*>{list, list + 1}));
}

TEST_F(VKRendererForwarding, GLPreparationRunsOnTheRenderersContext) {
  const EGLContext own = SetUpOnOwnContext();
  VKRenderer* r = [VKRenderer shareRenderer];
  static int items[2] = {3, 4};
  g_result = -1;
  [r prepareGLResource:nil :items itemCount:2];
  EXPECT_EQ([r isGLPrepared:nil :items itemCount:2], -1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"vkPrepareGLResource", "vkIsGLPrepared"}));
  for (const Call& c : g_calls) {
    EXPECT_EQ(c.numbers, (std::vector<double>{2}));
    EXPECT_EQ(c.pointers, (std::vector<const void*>{items}));
    EXPECT_EQ(c.context, own);
  }
  EXPECT_EQ(eglGetCurrentContext(), host_.context());
}

TEST_F(VKRendererForwarding, ValuesThatAreNoNumberNorTextAreRefused) {
  EXPECT_EQ([VKRenderer itemSetParam:3 withName:@"k" value:[NSArray arrayWithObject:@1]], -1);
  EXPECT_EQ([VKRenderer itemSetParam:3 withName:@"k" value:nil], -1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(VKRendererForwarding, StringParametersKeepRoomForTheTerminator) {
  g_result = 3;
  EXPECT_STREQ([[VKRenderer getStringParamFromItem:2 withName:@"log"] UTF8String], "abc");
  EXPECT_EQ(g_calls[0].numbers, (std::vector<double>{2, 1023}));
  g_result = 0;
  EXPECT_TRUE([VKRenderer getStringParamFromItem:2 withName:@"log"] == nil);
  g_result = -1;
  EXPECT_TRUE([VKRenderer getStringParamFromItem:2 withName:@"log"] == nil);
  EXPECT_STREQ([[VKRenderer getVersion] UTF8String], "9.8.7_test");
}

TEST_F(VKRendererForwarding, TeardownDestroysLosesTheDeviceAndRearmsSetUp) {
  const EGLContext own = SetUpOnOwnContext();
  [VKRenderer keloLibDestroy];
  EXPECT_EQ(Names(), (std::vector<std::string>{"vkDestroyAllItems", "vkOnDeviceLost", "vkDestroyLibData"}));
  for (const Call& c : g_calls) EXPECT_EQ(c.context, own);
  // Nothing is restored: the renderer's context stays current, and the shared instance is new.
  EXPECT_EQ(eglGetCurrentContext(), own);
  VKRenderer* fresh = [VKRenderer shareRenderer];
  EXPECT_TRUE(fresh.mContext == nil);
  EXPECT_FALSE(fresh.isSetupSuccess);
  g_calls.clear();
  EXPECT_EQ([fresh setupWithData:nullptr dataSize:0 ardata:nullptr], 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"vkSetup", "vkGetVersion"}));
}

TEST_F(VKRendererForwarding, PaddedBgraBuffersAreRenderedTightAtTheirWidth) {
  VKRenderer* r = [VKRenderer shareRenderer];
  ASSERT_EQ([r setupWithData:nullptr dataSize:0 ardata:nullptr], 1);
  const size_t w = 6, h = 3;
  CVPixelBufferRef buffer = PatternBgraBuffer(w, h, 0xAB);
  ASSERT_GT(CVPixelBufferGetBytesPerRow(buffer), w * 4);
  const std::vector<uint8_t> before = BufferBytes(buffer);
  // The C call sees w x h tight pixels; what it writes comes back into the rows, padding kept.
  std::vector<uint8_t> seen;
  g_during = [&](const Call& c) {
    auto* px = static_cast<uint8_t*>(const_cast<void*>(c.pointers[0]));
    EXPECT_EQ(c.pointers[0], c.pointers[1]);
    seen.assign(px, px + w * h * 4);
    for (size_t i = 0; i < w * h * 4; ++i) px[i] = uint8_t(255 - px[i]);
  };
  const uint32_t masks[1] = {5};
  int item = 4;
  g_calls.clear();
  EXPECT_EQ([r renderPixelBuffer:buffer withFrameId:2 items:&item itemCount:1 flipx:YES masks:masks], buffer);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].name, "vkRenderItemsEx2");
  EXPECT_EQ(g_calls[0].numbers, (std::vector<double>{0, 0, double(w), double(h), 2, 1, 0x11F0}));
  EXPECT_EQ(g_calls[0].pointers[3], masks);

  const size_t stride = CVPixelBufferGetBytesPerRow(buffer);
  const std::vector<uint8_t> after = BufferBytes(buffer);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < stride; ++x) {
      const size_t i = y * stride + x;
      if (x < w * 4) {
        ASSERT_EQ(seen[y * w * 4 + x], before[i]) << y << "," << x;
        ASSERT_EQ(after[i], uint8_t(255 - before[i])) << y << "," << x;
      } else {
        ASSERT_EQ(after[i], 0xAB) << "padding at " << y << "," << x;
      }
    }
  // Unlocked again: the base address is out of reach.
  EXPECT_EQ(CVPixelBufferGetBaseAddress(buffer), nullptr);
  CVPixelBufferRelease(buffer);
}

TEST_F(VKRendererForwarding, PixelBufferMethodsChooseTheirCall) {
  VKRenderer* r = [VKRenderer shareRenderer];
  ASSERT_EQ([r setupWithData:nullptr dataSize:0 ardata:nullptr], 1);
  CVPixelBufferRef buffer = PatternBgraBuffer(16, 2, 0);  // rows without padding: passed as they are
  int item = 8;
  struct Case {
    const char* name;
    std::function<CVPixelBufferRef()> render;
    const char* c_call;
    double flags;  // -1: a call without flags
    double frame;
  };
  const std::vector<Case> cases = {
      {"plain", [&] { return [r renderPixelBuffer:buffer withFrameId:1 items:&item itemCount:1]; }, "vkRenderItemsEx2", 0x1F0, 1},
      {"flip", [&] { return [r renderPixelBuffer:buffer withFrameId:1 items:&item itemCount:1 flipx:YES]; }, "vkRenderItemsEx2", 0x11F0, 1},
      {"size", [&] { return [r renderPixelBuffer:buffer withFrameId:1 items:&item itemCount:1 flipx:NO customSize:NSMakeSize(3, 3) useAlpha:YES]; }, "vkRenderItemsEx2", 0x1F0, 1},
      {"internal", [&] { return [r renderToInternalPixelBuffer:buffer withFrameId:1 items:&item itemCount:1]; }, "vkRenderItemsEx2", 0x1F0, 1},
      {"beautify", [&] { return [r beautifyPixelBuffer:buffer withBeautyItem:item]; }, "vkBeautifyImage", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    EXPECT_EQ(c.render(), buffer);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].name, c.c_call);
    EXPECT_EQ(g_calls[0].numbers[4], c.frame);
    if (c.flags >= 0) EXPECT_EQ(g_calls[0].numbers[6], c.flags);
    EXPECT_NE(g_calls[0].pointers[0], nullptr);
    EXPECT_EQ(g_calls[0].pointers[0], g_calls[0].pointers[1]);
  }
  CVPixelBufferRelease(buffer);
}

TEST_F(VKRendererForwarding, TwoPlaneBuffersGoAsNV12PlanesWithoutMasks) {
  VKRenderer* r = [VKRenderer shareRenderer];
  ASSERT_EQ([r setupWithData:nullptr dataSize:0 ardata:nullptr], 1);
  CVPixelBufferRef buffer = nullptr;
  ASSERT_EQ(CVPixelBufferCreate(nullptr, 10, 6, kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, nullptr, &buffer),
            kCVReturnSuccess);
  CVPixelBufferLockBaseAddress(buffer, 0);
  const NV12PlanesFrame expected{static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(buffer, 0)),
                                 static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(buffer, 1)),
                                 int32_t(CVPixelBufferGetBytesPerRowOfPlane(buffer, 0)),
                                 int32_t(CVPixelBufferGetBytesPerRowOfPlane(buffer, 1))};
  CVPixelBufferUnlockBaseAddress(buffer, 0);
  NV12PlanesFrame seen{};
  g_during = [&](const Call& c) { seen = *static_cast<const NV12PlanesFrame*>(c.pointers[1]); };
  const uint32_t masks[1] = {1};
  g_calls.clear();
  EXPECT_EQ([r renderPixelBuffer:buffer withFrameId:3 items:nullptr itemCount:0 flipx:NO masks:masks], buffer);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].numbers, (std::vector<double>{8, 8, 10, 6, 3, 0, 0x1F0}));
  EXPECT_EQ(g_calls[0].pointers[3], nullptr);
  EXPECT_EQ(seen.y, expected.y);
  EXPECT_EQ(seen.uv, expected.uv);
  EXPECT_EQ(seen.y_stride, expected.y_stride);
  EXPECT_EQ(seen.uv_stride, expected.uv_stride);
  CVPixelBufferRelease(buffer);

  // A packed buffer that is not BGRA has no chroma plane: refused without a call.
  ASSERT_EQ(CVPixelBufferCreate(nullptr, 4, 4, kCVPixelFormatType_32RGBA, nullptr, &buffer), kCVReturnSuccess);
  g_calls.clear();
  NSLogCapture log;
  EXPECT_EQ([r renderPixelBuffer:buffer withFrameId:3 items:nullptr itemCount:0], nullptr);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(log.Has("neither BGRA nor two-plane 4:2:0"));
  EXPECT_EQ(CVPixelBufferUnlockBaseAddress(buffer, 0), kCVReturnError);  // left unlocked
  CVPixelBufferRelease(buffer);
}

// Planes of a w x h frame with row padding; values distinct per plane and position.
struct Planes {
  int w, h, ys, cs;
  std::vector<uint8_t> y, u, v;
  Planes(int w_, int h_, int pad) : w(w_), h(h_), ys(w_ + pad), cs((w_ + 1) / 2 + pad) {
    const int ch = (h + 1) / 2;
    y.assign(size_t(ys * h), 0xEE);
    u.assign(size_t(cs * ch), 0xEE);
    v.assign(size_t(cs * ch), 0xEE);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) y[size_t(r * ys + c)] = uint8_t(r * 16 + c);
    for (int r = 0; r < ch; ++r)
      for (int c = 0; c < (w + 1) / 2; ++c) {
        u[size_t(r * cs + c)] = uint8_t(100 + r * 8 + c);
        v[size_t(r * cs + c)] = uint8_t(200 + r * 8 + c);
      }
  }
};

TEST_F(VKRendererForwarding, PlanarFramesArePackedAsI420AndCopiedBack) {
  VKRenderer* r = [VKRenderer shareRenderer];
  ASSERT_EQ([r setupWithData:nullptr dataSize:0 ardata:nullptr], 1);
  struct Case {
    int w, h, pad;
    BOOL flip;
  };
  for (const Case& c : {Case{6, 5, 3, NO}, Case{8, 4, 0, YES}, Case{5, 3, 1, NO}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Planes p(c.w, c.h, c.pad);
    const Planes original = p;
    const size_t cw = size_t(c.w + 1) / 2, ch = size_t(c.h + 1) / 2;
    const size_t packed = size_t(c.w * c.h) + 2 * cw * ch;  // 6 x 5: 48 bytes
    std::vector<uint8_t> seen;
    g_during = [&](const Call& call) {
      auto* px = static_cast<uint8_t*>(const_cast<void*>(call.pointers[1]));
      seen.assign(px, px + packed);
      for (size_t i = 0; i < packed; ++i) px[i] = uint8_t(px[i] + 1);
    };
    g_calls.clear();
    [r renderFrame:p.y.data() u:p.u.data() v:p.v.data() ystride:p.ys ustride:p.cs vstride:p.cs width:c.w
           height:c.h frameId:6 items:nullptr itemCount:0 flipx:c.flip];
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].name, c.flip ? "vkRenderItemsEx2" : "vkRenderItemsEx");
    EXPECT_EQ(g_calls[0].numbers[0], FRAME_FORMAT_I420_BUFFER);
    EXPECT_EQ(g_calls[0].numbers[1], FRAME_FORMAT_I420_BUFFER);
    EXPECT_EQ(g_calls[0].pointers[0], g_calls[0].pointers[1]);
    // The stream: rows of w luma bytes, then U and V in rows of (w + 1) / 2.
    std::vector<uint8_t> expected;
    for (int row = 0; row < c.h; ++row)
      expected.insert(expected.end(), original.y.begin() + row * p.ys, original.y.begin() + row * p.ys + c.w);
    for (const std::vector<uint8_t>* plane : {&original.u, &original.v})
      for (size_t row = 0; row < ch; ++row)
        expected.insert(expected.end(), plane->begin() + long(row) * p.cs, plane->begin() + long(row) * p.cs + long(cw));
    EXPECT_EQ(seen, expected);
    // Copied back row by row; padding untouched.
    for (size_t i = 0; i < p.y.size(); ++i)
      ASSERT_EQ(p.y[i], int(i % size_t(p.ys)) < c.w ? uint8_t(original.y[i] + 1) : 0xEE) << i;
    for (size_t i = 0; i < p.u.size(); ++i) {
      const bool inside = i % size_t(p.cs) < cw;
      ASSERT_EQ(p.u[i], inside ? uint8_t(original.u[i] + 1) : 0xEE) << i;
      ASSERT_EQ(p.v[i], inside ? uint8_t(original.v[i] + 1) : 0xEE) << i;
    }
  }
  // No side, no planes or short strides: nothing is called.
  Planes p(4, 4, 0);
  g_calls.clear();
  for (int side : {0, -2})
    [r renderFrame:p.y.data() u:p.u.data() v:p.v.data() ystride:4 ustride:2 vstride:2 width:4 height:side frameId:0 items:nullptr itemCount:0];
  [r renderFrame:p.y.data() u:p.u.data() v:p.v.data() ystride:3 ustride:2 vstride:2 width:4 height:4 frameId:0 items:nullptr itemCount:0];
  [r renderFrame:p.y.data() u:nullptr v:p.v.data() ystride:4 ustride:2 vstride:2 width:4 height:4 frameId:0 items:nullptr itemCount:0];
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(VKRendererForwarding, RotatedImageCodesMapOntoTheRotationFunction) {
  VKRenderer* r = [VKRenderer shareRenderer];
  VKRotatedImage* holder = [[[VKRotatedImage alloc] init] autorelease];
  std::vector<uint8_t> image(4 * 4 * 4);
  struct Case {
    int format, code;
  };
  for (const Case& c : {Case{FRAME_FORMAT_BGRA_BUFFER, 0}, Case{FRAME_FORMAT_RGBA_BUFFER, 1}, Case{FRAME_FORMAT_NV12_PLANES, 2}}) {
    SCOPED_TRACE(c.format);
    g_calls.clear();
    g_result = 0;
    EXPECT_EQ([r rotateImage:holder inPtr:image.data() inFormat:c.format width:4 height:4 rotationMode:1 flipX:YES flipY:NO], 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].numbers, (std::vector<double>{double(c.code), 4, 4, 1, 1, 0}));
    EXPECT_EQ(g_calls[0].pointers, (std::vector<const void*>{image.data(), holder.mData1, holder.mData2}));
  }
  g_result = -1;  // a failing rotation: 0, with the result buffer already chosen
  EXPECT_EQ([r rotateImage:holder inPtr:image.data() inFormat:0 width:4 height:4 rotationMode:2 flipX:NO flipY:NO], 0);
  EXPECT_EQ(holder.mData, holder.mData1);
  EXPECT_EQ([r rotateImage:nil inPtr:image.data() inFormat:0 width:4 height:4 rotationMode:1 flipX:NO flipY:NO], 0);
}

}  // namespace
}  // namespace kelo::test
