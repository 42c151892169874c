// The parts of an animator controller that an item's script adds by calls on it (layers with their
// states, transitions, conditions, clips and masks; parameters; pairs; the layer order) and what
// they hold. A call that changes them counts the change against the controller in the item's
// realm (script/realm_natives.h): parts added without end are refused at the item's memory limit,
// and they go with the controller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "modules/animator_wrapper/animator_script_args.h"
#include "script/realm_natives.h"

namespace animator {
class AnimatorController;
}

namespace kelo::animator_script {

// What a call may change of the controller at argument 0, in bytes, read from the call's
// arguments where they name the part.
using PartMeasure = uint64_t (*)(animator::AnimatorController& controller, duk_context* ctx);
uint64_t LayerAt1Bytes(animator::AnimatorController& controller, duk_context* ctx);  // the layer named at 1
uint64_t ParamsBytes(animator::AnimatorController& controller, duk_context* ctx);
// The parameters as a call that adds or deletes the one named at NameAt changes them, each taken
// as a part of that name's length: the change costs no walk of them all.
template <duk_idx_t NameAt>
uint64_t ParamsNamedBytes(animator::AnimatorController& controller, duk_context* ctx);
uint64_t PairsBytes(animator::AnimatorController& controller, duk_context* ctx);
uint64_t LayerOrderBytes(animator::AnimatorController& controller, duk_context* ctx);
uint64_t AllPartsBytes(animator::AnimatorController& controller, duk_context* ctx);

// Around a call that changes the parts of the controller at argument 0: room for the most the
// call's arguments can add is asked of the calling item first (past its limit, or for a
// controller the item did not make, the call is a script error and nothing changes); Done()
// counts what the measure finds the call changed.
class PartChange {
 public:
  PartChange(duk_context* ctx, PartMeasure measure, const char* what);
  PartChange(const PartChange&) = delete;
  PartChange& operator=(const PartChange&) = delete;

  void Done();

 private:
  duk_context* ctx_;
  PartMeasure measure_;
  std::shared_ptr<animator::AnimatorController> controller_;
  uint64_t before_ = 0;
  std::optional<NativeChange> change_;
};

template <auto Fn, typename Result, typename... Kinds>
int WrapPart(DukValue::jscontext js, PartMeasure measure, const char* name) {
  return Guarded(js, [&](duk_context* ctx) {
    PartChange change(ctx, measure, name);
    const auto result = Reader<Kinds...>::Run(ctx, 0, [](auto... p) { return Fn(p...); });
    change.Done();
    Result::Push(ctx, result);
  });
}

}  // namespace kelo::animator_script

// NameWrapper of a C function that changes what `Measure` measures of the controller at argument 0.
#define KELO_ANIMATOR_WRAP_PART(Name, Measure, Result, ...)                                                  \
  int Name##Wrapper(DukValue::jscontext js) {                                                               \
    return kelo::animator_script::WrapPart<&::Name, kelo::animator_script::Result __VA_OPT__(, ) __VA_ARGS__>( \
        js, &kelo::animator_script::Measure, #Name);                                                         \
  }
