// The gesture network run synchronously or on a worker that takes one frame at a time and
// publishes the newest decoded detections; the render thread never waits for the network.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <vivazur.h>

#include "utils/kelo_api.h"

class TFMultiThread {
 public:
  TFMultiThread(int inputSize, int outputSize, VKAI_TfliteModel* model, int numClasses);
  ~TFMultiThread();
  TFMultiThread(const TFMultiThread&) = delete;
  TFMultiThread& operator=(const TFMultiThread&) = delete;

  // Hands a frame to the worker unless one is pending; copies at most inputSize floats.
  void threadSetInput(const float* frame, int count);
  // Copies the newest finished result (zeros before the first one).
  void threadGetOutput(float* dst, int count);
  void activate();
  bool isActive() const { return active.load(); }

 private:
  void threadTFInference();

  int inputSize;
  int outputSize;
  std::unique_ptr<float[]> inputBuffer;
  std::unique_ptr<float[]> outputBuffer;
  std::unique_ptr<float[]> scratch;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> inputReady{false};
  std::atomic<bool> active{false};
  int numClasses;
  VKAI_TfliteModel* model;
  std::mutex inputMutex;
  std::mutex outputMutex;
  std::condition_variable inputCond;
  std::thread worker;  // last: started once everything it reads exists
};

// Runs the network once on frame (length floats) and decodes up to 10 records into result
// (70 floats). A failed run, a missing output or a short tensor leaves 70 zeros: no detections.
KELO_C_API void tfCaffeGestureDetectorInference(VKAI_TfliteModel* model, const float* frame, int length,
                                                int numClasses, int unused, float* result);
// Null when a size is negative, outputSize is below 70 or the worker cannot start.
KELO_C_API TFMultiThread* tfCreatMultiThread(int inputSize, int outputSize, VKAI_TfliteModel* model,
                                             int numClasses);
KELO_C_API void tfThreadSetInput(TFMultiThread* worker, const float* frame);
KELO_C_API void tfThreadGetOutput(TFMultiThread* worker, float* dst);
KELO_C_API void tfThreadActive(TFMultiThread* worker);
KELO_C_API int tfThreadIsActive(TFMultiThread* worker);
KELO_C_API void tfDestoryThread(TFMultiThread* worker);

namespace kelo::ssd {
// Runs the model on frame and decodes into out (70 floats); false (and zeros) on any failure.
bool RunGestureNetwork(VKAI_TfliteModel* model, const float* frame, int length, int numClasses, float* out);
}  // namespace kelo::ssd
