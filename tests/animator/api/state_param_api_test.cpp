/*
 * Drives the state and parameter calls of the C API and checks each one three ways: by its return
 * value, by the log line it leaves, and by reading the controller's own objects through the
 * fixture. The tests start from an empty "base" layer, add states with AddState, and look at
 * Entry's transition or at a parameter's concrete type afterwards. A LogCapture is opened after
 * the setup calls, so the lines it holds come from the calls under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "animator/state_machine/param.h"
#include "tests/animator/api/state_builder_fixture.h"
#include "tests/core/log_capture.h"

namespace {

class StateParamApi : public kelo::test::StateBuilderTest {
 protected:
  // A state of one weight over two frames.
  unsigned int AddState(const char* name, const char* layer = "base") {
    // One weight times two frames makes two floats, which is the count passed last. The bone
    // arguments are zero and null, so the state carries no bone tracks.
    const float keys[] = {0.0f, 1.0f};
    return CreateState(controller, layer, name, 2, 2.0f, 1, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                       weightPair, 0, 0, keys, 2);
  }
  // Reads the first transition only, which suffices because Entry accepts no second one. The
  // result is null when Entry has no transition, and also when the target state no longer exists,
  // since the transition refers to it weakly.
  std::shared_ptr<animator::State> EntryTarget() {
    auto entry = Layer().GetEntryState().lock();
    return entry->GetTransitionCount() ? entry->transitions[0]->targetState.lock() : nullptr;
  }
  // The cast is unchecked, so P must match the kind passed to CreateParam: 0 is ParamFloat, 1
  // ParamInt, 2 ParamBool, 3 ParamTrigger. The name must exist, and the reference must not be used
  // after DeleteParam.
  template <typename P>
  P& ParamNamed(const char* name) {
    return static_cast<P&>(*Controller().GetParamByName(name).lock());
  }
};

TEST_F(StateParamApi, DeletingEntrysTargetHandsEntryToTheFirstStateLeft) {
  ASSERT_NE(AddState("Idle"), 0u);
  ASSERT_NE(AddState("Walk"), 0u);
  // No transition was created by hand: the first state added to a layer becomes Entry's target,
  // and adding Walk does not displace it.
  ASSERT_EQ(EntryTarget()->name, "Idle");
  kelo::test::LogCapture log;
  EXPECT_EQ(DeleteState(controller, "base", "Idle"), 1);
  EXPECT_EQ(StateOf("Idle"), nullptr);
  ASSERT_NE(EntryTarget(), nullptr);
  EXPECT_EQ(EntryTarget()->name, "Walk");
  EXPECT_EQ(EntryTransitions(), 1u);
  EXPECT_TRUE(log.Has("(DeleteState) Add transition from entryState to Walk"));

  // Unknown and built-in names remove nothing and log nothing.
  log.Clear();
  // The result 1 does not mean that something was removed. It is 0 only when the controller or
  // layer is not found or the layer has the wrong type, as the next test shows.
  for (const char* name : {"none", "Entry", "AnyState", "Exit"}) EXPECT_EQ(DeleteState(controller, "base", name), 1);
  EXPECT_EQ(log.text(), "");
  // Walk alone is counted, so the built-in states are not kept in this container.
  EXPECT_EQ(Layer().states.size(), 1u);

  // The only state gone: Entry is left without a transition.
  EXPECT_EQ(DeleteState(controller, "base", "Walk"), 1);
  EXPECT_EQ(EntryTransitions(), 0u);
  EXPECT_TRUE(Layer().states.empty());

  // A layer holding states but no Entry transition gets one even from a call that removes nothing.
  ASSERT_NE(AddState("Run"), 0u);
  // Cutting Entry's link by hand is the way to get a layer that has a state but no Entry
  // transition.
  ASSERT_EQ(DeleteTransition(controller, "base", "Entry", "Run"), 1);
  ASSERT_EQ(EntryTransitions(), 0u);
  EXPECT_EQ(DeleteState(controller, "base", "none"), 1);
  EXPECT_EQ(EntryTarget()->name, "Run");
}

// Each failure value is 0, which for GetStateProgress is also a valid progress, so the log line is
// what tells a failed lookup from a state at its start.
TEST_F(StateParamApi, StateFunctionsFailOnWhatTheyCannotFind) {
  // The External layer must exist, so that the calls on "live" get past the layer lookup and fail
  // on the layer's type instead.
  ASSERT_NE(CreateLayerExternal(controller, "live", 1.0f, 0, weightPair), 0u);
  ASSERT_NE(AddState("Idle"), 0u);
  kelo::test::LogCapture log;
  const struct {
    const char* what;
    // A double holds both the int results and the float progress exactly enough to compare them in
    // one table.
    double result;
    double expected;
    const char* line;
  } cases[] = {
      {"delete on an External layer", double(DeleteState(controller, "live", "Idle")), 0,
       "(RemoveStateByName) this Layer type is NOT StateMachine"},
      {"delete in an unknown layer", double(DeleteState(controller, "none", "Idle")), 0,
       "(DeleteState) can not find layer name=none"},
      {"delete on an unknown controller", double(DeleteState(31337u, "base", "Idle")), 0,
       "(DeleteState) can not find animatorController UID=31337"},
      {"progress of an unknown state", double(GetStateProgress(controller, "base", "none")), 0,
       "(GetStateProgress) can not find state name=none"},
      {"progress in an unknown layer", double(GetStateProgress(controller, "none", "Idle")), 0,
       "(GetStateProgress) can not find layer name=none"},
      {"loop of a state without clip", double(SetStateLoop(controller, "base", "Entry", 1)), 0,
       "(SetStateLoop) state name=Entry has no clip"},
      {"loop of an unknown state", double(SetStateLoop(controller, "base", "none", 1)), 0,
       "(SetStateLoop) can not find state name=none"},
      {"loop on an External layer", double(SetStateLoop(controller, "live", "Idle", 1)), 0,
       "(GetStateByName) this Layer type is NOT StateMachine"},
  };
  // All calls have already run while the array was initialised, so every expected line is looked
  // up in the same accumulated log.
  for (auto const& c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_TRUE(log.Has(c.line)) << c.what;
  }
  // The failed deletes named "Idle" too, but in other layers or controllers, so the state in
  // "base" must still be there.
  EXPECT_NE(StateOf("Idle"), nullptr);
  EXPECT_EQ(SetStateLoop(controller, "base", "Idle", 0), 1);
  EXPECT_FALSE(StateOf("Idle")->animation->isLoop);
}

TEST_F(StateParamApi, ParametersStoreTheirOwnKindOfValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Conversion to int drops the fraction towards zero (2.9 gives 2, -2.9 gives -2), turns NaN into
  // 0 and clamps to the int32 range, so 3e9 becomes 2147483647. A plain cast of NaN or 3e9 would
  // be undefined behaviour in C++.
  const struct {
    const char* name;
    float value;
    int32_t stored;
  } ints[] = {
      {"i1", 2.9f, 2},          {"i2", -2.9f, -2}, {"i3", nan, 0}, {"i4", 3e9f, INT32_MAX},
      {"i5", -3e9f, INT32_MIN}, {"i6", 0.0f, 0},
  };
  for (auto const& c : ints) {
    ASSERT_NE(CreateParam(controller, 1, c.name, c.value), 0u) << c.name;
    EXPECT_EQ(ParamNamed<animator::ParamInt>(c.name).value, c.stored) << c.name;
    EXPECT_EQ(ParamNamed<animator::ParamInt>(c.name).value_origin, c.stored) << c.name;
  }
  ASSERT_NE(CreateParam(controller, 0, "f", 0.25f), 0u);
  EXPECT_EQ(ParamNamed<animator::ParamFloat>("f").value, 0.25f);
  // A bool is true for anything but zero. Going through an int first would turn 0.5 into 0 and
  // store false. NaN differs from zero as well, hence the true trigger below.
  ASSERT_NE(CreateParam(controller, 2, "b", 0.5f), 0u);
  EXPECT_TRUE(ParamNamed<animator::ParamBool>("b").value);
  ASSERT_NE(CreateParam(controller, 3, "t", nan), 0u);
  EXPECT_TRUE(ParamNamed<animator::ParamTrigger>("t").value);

  kelo::test::LogCapture log;
  EXPECT_EQ(CreateParam(controller, 4, "x", 1.0f), 0u);
  EXPECT_EQ(CreateParam(controller, -1, "y", 1.0f), 0u);
  // Unknown kinds fail silently. This check has to precede the duplicate name below, which does
  // log.
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(CreateParam(controller, 0, "f", 9.0f), 0u);
  EXPECT_TRUE(log.Has("DO NOT ADD SAME NAME PARAM!!!"));
  EXPECT_EQ(ParamNamed<animator::ParamFloat>("f").value, 0.25f);
  EXPECT_EQ(CreateParam(4242u, 0, "z", 0.0f), 0u);
  EXPECT_TRUE(log.Has("(CreateParam) can not find animatorController UID=4242"));
}

TEST_F(StateParamApi, SetParamValueConvertsAndTracesTheValueAsPassed) {
  ASSERT_NE(CreateParam(controller, 1, "count", 0.0f), 0u);
  ASSERT_NE(CreateParam(controller, 2, "on", 0.0f), 0u);
  ASSERT_NE(CreateParam(controller, 0, "speed", 0.0f), 0u);
  kelo::test::LogCapture log;
  EXPECT_EQ(SetParamValue(controller, "count", 3.7f), 1);
  EXPECT_EQ(ParamNamed<animator::ParamInt>("count").value, 3);
  // Setting a value leaves value_origin at what CreateParam stored, here 0.
  EXPECT_EQ(ParamNamed<animator::ParamInt>("count").value_origin, 0);
  // The trace shows the float as passed, 3.7, although 3 was stored.
  EXPECT_TRUE(log.Has("(SetParamValue) set ParamInt name=count,value=3.7"));
  EXPECT_EQ(SetParamValue(controller, "count", -1e10f), 1);
  EXPECT_EQ(ParamNamed<animator::ParamInt>("count").value, INT32_MIN);
  EXPECT_EQ(SetParamValue(controller, "on", std::nanf("")), 1);
  EXPECT_TRUE(ParamNamed<animator::ParamBool>("on").value);
  EXPECT_TRUE(log.Has("(SetParamValue) set ParamBool name=on,value=nan"));
  EXPECT_EQ(SetParamValue(controller, "speed", 1.5f), 1);
  EXPECT_EQ(ParamNamed<animator::ParamFloat>("speed").value, 1.5f);

  EXPECT_EQ(SetParamValue(controller, "none", 1.0f), 0);
  EXPECT_TRUE(log.Has("(SetParamValue) can not find param name=none"));
  // As with states, deleting an unknown name succeeds; only an unknown controller gives 0.
  EXPECT_EQ(DeleteParam(controller, "none"), 1);
  EXPECT_EQ(DeleteParam(controller, "count"), 1);
  EXPECT_TRUE(Controller().GetParamByName("count").expired());
  EXPECT_EQ(DeleteParam(999u, "on"), 0);
  EXPECT_TRUE(log.Has("(DeleteParam) can not find animatorController UID=999"));
}

}  // namespace
