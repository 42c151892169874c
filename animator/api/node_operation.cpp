/*
 * Each public function at the end names one part of a TRS and the pair of setters that store it,
 * and Edit does the rest. Edit checks the arguments, reads the current part without touching the
 * node, combines it with the value through a table row picked by the operation, and writes the
 * result. Every refusal comes before the write, so a call that returns false has changed nothing.
 */
#include "animator/api/node_operation.h"

#include <cmath>
#include <optional>

#include "animator/base/transform.h"

namespace animator {
namespace {

// Valid checks against this count and both rule tables are indexed by the operation, so a new
// operation needs a row in each table. A row left out would still compile, with a null apply in
// the vector table.
constexpr int kOperationCount = 9;

// Which operand an operation divides by (per component, or inverts).
enum class Divisor { None, Value, Current };

struct VectorRule {
  glm::vec3 (*apply)(glm::vec3 const& c, glm::vec3 const& v);
  Divisor divisor;
};

// The row number is the NodeOperation value, so the order matters. With c = 5 and v = 2 in a
// component, row 3 gives 3 and row 4 gives -3. Rows 1 and 2 are equal because addition commutes,
// as are rows 5 and 6.
constexpr VectorRule kVectorRules[kOperationCount] = {
    {[](glm::vec3 const&, glm::vec3 const& v) { return v; }, Divisor::None},
    {[](glm::vec3 const& c, glm::vec3 const& v) { return c + v; }, Divisor::None},
    {[](glm::vec3 const& c, glm::vec3 const& v) { return c + v; }, Divisor::None},
    {[](glm::vec3 const& c, glm::vec3 const& v) { return c - v; }, Divisor::None},
    {[](glm::vec3 const& c, glm::vec3 const& v) { return v - c; }, Divisor::None},
    {[](glm::vec3 const& c, glm::vec3 const& v) { return c * v; }, Divisor::None},
    {[](glm::vec3 const& c, glm::vec3 const& v) { return c * v; }, Divisor::None},
    {[](glm::vec3 const& c, glm::vec3 const& v) { return c / v; }, Divisor::Value},
    {[](glm::vec3 const& c, glm::vec3 const& v) { return v / c; }, Divisor::Current},
};

// The rotation rules: the value (inverted or not) multiplied on the right of c, or on the left.
struct RotationRule {
  // When set, the other operand is left out and valueFirst has no effect.
  bool replace;
  bool invert;
  bool valueFirst;
};

constexpr RotationRule kRotationRules[kOperationCount] = {
    {true, false, false},  {false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
    {false, false, false}, {false, false, true},  {false, true, false}, {false, true, true},
};

bool Finite(glm::vec3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(glm::quat const& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// The comparison is exact and also matches -0.0. A tiny divisor gets past it and is refused later
// only if the quotient overflows.
bool HasZero(glm::vec3 const& v) { return v.x == 0.0f || v.y == 0.0f || v.z == 0.0f; }

std::optional<glm::vec3> Combine(NodeOperation operation, glm::vec3 const& c, glm::vec3 const& v) {
  const VectorRule& rule = kVectorRules[static_cast<int>(operation)];
  // One zero component refuses the whole vector: dividing by (2, 0, 1) yields nothing, even for x
  // and z.
  if ((rule.divisor == Divisor::Value && HasZero(v)) || (rule.divisor == Divisor::Current && HasZero(c))) return {};
  const glm::vec3 result = rule.apply(c, v);
  // This also stops a NaN or infinity that came in with the operands, so Replace cannot store one.
  if (!Finite(result)) return {};
  return result;
}

std::optional<glm::quat> Combine(NodeOperation operation, glm::quat const& c, glm::quat const& v) {
  const RotationRule& rule = kRotationRules[static_cast<int>(operation)];
  glm::quat value = v;
  if (rule.invert) {
    // The inverse divides by this squared length. Components near 1e-30 square to zero in float,
    // so such a quaternion is refused too.
    if (glm::dot(v, v) == 0.0f) return {};
    // This is the full inverse, not just the conjugate, so length counts: a value with w = 2 and
    // the rest 0 inverts to w = 0.5.
    value = glm::inverse(v);
  }
  const glm::quat result = rule.replace ? value : rule.valueFirst ? value * c : c * value;
  if (!Finite(result)) return {};
  return result;
}

bool Valid(NodeCoordinateSystem side, NodeOperation operation) {
  const auto s = static_cast<int32_t>(side);
  const auto o = static_cast<int32_t>(operation);
  return (s == 0 || s == 1) && o >= 0 && o < kOperationCount;
}

// The side's current parts, from its matrix when that was written last; the node is not touched,
// so a refused edit leaves even its sync flags as they were.
TRS Current(Node const& node, NodeCoordinateSystem side) {
  if (side == NodeCoordinateSystem::Local) {
    // With the matrix written last, the separate parts are out of date, and combining with them
    // would lose that write.
    if (node.localSync == kSyncMatrix) return decompose(node.localMat);
    return {node.localTranslate, node.localRotate, node.localScale};
  }
  if (node.globalSync == kSyncMatrix) return decompose(node.globalMat);
  return {node.globalTranslate, node.globalRotate, node.globalScale};
}

template <typename V>
using Writer = void (Node::*)(V const&);

// One edit: the part's current value, the operation, and the write through the side's setter.
template <typename V>
bool Edit(std::shared_ptr<Node> const& node, NodeCoordinateSystem side, NodeOperation operation, V const& value,
          V TRS::*part, Writer<V> const (&writers)[2]) {
  // The order matters: Current dereferences the node, and Combine indexes its table with no range
  // check of its own.
  if (!node || !Valid(side, operation)) return false;
  const TRS current = Current(*node, side);
  const std::optional<V> result = Combine(operation, current.*part, value);
  if (!result) return false;
  const Writer<V> write = side == NodeCoordinateSystem::Local ? writers[0] : writers[1];
  ((*node).*write)(*result);
  return true;
}

// Local comes first and global second in each pair, the order in which Edit picks.
constexpr Writer<glm::vec3> kTranslateWriters[2] = {&Node::SetLocalTranslate, &Node::SetGlobalTranslate};
constexpr Writer<glm::quat> kRotateWriters[2] = {&Node::SetLocalRotate, &Node::SetGlobalRotate};
constexpr Writer<glm::vec3> kScaleWriters[2] = {&Node::SetLocalScale, &Node::SetGlobalScale};

}  // namespace

bool DoNodeTranslteOperation(std::shared_ptr<Node> const& node, NodeCoordinateSystem side, NodeOperation operation,
                             glm::vec3 const& value) {
  return Edit(node, side, operation, value, &TRS::translation, kTranslateWriters);
}

bool DoNodeRotateOperation(std::shared_ptr<Node> const& node, NodeCoordinateSystem side, NodeOperation operation,
                           glm::quat const& value) {
  return Edit(node, side, operation, value, &TRS::rotation, kRotateWriters);
}

bool DoNodeScaleOperation(std::shared_ptr<Node> const& node, NodeCoordinateSystem side, NodeOperation operation,
                          glm::vec3 const& value) {
  return Edit(node, side, operation, value, &TRS::scale, kScaleWriters);
}

}  // namespace animator
