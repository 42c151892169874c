// The controller's nine parameter tables hold their rows from set-up on, and a second set-up
// after Destroy rewrites the same rows rather than adding any. A binary of its own: the tables
// live as long as the process, and rows other tests add at run time would stay.
#include <string>

#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using ParamTablesTest = ControllerTest;

template <typename Table>
std::string Names(const Table& table) {
  std::string names;
  for (const auto& [name, handler] : table) names += name + " ";
  return names;
}

void ExpectRows() {
  const auto& m = ControllerBundles::Manager();
  EXPECT_EQ(m.m_param_setters.size(), 213u) << Names(m.m_param_setters);
  EXPECT_EQ(m.m_texture_setters.size(), 1u) << Names(m.m_texture_setters);
  EXPECT_EQ(m.m_string_setters.size(), 3u) << Names(m.m_string_setters);
  EXPECT_EQ(m.m_pointer_setters.size(), 1u) << Names(m.m_pointer_setters);
  EXPECT_EQ(m.m_capi_setters.size(), 65u) << Names(m.m_capi_setters);
  EXPECT_EQ(m.m_float_getters.size(), 42u) << Names(m.m_float_getters);
  EXPECT_EQ(m.m_double_getters.size(), 1u) << Names(m.m_double_getters);
  EXPECT_EQ(m.m_string_getters.size(), 2u) << Names(m.m_string_getters);
  EXPECT_EQ(m.m_texture_getters.size(), 1u) << Names(m.m_texture_getters);
}

TEST_F(ParamTablesTest, HoldTheirRowsAfterSetUpAndAfterDestroyAndSetUp) {
  ASSERT_GE(MakeController(), 1);
  ExpectRows();
  g_context.DestroyAllItems();
  Manager().Destroy();
  ASSERT_EQ(Manager().m_controller_handle, 0u);
  ASSERT_GE(MakeController(), 1);
  ExpectRows();
}

}  // namespace
}  // namespace kelo::test
