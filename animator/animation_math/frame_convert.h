// Bone transforms between a matrix frame and translation, rotation (and scale) frames, element by
// element under a mask (flag pass from the range's start). A missing frame, or a frame of the wrong
// value type in the FrameBase forms, gives false and changes nothing.
#pragma once

#include "animator/animation_math/frame.h"

namespace animator {

// Composes matrices over the sources' common range, widening the matrix frame to it; false when
// the sources do not share one range. inverse: the inverse of each composed matrix.
bool TRS2Matrix(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
                Frame<glm::vec3>* scales, bool inverse, Mask const& mask, int maskValue);
bool TR2Matrix(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
               bool inverse, Mask const& mask, int maskValue);
// Splits matrices over the matrix frame's range, widening the target frames to it.
bool Matrix2TRS(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
                Frame<glm::vec3>* scales, Mask const& mask, int maskValue);
bool Matrix2TR(Frame<glm::mat4>* matrices, Frame<glm::vec3>* translations, Frame<glm::quat>* rotations,
               Mask const& mask, int maskValue);

bool TRS2Matrix(FrameBase* matrices, FrameBase* translations, FrameBase* rotations, FrameBase* scales, bool inverse,
                Mask const& mask, int maskValue);
bool TR2Matrix(FrameBase* matrices, FrameBase* translations, FrameBase* rotations, bool inverse, Mask const& mask,
               int maskValue);
bool Matrix2TRS(FrameBase* matrices, FrameBase* translations, FrameBase* rotations, FrameBase* scales,
                Mask const& mask, int maskValue);
bool Matrix2TR(FrameBase* matrices, FrameBase* translations, FrameBase* rotations, Mask const& mask,
               int maskValue);

}  // namespace animator
