/*
 * Implements the handles through which scripts reach entities and their components. A handle
 * stores only a number, an entity id or for Script an instance value, and looks up the manager and
 * record afresh on each use, so it owns nothing and may outlive what it names. Entity look-ups
 * pass through the calling script's reach, which turns another item's entity into none. A call
 * that needs a manager and finds none changes nothing and returns false, zero, empty or null.
 */
#include "modules/ecs_jsbinding/ecs_handles.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "modules/ecs_jsbinding/ecs_binding_managers.h"
#include "modules/ecs_jsbinding/entity_reach.h"

namespace kelo {

namespace {

// Asked anew on every call rather than kept, because SetEcsBindingManagers can replace the
// managers at any time.
const EcsManagers& M() { return EcsBindingManagers(); }

// The entity as the calling script sees it: another item's is none.
Entity Reached(uint32_t entity) { return EntityReach::OfCaller().Filter(Entity(entity)); }

// All enable and disable methods end here. An entity has one state record with a flag per kind of
// component, so switching its sprite off leaves the flags of its curves and collider alone.
void SetState(uint32_t entity, eEcsStateType flag, bool on) {
  const auto& states = M().state;
  if (!states) return;
  const StateManager::Instance i = states->getInstance(Reached(entity));
  if (i) states->setActive(i, flag, on);
}

// glm stores matrices column by column, so the 16 floats hold the translation at indices 12 to 14.
std::vector<float> Columns(const glm::mat4& m) {
  const float* p = glm::value_ptr(m);
  return {p, p + 16};
}

// The x and y parts of the two axis columns, then of the translation: an unrotated, unscaled
// transform moved by (5, 7) gives {1, 0, 0, 1, 5, 7}. Everything concerning z is dropped.
std::vector<float> Columns2D(const glm::mat4& m) { return {m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]}; }

// The transform record of an entity, or 0 (with a null manager) when there is none.
TransformManager::Instance TransformOf(uint32_t entity, TransformManager*& tm) {
  // Callers must test the returned instance before using tm: a non-null manager does not mean that
  // the entity has a record in it.
  tm = M().transform.get();
  return tm ? tm->getInstance(Reached(entity)) : TransformManager::Instance();
}

SpriteRenderManager::Instance SpriteOf(uint32_t entity, SpriteRenderManager*& sm) {
  sm = M().sprite.get();
  return sm ? sm->getInstance(Reached(entity)) : SpriteRenderManager::Instance();
}

AnimCurvesManager::Instance CurvesOf(uint32_t entity, AnimCurvesManager*& am) {
  am = M().animCurves.get();
  return am ? am->getInstance(Reached(entity)) : AnimCurvesManager::Instance();
}

}  // namespace

// ---- GameObject ----

std::shared_ptr<Sprite> GameObject::getSpriteComponent() const { return std::make_shared<Sprite>(entity_); }
// Component handles are made without checking that the entity has such a component. A missing one
// shows only when a method of the handle finds no record.
std::shared_ptr<Transform> GameObject::getTransformComponent() const { return std::make_shared<Transform>(entity_); }
std::shared_ptr<AnimCurves> GameObject::getAnimCurvesComponent() const {
  return std::make_shared<AnimCurves>(entity_);
}
std::shared_ptr<Collision2D> GameObject::getCollision2dComponent() const {
  return std::make_shared<Collision2D>(entity_);
}

// An entity can carry several scripts, so an entity id would not tell them apart. Each handle
// therefore keeps the raw value of its own instance, from which getScriptObj rebuilds it.
std::vector<std::shared_ptr<Script>> GameObject::getScriptComponents() const {
  std::vector<std::shared_ptr<Script>> out;
  if (!M().script) return out;
  for (ScriptManager::Instance i : M().script->getInstanceArray(Reached(entity_))) {
    out.push_back(std::make_shared<Script>(i.asValue()));
  }
  return out;
}

void GameObject::disable() const { SetState(entity_, ECS_STATE_GAME_OBJECT, false); }
void GameObject::enable() const { SetState(entity_, ECS_STATE_GAME_OBJECT, true); }

// Entity 0 gives an empty string but a missing name manager gives null, so callers have to cope
// with both.
const char* GameObject::getName() const {
  if (entity_ == 0) return "";
  const auto& names = M().name;
  return names ? names->getName(names->getInstance(Reached(entity_))) : nullptr;
}

void GameObject::setName(const std::string& name) {
  const auto& names = M().name;
  if (entity_ == 0 || !names) return;
  names->setName(names->getInstance(Reached(entity_)), name.c_str());
}

// ---- Transform ----

std::vector<float> Transform::getLocalTrans() const {
  TransformManager* tm;
  const auto i = TransformOf(entity_, tm);
  return i ? Columns(tm->getTransform(i)) : std::vector<float>();
}

void Transform::setLocalTrans(const std::vector<float>& m) const {
  TransformManager* tm;
  const auto i = TransformOf(entity_, tm);
  // make_mat4 reads 16 floats whatever the vector holds, so the length test prevents a read past
  // its end. Any other length is silently ignored.
  if (i && m.size() == 16) tm->setTransform(i, glm::make_mat4(m.data()));
}

std::vector<float> Transform::getWorldTrans() const {
  TransformManager* tm;
  const auto i = TransformOf(entity_, tm);
  return i ? Columns(tm->getWorldTransform(i)) : std::vector<float>();
}

std::vector<float> Transform::getLocalTrans2D() const {
  TransformManager* tm;
  const auto i = TransformOf(entity_, tm);
  return i ? Columns2D(tm->getTransform(i)) : std::vector<float>();
}

