#include "modules/animator_wrapper/controller_parts.h"

#include <memory>
#include <string>
#include <string_view>

#include "animator/animation/pair.h"
#include "animator/animation_math/animation_clip.h"
#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/layer.h"
#include "animator/state_machine/state.h"
#include "animator/state_machine/transition.h"
#include "modules/animator_wrapper/animator_natives.h"
#include "modules/animator_wrapper/shared_float_vector.h"
#include "script/script_arrays.h"
#include "script/value_reader.h"

namespace kelo::animator_script {
namespace {

using animator::AnimationClip;
using animator::AnimatorController;
using animator::FrameType;
using animator::Layer;
using animator::State;

// What a part holds beside what it names: the object, its map slot and its shared owner.
constexpr uint64_t kPartBytes = 256;
// A bone of a bone pair: its name's record, its binding and two quaternions.
constexpr uint64_t kPairBoneBytes = 96;
// Room for what a call makes beside the data its arguments hand it (a layer's built-in states, an
// Entry transition, a clip's tracks).
constexpr uint64_t kCallRoomBytes = 4 << 10;

uint64_t ElementBytes(FrameType type) {
  switch (type) {
    case FrameType::Float: return 4;
    case FrameType::Vec2: return 8;
    case FrameType::Vec3: return 12;
    case FrameType::Vec4:
    case FrameType::Quat: return 16;
    case FrameType::Mat4: return 64;
    case FrameType::Unknown: break;
  }
  return 0;
}

// A clip's tracks: the key frames of a state's own clip, or only the current values of a pose,
// whose key frames are a state's.
uint64_t ClipBytes(const AnimationClip* clip, bool own_frames) {
  if (!clip) return 0;
  uint64_t bytes = kPartBytes + clip->name.size() + clip->framepacks.size() * kPartBytes;
  for (const auto& [key, unit] : clip->frameunits) {
    bytes += kPartBytes;
    const animator::FramesDataBase* data = unit ? unit->frameData.get() : nullptr;
    if (!data) continue;
    const uint64_t values = uint64_t(data->unitNum > 0 ? data->unitNum : 0) * ElementBytes(data->type);
    const uint64_t frames = own_frames && !unit->isFake ? uint64_t(data->frameNum > 0 ? data->frameNum : 0) : 0;
    bytes += (frames + 3) * values + data->name.size();
  }
  return bytes;
}

uint64_t StateBytes(const State* state) {
  if (!state) return 0;
  uint64_t bytes = kPartBytes + state->name.size() + ClipBytes(state->animation.get(), true);
  for (const auto& transition : state->transitions)
    bytes += kPartBytes + (transition ? transition->conditions.size() * kPartBytes : 0);
  if (state->fakecopy) bytes += kPartBytes + ClipBytes(state->fakecopy->animation.get(), false);
  return bytes;
}

uint64_t LayerBytes(const Layer* layer) {
  if (!layer) return 0;
  uint64_t bytes = kPartBytes + layer->name.size() + ClipBytes(layer->animation.get(), false) +
                   ClipBytes(layer->animation_tmp.get(), false);
  for (const auto& [index, mask] : layer->masks) bytes += kPartBytes + mask.mask.size() * sizeof(int32_t);
  for (const auto* state : {&layer->entryState, &layer->anyState, &layer->exitState}) bytes += StateBytes(state->get());
  for (const auto& [uid, state] : layer->states) bytes += StateBytes(state.get());
  return bytes;
}

uint64_t PairBytes(const animator::Pair* pair) {
  if (!pair) return 0;
  uint64_t bytes = kPartBytes;
  if (const auto* bones = dynamic_cast<const animator::PairNodeTrees*>(pair)) {
    for (const std::string& name : bones->index_name_map) bytes += kPairBoneBytes + name.size();
  }
  return bytes;
}

// The bytes of the string, typed array or loader vector at i, or the elements of the array there:
// the most of it a call copies into what it makes.
uint64_t ArgumentBytes(duk_context* ctx, duk_idx_t i) {
  duk_size_t size = 0;
  if (duk_is_string(ctx, i)) return TextView(ctx, i).size();
  if (BufferView(ctx, i, &size)) return size;
  if (duk_is_array(ctx, i)) return uint64_t(ScriptArrayLength(ctx, i)) * sizeof(double);
  if (const std::shared_ptr<SharedFloats> floats = ReadSharedFloats(ctx, i)) return floats->size() * sizeof(float);
  return 0;
}

uint64_t CallRoom(duk_context* ctx) {
  uint64_t bytes = kCallRoomBytes;
  for (duk_idx_t i = 0, top = duk_get_top(ctx); i < top; ++i) bytes += ArgumentBytes(ctx, i);
  return bytes;
}

}  // namespace

uint64_t LayerAt1Bytes(AnimatorController& controller, duk_context* ctx) {
  return LayerBytes(controller.GetLayerByName(TextView(ctx, 1)).lock().get());
}

uint64_t ParamsBytes(AnimatorController& controller, duk_context*) {
  uint64_t bytes = 0;
  for (const auto& [uid, param] : controller.params) bytes += kPartBytes + (param ? param->name.size() : 0);
  return bytes;
}

template <duk_idx_t NameAt>
uint64_t ParamsNamedBytes(AnimatorController& controller, duk_context* ctx) {
  return controller.params.size() * (kPartBytes + TextView(ctx, NameAt).size());
}
template uint64_t ParamsNamedBytes<1>(AnimatorController&, duk_context*);
template uint64_t ParamsNamedBytes<2>(AnimatorController&, duk_context*);

uint64_t PairsBytes(AnimatorController& controller, duk_context*) {
  uint64_t bytes = 0;
  for (const auto& [uid, pair] : controller.pairs) bytes += PairBytes(pair.get());
  return bytes;
}

uint64_t LayerOrderBytes(AnimatorController& controller, duk_context*) {
  uint64_t bytes = (controller.layerOrder.size() + controller.layerOrderOrigin.size()) * sizeof(uint32_t);
  for (const std::string& name : controller.layerOrderName) bytes += sizeof(std::string) + name.size();
  return bytes;
}

uint64_t AllPartsBytes(AnimatorController& controller, duk_context* ctx) {
  uint64_t bytes = ParamsBytes(controller, ctx) + PairsBytes(controller, ctx) + LayerOrderBytes(controller, ctx);
  for (const auto& [uid, layer] : controller.layers) bytes += LayerBytes(layer.get());
  return bytes;
}

PartChange::PartChange(duk_context* ctx, PartMeasure measure, const char* what) : ctx_(ctx), measure_(measure) {
  const unsigned int handle = OwnHandle(ctx, kControllers, ReadHandle(ctx, 0));
  controller_ = std::static_pointer_cast<animator::AnimatorController>(kControllers.find(handle));
  if (!controller_) return;  // the C function says so
  before_ = measure_(*controller_, ctx_);
  change_.emplace(ctx, kControllers, handle, CallRoom(ctx), what);
}

void PartChange::Done() {
  if (!change_) return;
  const uint64_t after = measure_(*controller_, ctx_);
  change_->Done(int64_t(after) - int64_t(before_));
}

}  // namespace kelo::animator_script
