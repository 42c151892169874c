// Internals of the stand-in AI library: scenarios, objects, the handle registry and the trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "vivazur.h"

namespace vz {

enum class Kind {
  Face,
  Hand,
  Human,
  FaceResult,
  HandResult,
  HumanResult,
  ImageView,
  Segmenter,
  Tflite,
  HumanSkeleton,
  BoneInfoArray,
  Retargeter,
  RetargeterResult,
};

struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> data;
};

struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  int format = 0;
  std::vector<uint8_t> data;
};

struct Face {
  float rect[4] = {0, 0, 0, 0};
  float score = 0;
  int track_id = 0;
  // How clearly each eye and brow is seen: left eye, right eye, left brow, right brow.
  float part_scores[4] = {1, 1, 1, 1};
  float mouth_score = 1;  // how clearly the mouth is seen
  std::vector<float> landmarks, dense_landmarks, landmarks_extra;
  float rotation[4] = {0, 0, 0, 1};
  float translation[3] = {0, 0, 0};
  // A scenario's null rotation or translation: the face reports none (a null result).
  bool has_rotation = true, has_translation = true;
  std::vector<float> expression, tongue, eye_rotation, armesh;
  std::vector<float> landmarks_3d, pupil_pos;
  std::vector<int> expression_types, emotion_types;
  float mirello_matrix[6] = {1, 0, 0, 1, 0, 0};
  Image mirello;
  Mask hair, head;
  // What covers the face and the lips, each with the 2 x 3 matrix from frame to mask pixels.
  Mask face_occlusion, mouth_occlusion;
  std::vector<float> face_occlusion_matrix, mouth_occlusion_matrix;
};

struct Hand {
  float rect[4] = {0, 0, 0, 0};
  float score = 0;
  int gesture = 0;
  int track_id = 0;
};

struct Human {
  float rect[4] = {0, 0, 0, 0};
  int track_id = 0;
  int human_state = 0;
  int scene_state = 0;
  int action_type = 0;
  float action_score = 0;
  std::vector<float> joint2ds, joint3ds, joint_scores, pof_joint2ds, pof_joint_scores, global_rts, bvh,
      hand_rects, gesture_scores;
  std::vector<int> pof_contacts, gesture_types;
  Mask mask;
};

struct DelSpot {
  Image input, output;
  std::vector<float> matrix;
};

struct Frame {
  bool has_tag = false;
  int64_t tag = 0;
  std::vector<Face> faces;
  std::vector<Hand> hands;
  std::vector<Human> humans;
  Mask skin;
  float skin_matrix[6] = {1, 0, 0, 1, 0, 0};
  Mask segment;
  std::vector<DelSpot> delspots;
};

struct Mesh {
  int vertices = 0;
  std::vector<int32_t> triangles;
  std::vector<float> texcoords;
};

struct Scenario {
  std::string kind;
  float fov = 60.0f;
  Mesh dde, face_dde;
  std::vector<Frame> frames;
  std::vector<std::vector<float>> outputs;  // small-model runner

  // The frame whose tag matches, else the frames in turn by call count; null when none.
  const Frame* Select(int64_t tag, uint64_t call) const;
};

// Parses a bundle; null when it is malformed or of another kind ("" accepts any kind).
std::shared_ptr<const Scenario> ParseScenario(const void* data, int size, const std::string& kind);
std::shared_ptr<const Scenario> ParseScenarioText(const std::string& text, const std::string& kind);

// Live handles by address, so calls can tell a handle of the right kind from a stray pointer.
void Register(const void* handle, Kind kind);
void Unregister(const void* handle);
bool IsLive(const void* handle, Kind kind);
int HandleId(const void* handle);
int LiveCount();

// Trace of calls.
void Record(const char* name, std::string args);

template <typename T>
void AppendArg(std::ostringstream& out, const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    if (v) out << '"' << v << '"'; else out << "null";
  } else if constexpr (std::is_pointer_v<D>) {
    if (!v) out << '0';
    else if (int id = HandleId(v)) out << 'h' << id;
    else out << 'p';
  } else if constexpr (std::is_same_v<D, bool>) {
    out << (v ? 1 : 0);
  } else {
    out << v;
  }
}

bool TraceEnabled();

template <typename... A>
void Trace(const char* name, const A&... args) {
  if (!TraceEnabled()) return;
  std::ostringstream out;
  bool first = true;
  ((out << (first ? "" : ","), first = false, AppendArg(out, args)), ...);
  Record(name, out.str());
}

// Deletes a live handle of the kind; any other pointer, null included, is only recorded.
template <typename T>
void DeleteHandle(const char* name, T* p, Kind k) {
  Trace(name, p);
  if (!IsLive(p, k)) return;
  Unregister(p);
  delete p;
}

int ProcessDelayUs();
void CountOverlap();

// Frame tag: the first four bytes of plane 0, little-endian; -1 without a readable plane.
int64_t ReadTag(const VKAI_ImageView* view);
void SleepProcessDelay();

// Marks one processing call on an object; counts an overlap when another is running.
class BusyGuard {
 public:
  explicit BusyGuard(std::atomic<int>& busy) : busy_(busy) {
    if (busy_.fetch_add(1) != 0) CountOverlap();
  }
  ~BusyGuard() { busy_.fetch_sub(1); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  std::atomic<int>& busy_;
};

}  // namespace vz

// Objects behind the opaque handles.
struct VKAI_ImageView {
  int format = 0, width = 0, height = 0, rotation = 0;
  const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int strides[3] = {0, 0, 0};
};

struct VKAI_FaceProcessorResult {
  int64_t tag = -1;
  std::vector<vz::Face> faces;
};

struct VKAI_HandProcessorResult {
  int64_t tag = -1;
  std::vector<vz::Hand> hands;
};

struct VKAI_HumanProcessorResult {
  int64_t tag = -1;
  std::vector<vz::Human> humans;
};

// Settings of a processor; read and written under its own mutex, so setting calls may
// arrive while another thread processes.
struct ProcessorBase {
  std::mutex mutex;
  std::shared_ptr<const vz::Scenario> scenario;
  std::map<std::string, double> values;
  std::atomic<int> busy{0};
  std::atomic<uint64_t> calls{0};

  std::shared_ptr<const vz::Scenario> Current() {
    std::lock_guard<std::mutex> lock(mutex);
    return scenario;
  }
  void Set(const std::string& key, double v) {
    std::lock_guard<std::mutex> lock(mutex);
    values[key] = v;
  }
  double Get(const std::string& key, double fallback) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
};

struct VKAI_FaceProcessor : ProcessorBase {
  vz::Mask skin;
  std::vector<vz::DelSpot> delspots;
};
struct VKAI_HandProcessor : ProcessorBase {};
struct VKAI_HumanProcessor : ProcessorBase {};

struct VKAI_BackgroundSegmenter : ProcessorBase {
  std::string config;
  vz::Mask mask;
};

struct VKAI_TfliteModel {
  std::mutex mutex;
  std::shared_ptr<const vz::Scenario> scenario;
  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;
  bool fail_runs = false;  // test switch: runs report failure and publish nothing
};
