// The entity steps of a full-path frame: fixed steps with their collisions, the per-frame update
// and the sprite render, over the entities the frame's listed items switched on.
#include <cmath>

#include "core/ecs/anim_curves_manager.h"
#include "core/ecs/collision_manager_2d.h"
#include "core/ecs/script_manager.h"
#include "core/ecs/sprite_render_manager.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"
#include "script/item_script.h"
#include "script/script_realm.h"
#include "utils/log.h"

namespace {

using kelo::ScriptSetNumber;
using kelo::ScriptSetValue;

constexpr const char* kCollisionMessages[] = {nullptr, "OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"};

// The messages are the library's own, whichever item is current (each handler gets its realm's
// copy): what making one asks for is never refused for that item, and ends no frame.

// { delta_time: ms }, the argument of "FixedUpdate" and "Update".
DukValue DeltaMessage(KeloContext& c, double ms) {
  const kelo::RealmScope library(c.m_jscontext.get(), nullptr);
  DukValue message = c.m_jscontext.New();
  ScriptSetNumber(message, "delta_time", ms);
  return message;
}

// { entity: the other entity's id, pos: [x, y] } to one entity of a touching pair.
DukValue CollisionMessage(KeloContext& c, kelo::Entity other, const glm::vec2& pos) {
  const kelo::RealmScope library(c.m_jscontext.get(), nullptr);
  DukValue message = c.m_jscontext.New();
  ScriptSetNumber(message, "entity", double(other.getId()));
  DukValue position = c.m_jscontext.NewArray();
  ScriptSetNumber(position, "0", pos.x);
  ScriptSetNumber(position, "1", pos.y);
  ScriptSetValue(message, "pos", position);
  return message;
}

void SendCollision(KeloContext& c, kelo::Entity to, kelo::Entity other, const char* name, const glm::vec2& pos) {
  DukValue message = CollisionMessage(c, other, pos);
  c.m_script_manager->sendMessageToEntity(to, name, &message);
}

void CollisionStep(KeloContext& c) {
  kelo::CollisionManager2D& colliders = *c.m_collision_manager;
  colliders.setScreenSize(c.g_image_w, c.g_image_h);
  colliders.update(c.GetFixedMode());
  int count = 0;
  const kelo::CollisionManager2D::CollisionResult* results = colliders.getCollision2DResults(count);
  for (int i = 0; i < count; ++i) {
    const kelo::CollisionManager2D::CollisionResult r = results[i];
    const char* name = kCollisionMessages[r.type];
    SendCollision(c, r.entityA, r.entityB, name, r.pos);
    SendCollision(c, r.entityB, r.entityA, name, r.pos);
  }
}

}  // namespace

void KeloContext::ECS_Step_FixedUpdate() {
  const int64_t step = int64_t(std::llround(double(m_fixed_step) * 1e6));
  const int64_t most = int64_t(std::llround(double(m_max_fixed_lag) * 1e6));
  if (step <= 0) return;
  int64_t stepped = 0;
  while (m_fixed_time < m_frame_time && stepped < most) {
    m_fixed_time += step;
    stepped += step;
    DukValue message = DeltaMessage(*this, double(step) / 1000.0);
    m_script_manager->broadcastMessage("FixedUpdate", &message, false);
    CollisionStep(*this);
  }
  // A frame catches up at most the lag; what lies beyond it is dropped, so a slow stretch does
  // not leave every later frame running the most steps until the backlog is gone.
  if (m_fixed_time < m_frame_time) m_fixed_time = m_frame_time;
  KLOGD(LOG_MODULE_ECS, "simulation time:{}", m_fixed_time);
  KLOGD(LOG_MODULE_ECS, "current time:{}", m_frame_time);
}

void KeloContext::ECS_Step_Update() {
  const float ms = float(double(m_delta_time) * 0.001);
  m_anim_curves_manager->update(ms);
  m_sprite_manager->update(ms);
  DukValue message = DeltaMessage(*this, ms);
  m_script_manager->broadcastMessage("Update", &message, false);
}

void KeloContext::ECS_Step_Render() {
  m_sprite_manager->setScreenSize(g_image_w, g_image_h);
  m_sprite_manager->DrawAll(GetFixedMode());
}

int KeloContext::GetFixedMode() {
  const int forced = HostScriptValue("force_portrait");
  if (forced != 0) return (forced - 1) & 3;
  return GetAlignedMode();
}
