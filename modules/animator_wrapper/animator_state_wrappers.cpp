// Wrappers of the state, parameter, transition and condition functions. The state creators read
// clip data as shared float vectors of the loaders; a pair handle of 0 leaves its group of
// vectors unread (no address, 0 floats), whatever the script put there. What each part holds
// counts against the controller's item (controller_parts.h).
#include "core/api/kelo_animator_api.h"
#include "modules/animator_wrapper/animator_natives.h"
#include "modules/animator_wrapper/animator_script_args.h"
#include "modules/animator_wrapper/animator_script_functions.h"
#include "modules/animator_wrapper/controller_parts.h"

using namespace kelo::animator_script;

namespace {

// Positions 0 to 6 of every state creator: controller, layer, state, frames, fps, loop, lerp.
struct ClipHead {
  // Each member reads its own fixed position, so a creator's further arguments must start at 7. A
  // mistyped argument turns neutral: text given as fps reads as 0.0.
  explicit ClipHead(duk_context* ctx)
      : controller(ctx, 0), layer(ctx, 1), state(ctx, 2), frames(ctx, 3), fps(ctx, 4), loop(ctx, 5), lerp(ctx, 6) {}
  OwnController controller;
  // Copies of the script's strings; the c_str() pointers handed on are valid only while the
  // ClipHead lives.
  Text layer, state;
  Integer frames;
  Float fps;
  Integer loop, lerp;
};

// The vector at i when the group's pair handle is set; else no address and 0.
Vector Gated(duk_context* ctx, unsigned int pair, duk_idx_t i) { return pair != 0 ? Vector(ctx, i) : Vector(); }

}  // namespace

// Two groups follow the head, bones at 7 to 12 and shapes at 13 to 16, each opened by its pair
// handle. With a bone handle of 0 the C function still gets the bone map and count, but null and 0
// for the three vectors.
int CreateStateWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    // Must come before the C call: it measures the layer named at position 1 as it stands, so that
    // Done can report the difference. A layer of 1000 bytes that ends at 5000 reports 4000; a
    // layer not found measures 0, so one made by the call counts whole. If the handle finds no
    // controller, nothing is measured and the C function still runs.
    PartChange change(ctx, LayerAt1Bytes, "CreateState");
    const ClipHead h(ctx);
    const Handle bones(ctx, 7);
    const Text boneMap(ctx, 8);
    const Integer boneCount(ctx, 9);
    const Vector translations = Gated(ctx, bones.value, 10), rotations = Gated(ctx, bones.value, 11),
                 scales = Gated(ctx, bones.value, 12);
    const Handle shapes(ctx, 13);
    const Integer first(ctx, 14), last(ctx, 15);
    const Vector weights = Gated(ctx, shapes.value, 16);
    const unsigned int state =
        ::CreateState(h.controller.value, h.layer.value.c_str(), h.state.value.c_str(), h.frames.value, h.fps.value,
                      h.loop.value, h.lerp.value, bones.value, boneMap.value.c_str(), boneCount.value,
                      translations.data, translations.count, rotations.data, rotations.count, scales.data,
                      scales.count, shapes.value, first.value, last.value, weights.data, weights.count);
    // Measures the layer again, so it must follow the C call. It also precedes the push: an
    // exception from it reaches Guarded before a state handle is on the stack.
    change.Done();
    HandleResult::Push(ctx, state);
  });
}

int CreateState_CameraWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    PartChange change(ctx, LayerAt1Bytes, "CreateState_Camera");
    const ClipHead h(ctx);
    const Handle camera(ctx, 7);
    // One camera handle gates all four vectors.
    const Vector positions = Gated(ctx, camera.value, 8), lookAts = Gated(ctx, camera.value, 9),
                 ups = Gated(ctx, camera.value, 10), fovs = Gated(ctx, camera.value, 11);
    const unsigned int state = ::CreateState_Camera(
        h.controller.value, h.layer.value.c_str(), h.state.value.c_str(), h.frames.value, h.fps.value, h.loop.value,
        h.lerp.value, camera.value, positions.data, positions.count, lookAts.data, lookAts.count, ups.data, ups.count,
        fovs.data, fovs.count);
    change.Done();
    HandleResult::Push(ctx, state);
  });
}

