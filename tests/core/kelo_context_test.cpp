/*
 * Checks the global context as it stands after loading, and its links to the script engine and the
 * entity managers. The load tests compare its fields with their starting values, so they rely on
 * no earlier test in the same process having changed them. The item tests go through the context's
 * script binding: one passes values and exceptions between host and script, the other sends a
 * message from the script manager to a script object.
 */
#include "core/kelo_context.h"

#include <gtest/gtest.h>

#include "core/ecs/entity_manager.h"
#include "core/ecs/script_manager.h"
#include "core/ecs/state_manager.h"
#include "modules/ecs_jsbinding/ecs_binding_managers.h"
#include "tests/core/item_fixture.h"

namespace kelo::test {
namespace {

TEST(ContextAtLoad, HoldsTheInitialState) {
  EXPECT_TRUE(g_context.m_items.empty());
  EXPECT_EQ(g_context.m_shadow_map_size, 1024);
  EXPECT_EQ(g_context.m_face_detect_mode, 1);
  EXPECT_TRUE(g_context.m_restart_clock);
  EXPECT_TRUE(g_context.m_makeup_cover);
  EXPECT_TRUE(g_context.m_input_reset);
  EXPECT_FLOAT_EQ(g_context.m_proj_far, 30000.f);
  EXPECT_FLOAT_EQ(g_context.m_proj_gl_near, 0.1f);
  for (const mat_s* m : {&g_context.m_tex_mat, &g_context.m_buf_mat, &g_context.m_out_mat})
    EXPECT_EQ(m->matrix, mat_s::Identity());
  EXPECT_EQ(g_context.m_bg_seg_filter.rtts, (std::vector<std::string>{"bg_warp_rtt1", "bg_warp_rtt2"}));
  EXPECT_EQ(g_context.m_green_screen_filter.rtts, (std::vector<std::string>{"green_warp_rtt1", "green_warp_rtt2"}));
  EXPECT_EQ(g_context.m_skin_seg.rtts, (std::vector<std::string>{"sg_warp_rtt1", "sg_warp_rtt2"}));
  // Flag 0 must start off while flags 1 and 2 start on.
  EXPECT_TRUE(g_context.m_skin_seg.flags[1] && g_context.m_skin_seg.flags[2] && !g_context.m_skin_seg.flags[0]);
  EXPECT_NE(g_context.m_jscontext.get(), nullptr);
  EXPECT_EQ(g_context.m_entity_manager, &EntityManager::get());
  EXPECT_TRUE(g_context.m_name_manager && g_context.m_script_manager && g_context.m_sprite_manager &&
              g_context.m_state_manager && g_context.m_transform_manager && g_context.m_collision_manager &&
              g_context.m_anim_curves_manager);
}

// Compares addresses, not contents: the script handles must work on the very same manager objects,
// or entities made by the host would be unknown to scripts.
TEST(ContextAtLoad, EntityScriptHandlesShareTheContextsManagers) {
  const kelo::EcsManagers& bound = kelo::EcsBindingManagers();
  EXPECT_EQ(bound.name, g_context.m_name_manager);
  EXPECT_EQ(bound.state, g_context.m_state_manager);
  EXPECT_EQ(bound.collision2d, g_context.m_collision_manager);
  EXPECT_EQ(bound.sprite, g_context.m_sprite_manager);
  EXPECT_EQ(bound.script, g_context.m_script_manager);
}

TEST(ContextAtLoad, ClearAIPTRTouchesOnlyTheAIFrame) {
  // Only its address matters, as a non-null value for the three planes.
  uint8_t byte = 0;
  g_context.m_ai_planes = {&byte, &byte, &byte};
  g_context.m_ai_width = 4;
  g_context.m_ai_strides = {4, 2, 2};
  g_context.m_ai_format = 3;
  g_context.m_ai_input_flags = 1;
  g_context.ClearAIPTR();
  EXPECT_EQ(g_context.m_ai_planes[0], nullptr);
  EXPECT_EQ(g_context.m_ai_width, 0);
  EXPECT_EQ(g_context.m_ai_strides[1], 0);
  EXPECT_EQ(g_context.m_ai_format, 0);
  EXPECT_EQ(g_context.m_ai_input_flags, 0);
  // Stands for the rest of the context: clearing the AI frame must leave it at its initial value.
  EXPECT_EQ(g_context.m_shadow_map_size, 1024);
}

// Arguments are read in place: the caller's values are left as they were.
TEST_F(ItemTest, CallJSMethodLeavesItsArgumentAndPassesScriptErrors) {
  const int handle = Make("({ Fail: function (x) { throw new Error('bad ' + x.v); }, Echo: function (x) { return x; } })");
  DukValue arg = Eval("({ v: 5 })");
  DukValue echoed = g_context.callJSMethod(Script(handle), "Echo", arg);
  EXPECT_EQ(echoed["v"].as_int(), 5);
  try {
    g_context.callJSMethod(Script(handle), "Fail", arg);
    // Reached only if the script error did not come through as a C++ exception.
    ADD_FAILURE() << "no exception";
  } catch (const DukErrorException& e) {
    EXPECT_NE(std::string(e.what()).find("Error: bad 5"), std::string::npos) << e.what();
  }
  EXPECT_EQ(arg["v"].as_int(), 5);
}

// The scene's script components call back through the context's script binding.
TEST_F(ItemTest, ScriptComponentsReachTheirScriptObjects) {
  Eval("var awake = 0;");
  DukValue object = Eval("({ OnAwake: function (m) { awake += m.n; } })");
  Entity e;
  // The order matters: the entity comes first, then its state instance, which is made active, and
  // then the script component that receives the broadcast.
  g_context.m_entity_manager->create(1, &e);
  g_context.m_state_manager->create(e);
  g_context.m_state_manager->setActive(g_context.m_state_manager->getInstance(e), ECS_STATE_GAME_OBJECT, true);
  g_context.m_script_manager->create(e, &object);
  DukValue message = Eval("({ n: 3 })");
  g_context.m_script_manager->broadcastMessage("OnAwake", &message, true);
  // The sum starts at 0 and the message carries 3, so exactly 3 means the handler ran once.
  EXPECT_EQ(Eval("awake").as_double(), 3);
  // The managers belong to the shared context, so the scene and the state entry are removed for
  // later tests.
  g_context.UnloadScene(e);
  g_context.m_state_manager->destroy(e);
}

}  // namespace
}  // namespace kelo::test
