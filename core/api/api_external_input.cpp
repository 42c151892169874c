// External input of the animation C API: values the host computes each frame written into the
// current frames of a pair's tracks, on a controller layer's own clip or a clip mixer's working
// clip. Every check, sizes included and in 64-bit arithmetic, comes before the first write, so a
// refused call leaves every frame as it was.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "animator/animation/pair.h"
#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/base/transform.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/api_anim_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::AnimationClip;
using animator::Frame;
using animator::PairType;

// How the messages name the owner's clip: a layer by name, a mixer by uid.
struct Place {
  // Also serves as the tag: TracksMissing reads a null here as "the owner is a mixer", so a
  // layer's Place must carry a non-null name.
  const char* layer;  // null for a mixer
  unsigned int mixer;
};

// The kind a feeder takes and the word its messages use for such a pair.
struct Kind {
  // PairOfKind compares this with the pair's own type, and the writers' static_casts rely on that
  // comparison having passed.
  PairType type;
  const char* word;
};
constexpr Kind kBones{PairType::NodeTrees, "bonepair"};
constexpr Kind kWeights{PairType::BlendShape, "bspair"};
constexpr Kind kCamera{PairType::Camera, "camerapair"};

// Finds the current frame of one track, typed as T. Null covers an index without a unit and an
// empty unit, and callers treat any null as a missing track. The pointer is borrowed from the
// clip, so it must not be kept beyond the call.
template <typename T>
Frame<T>* Current(AnimationClip& clip, uint32_t index) {
  const auto it = clip.frameunits.find(index);
  if (it == clip.frameunits.end() || !it->second) return nullptr;
  return animator::AsFrame<T>(it->second->currentFrame.get());
}

// Returns false so that a writer can log and leave in one statement; the false becomes the API's
// 0.
bool TracksMissing(const char* api, Place place, Kind kind, unsigned int pair) {
  if (place.layer)
    KLOGE(LOG_MODULE_ANIMATION, "({}) pair do not exist in this layer = {}, {} UID={}", api, place.layer, kind.word,
          pair);
  else
    KLOGE(LOG_MODULE_ANIMATION, "({}) pair do not exist in this clipMixers UID = {}, {} UID={}", api, place.mixer,
          kind.word, pair);
  return false;
}

// The owner's pair of the feeder's kind; null after logging.
animator::Pair* PairOfKind(const char* api, std::shared_ptr<animator::Pair> const& pair, unsigned int uid, Kind kind) {
  if (!pair) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) can not find {} UID={}", api, kind.word, uid);
    return nullptr;
  }
  // This is the gate for the downcasts in the writers: a pair of another type must not get past
  // it, because static_cast would not notice.
  if (pair->type != kind.type) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) pair type error {} UID={}", api, kind.word, uid);
    return nullptr;
  }
  return pair.get();
}

// The body runs on the layer's own clip and the controller's pair of the kind.
template <typename F>
int OnLayerClip(const char* api, unsigned int controller, const char* layerName, unsigned int pairUid, Kind kind,
                F&& body) {
  return kelo::anim_api::OnHandle(
      api, animator::animatorControllers(), controller, animator::kNoController, 0,
      [&](animator::AnimatorController& c) -> int {
        // A null name becomes an empty one, so neither the lookup nor the log line receives a null
        // pointer, and the Place built below is still recognised as a layer.
        const char* name = layerName ? layerName : "";
        // The lock yields an owning pointer, held in a local so that the layer and its clip stay
        // alive while the body writes.
        auto layer = c.GetLayerByName(name).lock();
        if (!layer || !layer->animation) {
          KLOGE(LOG_MODULE_ANIMATION, "({}) can not find layer name={}", api, name);
          return 0;
        }
        // Kept in its own variable for the same reason: PairOfKind returns a raw pointer, which is
        // valid only as long as something owns the pair.
        auto pair = c.GetPairByUID(pairUid).lock();
        animator::Pair* found = PairOfKind(api, pair, pairUid, kind);
        return found ? body(*found, *layer->animation, Place{name, 0}) : 0;
      });
}

// The body runs on the mixer's working clip and its pair of the kind.
template <typename F>
int OnMixerClip(const char* api, unsigned int mixer, unsigned int pairUid, Kind kind, F&& body) {
  return kelo::anim_api::OnHandle(api, animator::clipMixers(), mixer, animator::kNoClipMixer, 0,
                                  [&](animator::ClipMixer& m) -> int {
                                    auto pair = m.GetPairByUID(pairUid).lock();
                                    animator::Pair* found = PairOfKind(api, pair, pairUid, kind);
                                    // PairOfKind has already logged its own refusals. A mixer
                                    // without a working clip simply gives 0, and the test has to
                                    // precede the dereference in the next statement.
                                    if (!found || !m.current_animation) return 0;
                                    return body(*found, *m.current_animation, Place{nullptr, mixer});
                                  });
}

