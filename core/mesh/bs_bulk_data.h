// A blendshape package as item scripts and lite items hold it: the arrays of the mesh format
// loaded as stored, the GL buffers made from them, per-draw-call uniform sets and techniques.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mesh/aligned_allocator.h"
#include "core/mesh/uniform_struct.h"

class GLTechnique;

namespace kelo {

// One dynamic draw call of a package header, checked against the bulk data's arrays.
struct BSDrawCallPlan {
  int32_t start = 0;         // element of the first vertex in the dynamic stream
  int32_t vertex_count = 0;  // vertices up to the next dynamic draw call
  int32_t padd_first = 0;    // "p_bs_padd_ranges"
  int32_t blendshapes = 0;   // bound pairs available from padd_first on
  uint32_t triangles = 0;
  uint32_t ebo_elem = 0;     // first index, in 16-bit elements of ebo
  bool ebo_32bit = false;
  std::array<float, 3> scales{1.0f, 1.0f, 1.0f};
  std::vector<std::vector<int32_t>> combined_normal;  // vertex numbers of the whole stream
};

// What an evaluation reads of a header, proven to stay inside the arrays. Built when the
// package is loaded and again whenever an evaluation is given another header.
struct BSEvalPlan {
  std::vector<BSDrawCallPlan> drawcalls;
  const nlohmann::json* header = nullptr;
  bool valid = false;
};

class CBSBulkData {
 public:
  CBSBulkData() = default;
  ~CBSBulkData();
  CBSBulkData(const CBSBulkData&) = delete;
  CBSBulkData& operator=(const CBSBulkData&) = delete;

  // Forgets GL names of an older device, without deleting them.
  void CheckDeviceAge();
  std::shared_ptr<UniformStruct> GetUniform(const std::string& name);
  // Queues every GL name on the context's pending buffer deletions.
  void discard();

  AlignedVector<int16_t> vbo_dyn;
  AlignedVector<int16_t> bs_deltas;
  AlignedVector<float> vbo_dyn_float;
  AlignedVector<int32_t> bs_add_ranges;
  AlignedVector<int32_t> bs_padd_ranges;
  AlignedVector<float> vbo_static;  // raw 4-byte words
  AlignedVector<uint16_t> ebo;
  std::map<std::string, std::shared_ptr<UniformStruct>> uniforms;
  std::map<std::string, std::shared_ptr<GLTechnique>> techniques;
  AlignedVector<float> float_work;
  AlignedVector<int16_t> dyn_work;
  AlignedVector<uint16_t> ebo_sorted;
  AlignedVector<std::pair<int32_t, int32_t>> tri_sort_keys;
  AlignedVector<float> vertex_depths;
  uint32_t device_age = 0;
  unsigned dynamic_vbo = 0;
  unsigned static_vbo = 0;
  unsigned static_ebo = 0;
  unsigned sorted_ebo = 0;

  BSEvalPlan plan;
  // Index ranges already scanned for drawing: {byte offset, triangles, width, largest index}.
  std::vector<std::array<uint32_t, 4>> index_tops;
  // Techniques that draws of this data built outside `techniques` (kept by script objects):
  // their GL names are forgotten with the data's own after a device change.
  std::vector<std::weak_ptr<GLTechnique>> script_techniques;

 private:
  void ForgetTechniqueNames();
};

// Checks a header's dynamic draw calls against the bulk data and describes them; false
// (logged) when any offset, count or range falls outside the arrays.
bool BuildBlendshapePlan(const nlohmann::json& header, const CBSBulkData& data, BSEvalPlan& plan);

// Loads one package from its header text and blob: parses the header, reads the arrays as
// stored and checks every region and range. False (logged) for a header that does not parse
// or a file that lies about its blob; `data`, `feature_pos` and `header` are then untouched.
bool LoadBlendshapeFromBytes(const std::vector<uint8_t>& blob, const std::string& header_text, CBSBulkData& data,
                             std::vector<float>& feature_pos, nlohmann::json& header);

}  // namespace kelo
