// Small-model runner: a run hands back the output tensors stored in the model bundle.
#include <cstring>

#include "standin.h"
#include "vivazur_test.h"

using vz::Kind;

extern "C" {

VKAI_TfliteModel* VKAI_NewTfliteModel(const void* data, int size, int threads) {
  auto scenario = vz::ParseScenario(data, size, "tflite");
  vz::Trace("VKAI_NewTfliteModel", data, size, threads);
  if (!scenario) return nullptr;
  auto* m = new VKAI_TfliteModel;
  m->scenario = std::move(scenario);
  vz::Register(m, Kind::Tflite);
  return m;
}

void VKAI_DeleteTfliteModel(VKAI_TfliteModel* m) {
  vz::DeleteHandle("VKAI_DeleteTfliteModel", m, Kind::Tflite);
}

int VKAI_TfliteModelSetInputData(VKAI_TfliteModel* m, int index, const float* data, int bytes) {
  vz::Trace("VKAI_TfliteModelSetInputData", m, index, data, bytes);
  if (!vz::IsLive(m, Kind::Tflite) || index < 0 || index > 15 || !data || bytes < 0 || bytes % 4) return 0;
  std::lock_guard<std::mutex> lock(m->mutex);
  if (m->inputs.size() <= size_t(index)) m->inputs.resize(size_t(index) + 1);
  m->inputs[size_t(index)].assign(data, data + bytes / 4);
  return 1;
}

int VKAI_TfliteModelRun(VKAI_TfliteModel* m) {
  vz::Trace("VKAI_TfliteModelRun", m);
  if (!vz::IsLive(m, Kind::Tflite)) return 0;
  vz::SleepProcessDelay();
  std::lock_guard<std::mutex> lock(m->mutex);
  if (m->fail_runs) {
    m->outputs.clear();
    return 0;
  }
  m->outputs = m->scenario->outputs;
  return 1;
}

float* VKAI_TfliteModelGetOutputData(VKAI_TfliteModel* m, int index) {
  vz::Trace("VKAI_TfliteModelGetOutputData", m, index);
  if (!vz::IsLive(m, Kind::Tflite)) return nullptr;
  std::lock_guard<std::mutex> lock(m->mutex);
  if (index < 0 || size_t(index) >= m->outputs.size() || m->outputs[size_t(index)].empty()) return nullptr;
  return m->outputs[size_t(index)].data();
}

int VKAI_TfliteModelGetOutputSize(VKAI_TfliteModel* m, int index) {
  vz::Trace("VKAI_TfliteModelGetOutputSize", m, index);
  if (!vz::IsLive(m, Kind::Tflite)) return 0;
  std::lock_guard<std::mutex> lock(m->mutex);
  if (index < 0 || size_t(index) >= m->outputs.size()) return 0;
  return int(m->outputs[size_t(index)].size());
}

int VKAI_TfliteHexagonInitWithPath(const char* path) {
  vz::Trace("VKAI_TfliteHexagonInitWithPath", path);
  return 0;  // no DSP here
}

void VKAI_TfliteHexagonTearDown(void) { vz::Trace("VKAI_TfliteHexagonTearDown"); }

int VKAITEST_SetTfliteRunFails(VKAI_TfliteModel* m, int fails) {
  if (!vz::IsLive(m, Kind::Tflite)) return 0;
  std::lock_guard<std::mutex> lock(m->mutex);
  m->fail_runs = fails != 0;
  return 1;
}

const float* VKAITEST_TfliteInput(VKAI_TfliteModel* m, int index, int* count) {
  if (count) *count = 0;
  if (!vz::IsLive(m, Kind::Tflite)) return nullptr;
  std::lock_guard<std::mutex> lock(m->mutex);
  if (index < 0 || size_t(index) >= m->inputs.size()) return nullptr;
  if (count) *count = int(m->inputs[size_t(index)].size());
  return m->inputs[size_t(index)].data();
}

}  // extern "C"