// A null array is only acceptable where nothing is read from it.
int64_t Count(const float* values, int count) { return values == nullptr && count != 0 ? -1 : count; }

// The counts are numbers of floats, not of bones: 2 bones need 6 for t, 8 for r and 6 for s.
struct BoneArrays {
  const float* t;
  int tCount;
  const float* r;
  int rCount;
  const float* s;
  int sCount;
};

// Copies separate translate, rotate and scale arrays over the whole of the three current frames.
// There is no partial update: each array must match its track exactly.
int WriteBones(const char* api, animator::Pair& pair, AnimationClip& clip, Place place, BoneArrays in) {
  auto& bones = static_cast<animator::PairNodeTrees&>(pair);
  auto* t = Current<glm::vec3>(clip, bones.index_translate);
  auto* r = Current<glm::quat>(clip, bones.index_rotate);
  auto* s = Current<glm::vec3>(clip, bones.index_scale);
  // All three tracks are required before anything is compared or written, even if the host has
  // values for only one of them.
  if (!t || !r || !s) return TracksMissing(api, place, kBones, pair.uid);
  const int64_t nt = static_cast<int64_t>(t->values.size());
  const int64_t nr = static_cast<int64_t>(r->values.size());
  const int64_t ns = static_cast<int64_t>(s->values.size());
  // With 2 values in each track the counts must be exactly 6, 8 and 6. Count turns a null array
  // with a nonzero count into -1, which no size can equal, so null passes only with count 0 and an
  // empty track.
  if (nt * 3 != Count(in.t, in.tCount) || nr * 4 != Count(in.r, in.rCount) || ns * 3 != Count(in.s, in.sCount)) {
    // The line prints the counts as the host gave them, not the -1 that Count makes for a null
    // array. Equal numbers in all three comparisons therefore point to a null pointer.
    KLOGE(LOG_MODULE_ANIMATION,
          "({}) t.size()*3({}) != _translate_length({}) || r.size()*4({}) != _rotate_length({}) || s.size()*3({}) != "
          "_scale_length({})",
          api, nt * 3, in.tCount, nr * 4, in.rCount, ns * 3, in.sCount);
    return 0;
  }
  // Value i starts at float 3 * i, so value 2 reads floats 6, 7 and 8. The equality test above
  // keeps the last read inside the array.
  for (size_t i = 0; i < t->values.size(); ++i) t->values[i] = glm::make_vec3(in.t + 3 * i);
  for (size_t i = 0; i < r->values.size(); ++i) {
    // Four floats per rotation, so rotation 1 reads floats 4 to 7. The order is w first, unlike
    // SetColliderRotate, which takes w last.
    const float* q = in.r + 4 * i;
    r->values[i] = glm::quat(q[0], q[1], q[2], q[3]);  // arrives w, x, y, z
  }
  for (size_t i = 0; i < s->values.size(); ++i) s->values[i] = glm::make_vec3(in.s + 3 * i);
  return 1;
}

// Does the work of WriteBones from one array of 4x4 matrices, splitting each into translation,
// rotation and scale. Offset is the number of floats to skip before the first matrix.
int WriteBoneMatrices(const char* api, animator::Pair& pair, AnimationClip& clip, Place place, const float* mats,
                      int length, int offset) {
  auto& bones = static_cast<animator::PairNodeTrees&>(pair);
  auto* t = Current<glm::vec3>(clip, bones.index_translate);
  auto* r = Current<glm::quat>(clip, bones.index_rotate);
  auto* s = Current<glm::vec3>(clip, bones.index_scale);
  if (!t || !r || !s) return TracksMissing(api, place, kBones, pair.uid);
  // The translate track sets the number of matrices. The other two may be longer, and their values
  // past n are then left as they are.
  const size_t n = t->values.size();
  const int64_t wanted = static_cast<int64_t>(n) * 16;
  const bool readable = mats != nullptr || wanted == 0;
  // Length covers the skipped floats too: 2 bones with offset 4 need 2 * 16 = 32 floats after the
  // offset, so length must be 36. Widening length before the subtraction keeps it from
  // overflowing. The size tests on r and s guard the indexing in the loop below.
  if (offset < 0 || !readable || wanted != static_cast<int64_t>(length) - offset || r->values.size() < n ||
      s->values.size() < n) {
    // A null array or a rotate or scale track that is too short also ends here, although the line
    // shows only the matrix numbers, which may then agree.
    KLOGE(LOG_MODULE_ANIMATION, "({}) t.size()*16({}) != _mat_length({}) - _hackOffset({})", api, wanted, length,
          offset);
    return 0;
  }
  // Matrix k starts at offset + 16 * k: with offset 4, matrix 1 is read from floats 20 to 35.
  // make_mat4 takes them in glm's column-major order.
  for (size_t k = 0; k < n; ++k)
    animator::decompose(glm::make_mat4(mats + offset + 16 * k), t->values[k], r->values[k], s->values[k]);
  return 1;
}