void Transform::setLocalTrans2D(const std::vector<float>& v) const {
  TransformManager* tm;
  const auto i = TransformOf(entity_, tm);
  if (!i || v.size() != 6) return;
  // Starts from the identity, not from the current transform, so any earlier depth, z scale or
  // tilt is lost. {1, 0, 0, 1, 5, 7} becomes a plain move to (5, 7, 0), the reverse of Columns2D.
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(v[0], v[1], 0.0f, 0.0f);
  m[1] = glm::vec4(v[2], v[3], 0.0f, 0.0f);
  m[3] = glm::vec4(v[4], v[5], 0.0f, 1.0f);
  tm->setTransform(i, m);
}

std::vector<float> Transform::getWorldTrans2D() const {
  TransformManager* tm;
  const auto i = TransformOf(entity_, tm);
  return i ? Columns2D(tm->getWorldTransform(i)) : std::vector<float>();
}

void Transform::translate(const std::vector<float>& v) const {
  TransformManager* tm;
  const auto i = TransformOf(entity_, tm);
  if (!i) return;
  glm::vec3 offset(0.0f);
  // Missing components stay zero and surplus ones are ignored: {5, 7} moves by (5, 7, 0).
  for (size_t k = 0; k < std::min<size_t>(3, v.size()); ++k) offset[k] = v[k];
  tm->translate(i, offset);
}

// ---- Sprite ----

uint32_t Sprite::getFrameCount() const {
  SpriteRenderManager* sm;
  const auto i = SpriteOf(entity_, sm);
  return i ? sm->getFrameCount(i) : 0;
}

void Sprite::pause() const {
  SpriteRenderManager* sm;
  if (const auto i = SpriteOf(entity_, sm)) sm->pause(i);
}

void Sprite::play(int frame) const {
  SpriteRenderManager* sm;
  if (const auto i = SpriteOf(entity_, sm)) sm->play(i, frame);
}

bool Sprite::seekFrame(int frame) const {
  SpriteRenderManager* sm;
  const auto i = SpriteOf(entity_, sm);
  // False means either that there is no sprite record within reach or that the manager's seek
  // returned false; the caller cannot tell which.
  return i && sm->seekFrame(i, frame);
}

void Sprite::disable() const { SetState(entity_, ECS_STATE_SPRITE_RENDER, false); }
void Sprite::enable() const { SetState(entity_, ECS_STATE_SPRITE_RENDER, true); }

float Sprite::getFPS() const {
  SpriteRenderManager* sm;
  const auto i = SpriteOf(entity_, sm);
  return i ? sm->getFPS(i) : 0.0f;
}

void Sprite::setScaleEx(float scale) const {
  SpriteRenderManager* sm;
  if (const auto i = SpriteOf(entity_, sm)) sm->setScaleEx(i, scale);
}

// ---- Script ----

void* Script::getScriptObj() const {
  const auto& scripts = M().script;
  if (!scripts) return nullptr;
  const ScriptManager::Instance i(instance_);
  // This handle holds an instance, not an entity, so the reach test has to go by way of the
  // instance's owner. A script on another item's entity gives null.
  return Reached(scripts->getEntity(i).getId()) ? scripts->getScriptObj(i) : nullptr;
}

// ---- AnimCurves ----

void AnimCurves::enable() const { SetState(entity_, ECS_STATE_ANIM_CURVES, true); }
void AnimCurves::disable() const { SetState(entity_, ECS_STATE_ANIM_CURVES, false); }

std::vector<std::string> AnimCurves::getBindedClipIDs() const {
  AnimCurvesManager* am;
  const auto i = CurvesOf(entity_, am);
  return i ? am->getBindedClipIDs(i) : std::vector<std::string>();
}

void AnimCurves::activeClip(const std::string& name) const {
  AnimCurvesManager* am;
  if (const auto i = CurvesOf(entity_, am)) am->activeClip(i, name);
}

void AnimCurves::deactiveClip(const std::string& name) const {
  AnimCurvesManager* am;
  if (const auto i = CurvesOf(entity_, am)) am->deactiveClip(i, name);
}

// ---- Collision2D ----

void Collision2D::enable() const { SetState(entity_, ECS_STATE_COLLIDER_2D, true); }
void Collision2D::disable() const { SetState(entity_, ECS_STATE_COLLIDER_2D, false); }

void Collision2D::setScaleEx(float scale) const {
  const auto& cm = M().collision2d;
  if (!cm) return;
  // The instance is tested inside the condition, so an entity without a collider, or one out of
  // reach, is left alone.
  if (const auto i = cm->getInstance(Reached(entity_))) cm->setScaleEx(i, scale);
}

// ---- lookups ----

std::shared_ptr<GameObject> GetGameObjectByName(const std::string& name) {
  const auto& names = M().name;
  if (name.empty() || !names) return nullptr;
  const EntityReach reach = EntityReach::OfCaller();
  // The reach test takes part in the search instead of filtering its result, as a same-named
  // entity of another item could otherwise be the one found and hide the caller's own.
  const Entity e = names->findEntityByName(name.c_str(), [&reach](Entity found) { return reach.Reaches(found); });
  return e ? std::make_shared<GameObject>(e.getId()) : nullptr;
}

std::shared_ptr<GameObject> GetGameObjectById(int32_t id) {
  if (id == 0) return nullptr;
  // Any id but 0 yields a handle, even when no such entity exists; its methods then find no
  // record. The cast restores ids above the signed range, which arrive as negative numbers: -1
  // becomes 4294967295.
  return std::make_shared<GameObject>(static_cast<uint32_t>(id));
}

}  // namespace kelo
