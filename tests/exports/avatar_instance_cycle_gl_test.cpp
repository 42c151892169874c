// Avatar instances made and destroyed over and over on the 3.3 compatibility context.
#include "tests/exports/instance_cycles.h"

namespace kelo::test::avatar_host {
namespace {

class CompatibilityCycles : public InstanceCycles {
 protected:
  CompatibilityCycles() : InstanceCycles(GLVariant::Compat33) {}
};

TEST_F(CompatibilityCycles, TwoHundredCyclesLeaveTheLiveGLObjectsAndMemoryOfTheTwentieth) { Cycle(); }

}  // namespace
}  // namespace kelo::test::avatar_host
