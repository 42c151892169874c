// Avatar instances made and destroyed over and over on the 3.3 core-profile context.
#include "tests/exports/instance_cycles.h"

namespace kelo::test::avatar_host {
namespace {

class CoreCycles : public InstanceCycles {
 protected:
  CoreCycles() : InstanceCycles(GLVariant::Core33) {}
};

TEST_F(CoreCycles, TwoHundredCyclesLeaveTheLiveGLObjectsAndMemoryOfTheTwentieth) { Cycle(); }

}  // namespace
}  // namespace kelo::test::avatar_host
