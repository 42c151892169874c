// The instance state's GL objects on the 3.3 compatibility and core contexts.
#include "tests/modules/avt_components/instance/instance_state_gl_cases.h"

namespace kelo::test {

using DesktopContexts = ::testing::Types<GLTest, GLCoreTest>;
INSTANTIATE_TYPED_TEST_SUITE_P(InstanceState, StateGLRelease, DesktopContexts);

}  // namespace kelo::test
