/*
 * Turns one keyframe of separate translation, rotation and optional scale tracks into a frame of
 * matrices, using compose or compose_inverse as the inverse flag asks. The base-class forms test
 * the type tags, cast and call the typed forms. Those compare the tracks and hand WriteKeyframe a
 * lambda that builds the matrix for one value index. Range and keyframe count are taken from the
 * translation track alone, which is valid only because Check has matched the others to it first.
 */
#include "animator/animation_math/frames_data_convert.h"

#include "animator/base/transform.h"
#include "utils/log.h"

namespace animator {
namespace {

template <FrameValue T>
FramesData<T>* AsTrack(FramesDataBase* track) {
  // Null stands for both a missing track and one of another value type, so callers need a single
  // test.
  return track != nullptr && track->type == kFrameTypeOf<T> ? static_cast<FramesData<T>*>(track) : nullptr;
}

// The matrices of keyframe frameIndex of the translation track's units, made by compose(u, k).
template <typename Compose>
bool WriteKeyframe(const char* function, Frame<glm::mat4>* out, FramesDataBase* translation, int frameIndex,
                   Compose&& compose) {
  // Tested before the frame is widened, so a refused keyframe leaves the output untouched.
  if (frameIndex < 0 || frameIndex >= translation->frameNum) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) keyframe {} is outside the track's {} keyframes", function, frameIndex,
          translation->frameNum);
    return false;
  }
  // Must precede the writes below, which index values by absolute unit number up to endIndex.
  out->Widen(translation->startIndex, translation->endIndex);
  // One value index serves all the tracks. For keyframe 2 of 5 units starting at unit 3, first is
  // 10; unit 1 then reads element 11 of each track and writes matrix 4.
  const size_t first = static_cast<size_t>(frameIndex) * static_cast<size_t>(translation->unitNum);
  for (int32_t u = 0; u < translation->unitNum; ++u)
    out->values[static_cast<size_t>(translation->startIndex + u)] = compose(first + static_cast<size_t>(u));
  return true;
}

}  // namespace

bool TRS2Matrix(Frame<glm::mat4>* out, FramesData<glm::vec3>* translation, FramesData<glm::quat>* rotation,
                FramesData<glm::vec3>* scale, int frameIndex, bool inverse) {
  if (out == nullptr || translation == nullptr || rotation == nullptr || scale == nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "(TRS2Matrix) a frame or track is missing");
    return false;
  }
  // Rotation and scale are not compared with each other; their agreement follows from each
  // matching translation. Check also refuses equal uids, so one track cannot serve as both
  // translation and scale.
  if (!translation->Check(rotation) || !translation->Check(scale)) return false;
  return WriteKeyframe("TRS2Matrix", out, translation, frameIndex, [&](size_t k) {
    const glm::vec3& t = translation->animData[k];
    const glm::quat& r = rotation->animData[k];
    const glm::vec3& s = scale->animData[k];
    return inverse ? compose_inverse(t, r, s) : compose(t, r, s);
  });
}

bool TR2Matrix(Frame<glm::mat4>* out, FramesData<glm::vec3>* translation, FramesData<glm::quat>* rotation,
               int frameIndex, bool inverse) {
  if (out == nullptr || translation == nullptr || rotation == nullptr) {
    KLOGE(LOG_MODULE_ANIMATION, "(TR2Matrix) a frame or track is missing");
    return false;
  }
  if (!translation->Check(rotation)) return false;
  return WriteKeyframe("TR2Matrix", out, translation, frameIndex, [&](size_t k) {
    const glm::vec3& t = translation->animData[k];
    const glm::quat& r = rotation->animData[k];
    return inverse ? compose_inverse(t, r) : compose(t, r);
  });
}

bool TRS2Matrix(FrameBase* out, FramesDataBase* translation, FramesDataBase* rotation, FramesDataBase* scale,
                int frameIndex, bool inverse) {
  // Wrong or missing arguments return false without a log line in the base-class forms, unlike the
  // typed forms, which log a missing frame or track.
  if (out == nullptr || out->type != FrameType::Mat4) return false;
  auto* t = AsTrack<glm::vec3>(translation);
  auto* r = AsTrack<glm::quat>(rotation);
  auto* s = AsTrack<glm::vec3>(scale);
  if (t == nullptr || r == nullptr || s == nullptr) return false;
  return TRS2Matrix(static_cast<Frame<glm::mat4>*>(out), t, r, s, frameIndex, inverse);
}

bool TR2Matrix(FrameBase* out, FramesDataBase* translation, FramesDataBase* rotation, int frameIndex, bool inverse) {
  if (out == nullptr || out->type != FrameType::Mat4) return false;
  auto* t = AsTrack<glm::vec3>(translation);
  auto* r = AsTrack<glm::quat>(rotation);
  if (t == nullptr || r == nullptr) return false;
  return TR2Matrix(static_cast<Frame<glm::mat4>*>(out), t, r, frameIndex, inverse);
}

}  // namespace animator