// Writes the weights from start to end, both included. The rest of the range is not assigned here,
// which lets a host drive part of a face.
int WriteWeights(const char* api, animator::Pair& pair, AnimationClip& clip, Place place, int start, int end,
                 const float* weights, int length) {
  auto* w = Current<float>(clip, static_cast<animator::PairBlendShape&>(pair).index_blendshape);
  if (!w) return TracksMissing(api, place, kWeights, pair.uid);
  // Widened before adding 1, because end may be the largest int and the sum would overflow in 32
  // bits.
  const int64_t past = static_cast<int64_t>(end) + 1;
  // The end is inclusive, so end = 51 needs at least 52 weights. Past is at least 1 once end is
  // not negative, so a null array is refused with any length: its Count is -1 or 0.
  if (start < 0 || end < 0 || past > Count(weights, length)) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) _bsStartIndex({})<0 || _bsEndIndex+1({})>_expression_length({})", api, start,
          past, length);
    return 0;
  }
  // The range goes to Widen first because the loop indexes the frame without a bounds check. Bone
  // tracks, in contrast, must already have the matching size.
  w->Widen(start, end);
  // The same index is used on both sides, so the host's array is laid out from weight 0. With
  // start = 10 the first value read is weights[10], and weights[0] to weights[9] are ignored.
  for (int i = start; i <= end; ++i) w->values[static_cast<size_t>(i)] = weights[i];
  return 1;
}

// Each count must be 3. The last member is a plain number and has no count to check.
struct CameraArrays {
  const float* position;
  int positionCount;
  const float* lookat;
  int lookatCount;
  const float* up;
  int upCount;
  float fovOrthsize;
};

int WriteCamera(const char* api, animator::Pair& pair, AnimationClip& clip, Place place, CameraArrays in) {
  auto& camera = static_cast<animator::PairCamera&>(pair);
  auto* position = Current<glm::vec3>(clip, camera.index_camera_position);
  auto* lookat = Current<glm::vec3>(clip, camera.index_lookat_position);
  auto* up = Current<glm::vec3>(clip, camera.index_camera_up);
  auto* fov = Current<float>(clip, camera.index_camera_fov_orthsize);
  // The four tracks are needed together, so a camera is never left with a new position and an old
  // target.
  if (!position || !lookat || !up || !fov) return TracksMissing(api, place, kCamera, pair.uid);
  // Count gives -1 for a null array, so the comparison with 3 refuses null as well as a wrong
  // length. The empty tests protect the writes to element 0 below.
  if (Count(in.position, in.positionCount) != 3 || Count(in.lookat, in.lookatCount) != 3 ||
      Count(in.up, in.upCount) != 3 || position->values.empty() || lookat->values.empty() || up->values.empty() ||
      fov->values.empty()) {
    // Only the lengths are printed. If all three read 3, the cause is a null array or a track
    // without values.
    KLOGE(LOG_MODULE_ANIMATION,
          "({}) _camera_position_length({})!=3 || _lookat_position_length({})!=3 || _camera_up_length({})!=3", api,
          in.positionCount, in.lookatCount, in.upCount);
    return 0;
  }
  // A camera track holds its value in element 0, and further elements, if there are any, are not
  // touched.
  position->values[0] = glm::make_vec3(in.position);
  lookat->values[0] = glm::make_vec3(in.lookat);
  up->values[0] = glm::make_vec3(in.up);
  fov->values[0] = in.fovOrthsize;
  return 1;
}

}  // namespace