int CreateState_CompatibleWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    PartChange change(ctx, LayerAt1Bytes, "CreateState_Compatible");
    const ClipHead h(ctx);
    const Handle bones(ctx, 7);
    const Text boneMap(ctx, 8);
    const Integer boneCount(ctx, 9);
    // The bone tracks come as one vector here, gated by the bone handle. The shapes handle gates
    // nothing: shapeCount and the expressions text are passed on even when it is 0.
    const Vector matrices = Gated(ctx, bones.value, 10);
    const Handle shapes(ctx, 11);
    const Integer shapeCount(ctx, 12);
    const Text expressions(ctx, 13);
    const unsigned int state = ::CreateState_Compatible(
        h.controller.value, h.layer.value.c_str(), h.state.value.c_str(), h.frames.value, h.fps.value, h.loop.value,
        h.lerp.value, bones.value, boneMap.value.c_str(), boneCount.value, matrices.data, matrices.count, shapes.value,
        shapeCount.value, expressions.value.c_str());
    change.Done();
    HandleResult::Push(ctx, state);
  });
}

int CreateState_Camera_CompatibleWrapper(DukValue::jscontext js) {
  return Guarded(js, [](duk_context* ctx) {
    PartChange change(ctx, LayerAt1Bytes, "CreateState_Camera_Compatible");
    const ClipHead h(ctx);
    const Handle camera(ctx, 7);
    const Vector matrices = Gated(ctx, camera.value, 8), fovs = Gated(ctx, camera.value, 9);
    const unsigned int state = ::CreateState_Camera_Compatible(
        h.controller.value, h.layer.value.c_str(), h.state.value.c_str(), h.frames.value, h.fps.value, h.loop.value,
        h.lerp.value, camera.value, matrices.data, matrices.count, fovs.data, fovs.count);
    change.Done();
    HandleResult::Push(ctx, state);
  });
}

// Kinds are listed in the script's argument order, and a measure must name the matching position:
// the parameter's name is at 2 for CreateParam, after an Integer, but at 1 for DeleteParam.
// ParamsNamedBytes multiplies the parameter count by 256 plus that name's length, so adding
// "speed" to 3 parameters goes from 783 to 1044, a change of 261. Transitions and conditions are
// measured through the layer, whose states hold them. A deletion that shrinks the part gives a
// negative difference.
KELO_ANIMATOR_WRAP_PART(DeleteState, LayerAt1Bytes, IntegerResult, OwnController, Text, Text)
KELO_ANIMATOR_WRAP(GetStateProgress, NumberResult, OwnController, Text, Text)
KELO_ANIMATOR_WRAP(SetStateLoop, IntegerResult, OwnController, Text, Text, Integer)
KELO_ANIMATOR_WRAP_PART(CreateParam, ParamsNamedBytes<2>, HandleResult, OwnController, Integer, Text, Float)
KELO_ANIMATOR_WRAP_PART(DeleteParam, ParamsNamedBytes<1>, IntegerResult, OwnController, Text)
KELO_ANIMATOR_WRAP(SetParamValue, IntegerResult, OwnController, Text, Float)
KELO_ANIMATOR_WRAP_PART(CreateTransition, LayerAt1Bytes, HandleResult, OwnController, Text, Text, Text, Integer, Float,
                        Integer, Float, Float, Integer, Integer, Integer)
KELO_ANIMATOR_WRAP_PART(DeleteTransition, LayerAt1Bytes, IntegerResult, OwnController, Text, Text, Text)
KELO_ANIMATOR_WRAP(GetTransitionProgress, NumberResult, OwnController, Text, Text)
KELO_ANIMATOR_WRAP(SetTransitionTime, IntegerResult, OwnController, Text, Float)
KELO_ANIMATOR_WRAP_PART(CreateCondition, LayerAt1Bytes, HandleResult, OwnController, Text, Text, Text, Text, Integer,
                        Float)
KELO_ANIMATOR_WRAP_PART(DeleteCondition, LayerAt1Bytes, IntegerResult, OwnController, Text, Text, Text, Text)
