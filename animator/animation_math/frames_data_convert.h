// Matrix frames composed from one keyframe of translation, rotation (and scale) tracks, over every
// unit of the tracks (no mask); the frame is widened to the tracks' range. False when a track or
// the frame is missing, when the tracks disagree (FramesDataBase::Check), when the keyframe lies
// outside them, or, in the base-class forms, when a value type is wrong.
#pragma once

#include "animator/animation_math/frames_data.h"

namespace animator {

bool TRS2Matrix(Frame<glm::mat4>* out, FramesData<glm::vec3>* translation, FramesData<glm::quat>* rotation,
                FramesData<glm::vec3>* scale, int frameIndex, bool inverse);
bool TR2Matrix(Frame<glm::mat4>* out, FramesData<glm::vec3>* translation, FramesData<glm::quat>* rotation,
               int frameIndex, bool inverse);
bool TRS2Matrix(FrameBase* out, FramesDataBase* translation, FramesDataBase* rotation, FramesDataBase* scale,
                int frameIndex, bool inverse);
bool TR2Matrix(FrameBase* out, FramesDataBase* translation, FramesDataBase* rotation, int frameIndex, bool inverse);

}  // namespace animator
