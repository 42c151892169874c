#include "tflib/tf_multi_thread.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "tflib/ssd_output.h"

namespace kelo::ssd {

bool RunGestureNetwork(VKAI_TfliteModel* model, const float* frame, int length, int numClasses, float* out) {
  std::fill(out, out + kOutputFloats, 0.0f);
  if (!model || !frame || length <= 0 || numClasses < 1 || length > INT32_MAX / 4) return false;
  if (!VKAI_TfliteModelSetInputData(model, 0, frame, length * 4)) return false;
  if (!VKAI_TfliteModelRun(model)) return false;
  const float* scores = VKAI_TfliteModelGetOutputData(model, 0);
  const float* locations = VKAI_TfliteModelGetOutputData(model, 1);
  if (!scores || !locations) return false;
  if (VKAI_TfliteModelGetOutputSize(model, 0) < kPriors * numClasses ||
      VKAI_TfliteModelGetOutputSize(model, 1) < kPriors * 4)
    return false;
  GestureTables tables;
  BuildGestureTables(numClasses, &tables);
  get_ssd_output(tables.conf_shapes, tables.loc_shapes, kShapeCount, scores, locations, tables.prior_params,
                 numClasses, out, kKeepTopK);
  return true;
}

}  // namespace kelo::ssd

TFMultiThread::TFMultiThread(int inputSize_, int outputSize_, VKAI_TfliteModel* model_, int numClasses_)
    : inputSize(inputSize_),
      outputSize(outputSize_),
      inputBuffer(new float[size_t(inputSize_)]),
      outputBuffer(new float[size_t(outputSize_)]()),
      scratch(new float[size_t(outputSize_)]()),
      numClasses(numClasses_),
      model(model_),
      worker([this] { threadTFInference(); }) {}

TFMultiThread::~TFMultiThread() {
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    stopRequested = true;
  }
  inputCond.notify_all();
  if (worker.joinable()) worker.join();
  model = nullptr;
}

// The worker sleeps until a frame is pending and activated (or a stop); it holds inputMutex only
// while it tests, so setters and activation never wait for an inference. The pending frame is
// not written while inputReady is set, so the network reads it unlocked.
void TFMultiThread::threadTFInference() {
  std::unique_lock<std::mutex> lock(inputMutex);
  for (;;) {
    inputCond.wait(lock, [this] { return stopRequested.load() || (inputReady && active && model); });
    if (stopRequested) return;
    lock.unlock();
    kelo::ssd::RunGestureNetwork(model, inputBuffer.get(), inputSize, numClasses, scratch.get());
    {
      std::lock_guard<std::mutex> out(outputMutex);
      std::copy(scratch.get(), scratch.get() + outputSize, outputBuffer.get());
    }
    lock.lock();
    // Published before the flags clear, so a caller that sees the worker idle reads this result.
    inputReady = false;
    active = false;
  }
}

void TFMultiThread::threadSetInput(const float* frame, int count) {
  if (!frame || inputReady) return;
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    if (inputReady) return;
    std::copy(frame, frame + std::clamp(count, 0, inputSize), inputBuffer.get());
    inputReady = true;
  }
  inputCond.notify_one();
}

void TFMultiThread::threadGetOutput(float* dst, int count) {
  if (!dst) return;
  std::lock_guard<std::mutex> lock(outputMutex);
  std::copy(outputBuffer.get(), outputBuffer.get() + std::clamp(count, 0, outputSize), dst);
}

void TFMultiThread::activate() {
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    active = true;
  }
  inputCond.notify_one();
}

void tfCaffeGestureDetectorInference(VKAI_TfliteModel* model, const float* frame, int length, int numClasses,
                                     int /*unused*/, float* result) {
  if (result) kelo::ssd::RunGestureNetwork(model, frame, length, numClasses, result);
}

TFMultiThread* tfCreatMultiThread(int inputSize, int outputSize, VKAI_TfliteModel* model, int numClasses) {
  if (inputSize < 0 || outputSize < kelo::ssd::kOutputFloats) return nullptr;
  try {
    return new TFMultiThread(inputSize, outputSize, model, numClasses);
  } catch (...) {
    return nullptr;
  }
}

void tfThreadSetInput(TFMultiThread* worker, const float* frame) {
  if (worker) worker->threadSetInput(frame, INT32_MAX);
}

void tfThreadGetOutput(TFMultiThread* worker, float* dst) {
  if (worker) worker->threadGetOutput(dst, INT32_MAX);
}

void tfThreadActive(TFMultiThread* worker) {
  if (worker) worker->activate();
}

int tfThreadIsActive(TFMultiThread* worker) { return worker && worker->isActive() ? 1 : 0; }

void tfDestoryThread(TFMultiThread* worker) { delete worker; }