extern "C" {

KELO_API int UpdateExternalLayerBoneAnim(unsigned int controller, const char* layerName, unsigned int pair,
                                         const float* translate, int translateLength, const float* rotate,
                                         int rotateLength, const float* scale, int scaleLength) {
  // __func__ is used here, outside the lambda, for the lookup messages. The body repeats the name
  // as a literal, and the two must be kept equal by hand when a function is renamed.
  return OnLayerClip(__func__, controller, layerName, pair, kBones, [&](animator::Pair& p, AnimationClip& clip, Place at) {
    return WriteBones("UpdateExternalLayerBoneAnim", p, clip, at,
                      {translate, translateLength, rotate, rotateLength, scale, scaleLength});
  });
}

KELO_API int UpdateExternalLayerBoneAnim_Mat(unsigned int controller, const char* layerName, unsigned int pair,
                                             const float* matrices, int length, int hackOffset) {
  // The hackOffset counts floats, not matrices or bytes, and is included in length.
  return OnLayerClip(__func__, controller, layerName, pair, kBones, [&](animator::Pair& p, AnimationClip& clip, Place at) {
    return WriteBoneMatrices("UpdateExternalLayerBoneAnim_Mat", p, clip, at, matrices, length, hackOffset);
  });
}

KELO_API int UpdateExternalLayerBlendShapeAnim(unsigned int controller, const char* layerName, unsigned int pair,
                                               int startIndex, int endIndex, const float* weights, int length) {
  // Both indices are positions in the track and in the weights array alike, so length is that of
  // the whole array, not end - start + 1.
  return OnLayerClip(__func__, controller, layerName, pair, kWeights,
                     [&](animator::Pair& p, AnimationClip& clip, Place at) {
                       return WriteWeights("UpdateExternalLayerBlendShapeAnim", p, clip, at, startIndex, endIndex,
                                           weights, length);
                     });
}

KELO_API int UpdateExternalLayerCameraAnim(unsigned int controller, const char* layerName, unsigned int pair,
                                           const float* position, int positionLength, const float* lookat,
                                           int lookatLength, const float* up, int upLength, float fovOrthsize) {
  // The braces fill CameraArrays by position. Its pointer and count members alternate with
  // repeating types, so an exchanged pair would still compile.
  return OnLayerClip(__func__, controller, layerName, pair, kCamera, [&](animator::Pair& p, AnimationClip& clip, Place at) {
    return WriteCamera("UpdateExternalLayerCameraAnim", p, clip, at,
                       {position, positionLength, lookat, lookatLength, up, upLength, fovOrthsize});
  });
}

KELO_API int UpdateExternalClipMixUnitBoneAnimClipMixer(unsigned int mixer, unsigned int pair, const float* translate,
                                                        int translateLength, const float* rotate, int rotateLength,
                                                        const float* scale, int scaleLength) {
  // Same writer as the layer version; only the clip differs, here the mixer's working one. The
  // Place passed on makes a missing track be reported by mixer uid.
  return OnMixerClip(__func__, mixer, pair, kBones, [&](animator::Pair& p, AnimationClip& clip, Place at) {
    return WriteBones("UpdateExternalClipMixUnitBoneAnimClipMixer", p, clip, at,
                      {translate, translateLength, rotate, rotateLength, scale, scaleLength});
  });
}

KELO_API int UpdateExternalClipMixUnitBlendShapeAnimClipMixer(unsigned int mixer, unsigned int pair, int startIndex,
                                                              int endIndex, const float* weights, int length) {
  // The pair is looked up in the mixer, so a pair uid known only to a controller is refused here.
  return OnMixerClip(__func__, mixer, pair, kWeights, [&](animator::Pair& p, AnimationClip& clip, Place at) {
    return WriteWeights("UpdateExternalClipMixUnitBlendShapeAnimClipMixer", p, clip, at, startIndex, endIndex,
                        weights, length);
  });
}

KELO_API int UpdateExternalClipMixUnitCameraAnimClipMixer(unsigned int mixer, unsigned int pair, const float* position,
                                                          int positionLength, const float* lookat, int lookatLength,
                                                          const float* up, int upLength, float fovOrthsize) {
  // Takes the same arrays and checks as the layer's camera call, with the mixer's own pair and
  // clip.
  return OnMixerClip(__func__, mixer, pair, kCamera, [&](animator::Pair& p, AnimationClip& clip, Place at) {
    return WriteCamera("UpdateExternalClipMixUnitCameraAnimClipMixer", p, clip, at,
                       {position, positionLength, lookat, lookatLength, up, upLength, fovOrthsize});
  });
}

}  // extern "C"
