/*
 * Splits a delta matrix with decompose and packs the parts into the translation, rotation and
 * scale record layouts. Put returns the position after what it wrote, so the nested calls run from
 * the inside out and the outermost result is where the scale goes.
 */
#include "animator/animation/bone_records.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "animator/base/transform.h"

namespace animator {
namespace {

float MeanScale(glm::vec3 const& s) { return (s.x + s.y + s.z) / 3.0f; }

float* Put(float* out, glm::vec3 const& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  return out + 3;
}

float* Put(float* out, glm::quat const& q) {
  out[0] = q.x;
  out[1] = q.y;
  out[2] = q.z;
  out[3] = q.w;
  return out + 4;
}

}  // namespace

template <>
void WriteRecordFloats<nt_RTS8>(glm::mat4 const& delta, float* out) {
  // Rotation takes floats 0-3 and translation 4-6, which leaves 7 for the scale; a scale of (1, 2,
  // 3) is stored as 2.
  const TRS p = decompose(delta);
  *Put(Put(out, p.rotation), p.translation) = MeanScale(p.scale);
}

template <>
void WriteRecordFloats<nt_TRS8>(glm::mat4 const& delta, float* out) {
  const TRS p = decompose(delta);
  *Put(Put(out, p.translation), p.rotation) = MeanScale(p.scale);
}

template <>
void WriteRecordFloats<nt_TRS10>(glm::mat4 const& delta, float* out) {
  const TRS p = decompose(delta);
  Put(Put(Put(out, p.translation), p.rotation), p.scale);
}

}  // namespace animator
