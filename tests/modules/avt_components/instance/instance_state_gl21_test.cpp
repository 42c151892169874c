// The instance state's GL objects on the 2.1 context.
#include "tests/modules/avt_components/instance/instance_state_gl_cases.h"

namespace kelo::test {

INSTANTIATE_TYPED_TEST_SUITE_P(InstanceState, StateGLRelease, ::testing::Types<GL21Test>);

}  // namespace kelo::test
