/*
 * Converts between separate translation, rotation and optional scale frames and a single matrix
 * frame, in both directions. The FrameBase overloads check presence and value type, then hand over
 * to the typed overloads, which do the work through ComposeOver or SplitOver. Composing demands
 * equal ranges from its sources, while splitting widens its targets to fit. A false result means
 * that no frame was touched; true means the conversion ran, even if the mask selected nothing.
 */
#include "animator/animation_math/frame_convert.h"

#include <initializer_list>

#include "animator/animation_math/frame_selection.h"
#include "animator/base/transform.h"
#include "utils/log.h"

namespace animator {
namespace {

// Gives null for a missing frame and for a frame of another type alike, which is why callers run
// Present first to report the missing ones.
template <typename T>
Frame<T>* As(FrameBase* frame) {
  return frame != nullptr && frame->type == kFrameTypeOf<T> ? static_cast<Frame<T>*>(frame) : nullptr;
}

// One index reads all the sources in a composition, so a shorter source would be read past its end
// if the ranges could differ.
bool SameRange(const FrameBase& a, const FrameBase& b) {
  return a.startIndex == b.startIndex && a.endIndex == b.endIndex;
}

// Takes untyped pointers so that frames of different value types fit in one list. It stops at the
// first null, so one call logs at most one line.
bool Present(const char* function, std::initializer_list<const void*> frames) {
  for (const void* frame : frames) {
    if (frame == nullptr) {
      KLOGE(LOG_MODULE_ANIMATION, "({}) a frame is missing", function);
      return false;
    }
  }
  return true;
}

// Widens the matrix frame to the range of `sources` and writes compose(i) into each selected element.
template <typename Compose>
void ComposeOver(Frame<glm::mat4>* matrices, const FrameBase& sources, Mask const& mask, int maskValue,
                 Compose&& compose) {
  // Widening comes first so that every index of the sources has a matrix to write to. The
  // selection is then given the sources' range, not the matrix frame's: with matrices over [0, 9]
  // and sources over [2, 4], it runs with 2 and 4 and the matrix frame stays [0, 9].
  matrices->Widen(sources.startIndex, sources.endIndex);
  ForEachSelected(mask, maskValue, sources.startIndex, sources.endIndex, FlagPass::FromStart,
                  [&](int32_t i) { matrices->values[static_cast<size_t>(i)] = compose(static_cast<size_t>(i)); });
}

// Widens the targets to the matrix frame's range and splits each selected matrix into them; the
// scale is dropped when there is no scale frame.
void SplitOver(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
               Frame<glm::vec3>* scales, Mask const& mask, int maskValue) {
  const int32_t start = matrices->startIndex, end = matrices->endIndex;
  // decompose writes straight into the targets by index, so they must be long enough before the
  // loop starts. A target that is already wider keeps its range.
  translations->Widen(start, end);
  rotations->Widen(start, end);
  if (scales != nullptr) scales->Widen(start, end);
  ForEachSelected(mask, maskValue, start, end, FlagPass::FromStart, [&](int32_t i) {
    const auto k = static_cast<size_t>(i);
    // Gives decompose somewhere to put the scale when there is no scale frame; it is never read.
    glm::vec3 dropped;
    decompose(matrices->values[k], translations->values[k], rotations->values[k],
              scales != nullptr ? scales->values[k] : dropped);
  });
}

}  // namespace

bool TRS2Matrix(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
                Frame<glm::vec3>* scales, bool inverse, Mask const& mask, int maskValue) {
  if (!Present("TRS2Matrix", {matrices, translations, rotations, scales})) return false;
  // A range mismatch is refused without a log line and before the matrix frame is widened:
  // translations over [0, 3] with rotations over [0, 4] return false.
  if (!SameRange(*translations, *rotations) || !SameRange(*translations, *scales)) return false;
  ComposeOver(matrices, *translations, mask, maskValue, [&](size_t k) {
    const glm::vec3& t = translations->values[k];
    const glm::quat& r = rotations->values[k];
    const glm::vec3& s = scales->values[k];
    // The flag picks the function for every selected element, so one call yields either all poses
    // or all inverse poses.
    return inverse ? compose_inverse(t, r, s) : compose(t, r, s);
  });
  return true;
}

bool TR2Matrix(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
               bool inverse, Mask const& mask, int maskValue) {
  if (!Present("TR2Matrix", {matrices, translations, rotations})) return false;
  // The matrix frame's own range is not compared, since ComposeOver adapts it to the sources.
  if (!SameRange(*translations, *rotations)) return false;
  ComposeOver(matrices, *translations, mask, maskValue, [&](size_t k) {
    const glm::vec3& t = translations->values[k];
    const glm::quat& r = rotations->values[k];
    return inverse ? compose_inverse(t, r) : compose(t, r);
  });
  return true;
}

bool Matrix2TRS(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
                Frame<glm::vec3>* scales, Mask const& mask, int maskValue) {
  if (!Present("Matrix2TRS", {matrices, translations, rotations, scales})) return false;
  // No range check is needed here, unlike in composing, because the matrix frame is the only
  // source and the targets grow to match it.
  SplitOver(matrices, translations, rotations, scales, mask, maskValue);
  return true;
}

bool Matrix2TR(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
               Mask const& mask, int maskValue) {
  if (!Present("Matrix2TR", {matrices, translations, rotations})) return false;
  // The null scale frame is deliberate and is not passed to Present, which would refuse it. Any
  // scale held in the matrices is lost.
  SplitOver(matrices, translations, rotations, nullptr, mask, maskValue);
  return true;
}

bool TRS2Matrix(FrameBase* matrices, FrameBase* translations, FrameBase* rotations, FrameBase* scales, bool inverse,
                Mask const& mask, int maskValue) {
  // Presence is tested before the casts so that a missing frame is logged, whereas a frame of the
  // wrong type only makes the result false.
  if (!Present("TRS2Matrix", {matrices, translations, rotations, scales})) return false;
  auto* m = As<glm::mat4>(matrices);
  auto* t = As<glm::vec3>(translations);
  auto* r = As<glm::quat>(rotations);
  auto* s = As<glm::vec3>(scales);
  // The typed pointers select the Frame overload, and the short circuit keeps null casts away from
  // it. Translations and scales are both vec3 frames, so swapping those two arguments passes the
  // type check.
  return m && t && r && s && TRS2Matrix(m, t, r, s, inverse, mask, maskValue);
}

bool TR2Matrix(FrameBase* matrices, FrameBase* translations, FrameBase* rotations, bool inverse, Mask const& mask,
               int maskValue) {
  if (!Present("TR2Matrix", {matrices, translations, rotations})) return false;
  auto* m = As<glm::mat4>(matrices);
  auto* t = As<glm::vec3>(translations);
  auto* r = As<glm::quat>(rotations);
  return m && t && r && TR2Matrix(m, t, r, inverse, mask, maskValue);
}

bool Matrix2TRS(FrameBase* matrices, FrameBase* translations, FrameBase* rotations, FrameBase* scales,
                Mask const& mask, int maskValue) {
  if (!Present("Matrix2TRS", {matrices, translations, rotations, scales})) return false;
  auto* m = As<glm::mat4>(matrices);
  auto* t = As<glm::vec3>(translations);
  auto* r = As<glm::quat>(rotations);
  auto* s = As<glm::vec3>(scales);
  // Success depends on every target having the right type; if one does not, the others are left
  // unwritten too.
  return m && t && r && s && Matrix2TRS(m, t, r, s, mask, maskValue);
}

bool Matrix2TR(FrameBase* matrices, FrameBase* translations, FrameBase* rotations, Mask const& mask,
               int maskValue) {
  if (!Present("Matrix2TR", {matrices, translations, rotations})) return false;
  auto* m = As<glm::mat4>(matrices);
  auto* t = As<glm::vec3>(translations);
  auto* r = As<glm::quat>(rotations);
  return m && t && r && Matrix2TR(m, t, r, mask, maskValue);
}

}  // namespace animator
