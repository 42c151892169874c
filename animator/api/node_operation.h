// Edits of one part (translation, rotation or scale) of a bone's local or global transform: the
// given value v is combined with the current part c by one of nine operations and stored in the
// side's translation-rotation-scale copy, which becomes the newer form (the matrix is composed
// again when next read). Nothing is normalised.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/animation/node.h"

namespace animator {

enum class NodeCoordinateSystem : int32_t { Local = 0, Global = 1 };

// Translation and scale per component; rotation by the quaternion product (a * b applies b
// first) and inverse.
enum class NodeOperation : int32_t {
  Replace = 0,         // v
  Add = 1,             // c + v     c * v
  AddBefore = 2,       // c + v     v * c
  Subtract = 3,        // c - v     c * v^-1
  SubtractFrom = 4,    // v - c     v^-1 * c
  Multiply = 5,        // c x v     c * v
  MultiplyBefore = 6,  // c x v     v * c
  Divide = 7,          // c / v     c * v^-1
  DivideInto = 8,      // v / c     v^-1 * c
};

// True when the part was written. False, with the bone unchanged, for a side or operation
// outside its enumeration, a zero divisor, a zero quaternion to invert or a result that is not
// finite.
bool DoNodeTranslteOperation(std::shared_ptr<Node> const& node, NodeCoordinateSystem side, NodeOperation operation,
                             glm::vec3 const& value);
bool DoNodeRotateOperation(std::shared_ptr<Node> const& node, NodeCoordinateSystem side, NodeOperation operation,
                           glm::quat const& value);
bool DoNodeScaleOperation(std::shared_ptr<Node> const& node, NodeCoordinateSystem side, NodeOperation operation,
                          glm::vec3 const& value);

}  // namespace animator
