// Item scenes: scene.json into entities and components, and the awake step of a new item.
#include <algorithm>
#include <variant>

#include <glm/gtc/type_ptr.hpp>

#include "common/zip_file.h"
#include "core/ecs/anim_curves_manager.h"
#include "core/ecs/collision_manager_2d.h"
#include "core/ecs/entity_manager.h"
#include "core/ecs/name_manager.h"
#include "core/ecs/script_manager.h"
#include "core/ecs/sprite_render_manager.h"
#include "core/ecs/state_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/scene_components.h"
#include "core/script_error_log.h"
#include "modules/ecs_jsbinding/ecs_handles.h"
#include "script/duk_value.h"
#include "script/own_properties.h"
#include "script/value_reader.h"
#include "utils/log.h"

namespace kelo {

namespace {

// Without an archive the result is empty, the same answer the callers below test for as an entry
// that cannot be used.
std::vector<unsigned char> ReadEntry(CVeraRUD::CZipFile* archive, const std::string& name) {
  return archive ? archive->ReadAll(name) : std::vector<unsigned char>();
}

// Gives the script object its entity handle and settings; a setter or proxy that throws comes
// back as DukErrorException.
void DecorateScriptObject(duk_context* heap, const DukValue& object, Entity entity, const std::string& properties) {
  // This frame owns the handle and the callback only borrows it, so an error that leaves the
  // callback early cannot skip its release.
  auto gameObject = std::make_shared<GameObject>(entity.getId());
  dukglue::detail::safe_run(heap, 0, 0, [&](duk_context* ctx, duk_idx_t) -> duk_ret_t {
    // The script object stays on the stack under each value: DefineOwn finds it at -2 and consumes
    // the value, and the last pop removes the object itself.
    object.push();
    dukglue::types::DukType<std::shared_ptr<GameObject>>::push(ctx, gameObject);
    kelo::DefineOwn(ctx, -2, "gameObject");
    // The settings go in as one string with its length, so a zero byte in them does not cut them
    // short. They are not parsed here.
    duk_push_lstring(ctx, properties.data(), properties.size());
    kelo::DefineOwn(ctx, -2, "properties");
    duk_pop(ctx);
    return 0;
  });
}

}  // namespace

// Evaluates the script text and hands the resulting object to the script manager. Every path
// returns true: a missing entry, another script type or a script that throws costs the entity its
// script but does not stop the scene.
bool addScriptComponentHelper(const SceneScript& component, Entity entity,
                              const std::shared_ptr<ScriptManager>& scripts, CVeraRUD::CZipFile* archive,
                              duk_context* heap, const std::string& name) {
  const std::vector<unsigned char> entry = ReadEntry(archive, component.path);
  if (entry.empty()) KLOGE(LOG_MODULE_PIPE, "entity:{} script:{} not found.", name, component.path);
  // This test comes after the log above, so a missing entry is reported for other script types
  // too. A missing "js" entry goes on as empty source, which evaluates to undefined and is logged
  // a second time as not an object.
  if (component.scriptType != "js") return true;
  if (!heap) return true;
  // The source ends at its first zero byte.
  const std::string source(reinterpret_cast<const char*>(entry.data()),
                           std::find(entry.begin(), entry.end(), 0) - entry.begin());
  try {
    DukValue object = dukglue_peval<DukValue>(heap, source.c_str());
    if (!object.is_object())
      throw DukException(fmt::format("TypeError: the script gives {}, not an object", object.type_name()));
    // The object is completed before create, so the manager receives it with gameObject and
    // properties already in place.
    DecorateScriptObject(heap, object, entity, component.properties);
    scripts->create(entity, &object);
  } catch (const DukException& e) {
    KLOGE(LOG_MODULE_PIPE, "{} eval {} error:{}", name, component.path, e.what());
  }
  return true;
}

// Needs an entity that already has a transform instance; ParseScene creates one before it visits
// the components. The sixteen values are read in column order, so elements 12 to 14 are the
// translation.
bool addTransformComponentHelper(const SceneTransform& component, Entity entity,
                                 const std::shared_ptr<TransformManager>& transforms, const std::string&) {
  // make_mat4 reads sixteen values from the bare pointer, so a shorter list would be read past its
  // end.
  if (component.localTrans.size() != 16) {
    KLOGE(LOG_MODULE_PIPE, "localtrans length error. 16 != localTrans.size({})", component.localTrans.size());
    return false;
  }
  transforms->setTransform(transforms->getInstance(entity), glm::make_mat4(component.localTrans.data()));
  return true;
}

// An entity without frames gets no sprite component at all, since the check comes before create.
// Otherwise the clip is built first, then the component, and the settings go through the instance
// looked up after create.
bool addSpriteComponentHelper(const SceneSprite& component, Entity entity,
                              const std::shared_ptr<SpriteRenderManager>& sprites, const std::string& name) {
  if (component.frames.empty()) {
    KLOGE(LOG_MODULE_PIPE, "entity:{} sprite has no texture_frames", name);
    return false;
  }
  auto clip = std::make_shared<SpriteClip>();
  clip->frames = component.frames;
  clip->fps = component.fps;
  clip->duration = SpriteLengthMs(component.fps, component.frames.size());
  sprites->create(entity);
  const SpriteRenderManager::Instance instance = sprites->getInstance(entity);
  sprites->setSprite(instance, clip);
  // Both layers must lie in 0 to 255 to come through the cast unchanged.
  sprites->setSortingLayer(instance, static_cast<uint8_t>(component.sortLayer));
  sprites->setOrderInLayer(instance, static_cast<uint8_t>(component.orderLayer));
  return true;
}

// Passes the shape's values on without checking their number. A shape type other than these two
// adds nothing and returns false without a log line.
bool addColliderShape2dComponentHelper(const SceneCollider& component, Entity entity,
                                       const std::shared_ptr<CollisionManager2D>& colliders, const std::string&) {
  if (component.shapeType == "aabb") {
    colliders->createBox2DCollider(entity, component.v);
    return true;
  }
  if (component.shapeType == "circle") {
    colliders->createCircleCollider(entity, component.v);
    return true;
  }
  return false;
}

// The component is created before any clip is read, so an entity whose clips all fail still has
// one, only with no clips. A bad clip is skipped and the next one is tried.
bool addAnimCurvesComponentHelper(const SceneAnimCurves& component, Entity entity,
                                  const std::shared_ptr<AnimCurvesManager>& curves, CVeraRUD::CZipFile* archive,
                                  AnimClipCache& cache, const std::string& name) {
  curves->create(entity);
  const AnimCurvesManager::Instance instance = curves->getInstance(entity);
  for (const SceneClipRef& ref : component.clips) {
    // Clips are shared by md5: when two entities name the same one, the second gets the same clip
    // object without reading the archive, while the blend setting stays with each reference.
    auto cached = cache.find(ref.md5);
    if (cached != cache.end()) {
      curves->addClip(instance, cached->second, ref.blend);
      continue;
    }
    const std::vector<unsigned char> frames = ReadEntry(archive, ref.binPath);
    // An empty frame or description entry is passed over silently; only a clip that was read and
    // could not be parsed is logged. Neither is cached, so a later reference tries again.
    if (frames.empty()) continue;
    const std::vector<unsigned char> description = ReadEntry(archive, ref.jsonPath);
    if (description.empty()) continue;
    std::string error;
    std::shared_ptr<AnimCurvesClip> clip = ReadAnimCurvesClip(description, frames, error);
    if (!clip) {
      KLOGE(LOG_MODULE_PIPE, "entity:{} anim clip:{} error:{}", name, ref.jsonPath, error);
      continue;
    }
    // The cache takes its copy of the pointer before the next line moves it away; in the other
    // order a null clip would be cached.
    cache.emplace(ref.md5, clip);
    curves->addClip(instance, std::move(clip), ref.blend);
  }
  return true;
}

}  // namespace kelo

// Reads the scene text, then builds the entities in the order listed. It returns false for an
// unknown handle (with no refusal text), for text that cannot be read and when no entity can be
// created. The helpers' results are ignored, so a bad component does not fail the scene.
bool KeloContext::ParseScene(int handle, const std::vector<unsigned char>& bytes, std::string* refusal) {
  // This reference keeps the item alive while scripts of its scene run below.
  std::shared_ptr<CRawItem> item = ItemAt(handle);
  if (!item) return false;
  // The item is made current before the parse and before its component scripts are evaluated.
  switchCurrentItem(item.get());

  kelo::SceneDescription scene;
  std::string error;
  // The text is the item's, read in its creation: parsed in a protected call for it, so that the
  // parse looks at its budget and counts what it builds against its memory limit as its script's
  // reads do, and a stop ends the creation as a stop of its script does.
  kelo::SceneReadStatus status = kelo::SceneReadStatus::kMalformed;
  try {
    dukglue::detail::safe_run(ItemScriptContext(item.get()), 0, 0, [&](duk_context* ctx, duk_idx_t) -> duk_ret_t {
      const kelo::ReadScope parse(ctx, kelo::ReadScope::Call{});
      status = kelo::ReadSceneDescription(bytes, scene, error);
      return 0;
    });
  } catch (const DukErrorException& e) {
    // An error thrown out of the protected call takes the same road as malformed text, so the
    // single branch below reports both.
    error = e.what();
    status = kelo::SceneReadStatus::kMalformed;
  }
  if (status != kelo::SceneReadStatus::kOk) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE,
                fmt::format("parse scene error: scene.json of {}: {}", kelo::ItemLabel(item.get()), error));
    return false;
  }

  CVeraRUD::CZipFile* archive = item->m_archive.get();
  for (const kelo::SceneEntity& desc : scene.entities) {
    kelo::Entity entity;
    m_entity_manager->create(1, &entity);
    // Entities made before this one stay recorded under the handle; nothing is rolled back here,
    // so a caller that gets false finds them in m_scene_entities.
    if (entity.isNull()) {
      KLOGE_CAUSE(refusal, LOG_MODULE_PIPE,
                  fmt::format("scene of {}: no entity left for {}", kelo::ItemLabel(item.get()), desc.name));
      return false;
    }
    // Every entity gets a transform and a state, whatever its components: the transform helper and
    // ECS_Step_OnAwake look these instances up without creating them. The entity is also tied to
    // its handle before any of its scripts is evaluated.
    m_transform_manager->create(entity, kelo::TransformManager::Instance());
    m_state_manager->create(entity);
    m_scene_entities[handle].push_back(entity);
    m_entity_handles[entity] = handle;
    if (!desc.name.empty()) m_name_manager->create(entity, desc.name.c_str());

    for (const kelo::SceneComponent& component : desc.components) {
      // Components are applied in the order listed, so a script placed before the transform is
      // evaluated while the entity still has its initial one. The last branch takes whatever type
      // is left, so a new component type needs its own branch above it.
      std::visit(
          [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, kelo::SceneScript>) {
              kelo::addScriptComponentHelper(c, entity, m_script_manager, archive, ItemScriptContext(item.get()), desc.name);
            } else if constexpr (std::is_same_v<T, kelo::SceneTransform>) {
              kelo::addTransformComponentHelper(c, entity, m_transform_manager, desc.name);
            } else if constexpr (std::is_same_v<T, kelo::SceneSprite>) {
              kelo::addSpriteComponentHelper(c, entity, m_sprite_manager, desc.name);
            } else if constexpr (std::is_same_v<T, kelo::SceneCollider>) {
              kelo::addColliderShape2dComponentHelper(c, entity, m_collision_manager, desc.name);
            } else {
              kelo::addAnimCurvesComponentHelper(c, entity, m_anim_curves_manager, archive,
                                                 m_anim_clip_cache[handle], desc.name);
            }
          },
          component);
    }
  }
  return true;
}

// Raises the state flags of this item's entities, runs the awake calls and lowers the flags again.
// A handle with no recorded entities does nothing.
void KeloContext::ECS_Step_OnAwake(int handle) {
  auto it = m_scene_entities.find(handle);
  if (it == m_scene_entities.end()) return;
  // A copy: an awake handler may create or destroy items.
  const std::vector<kelo::Entity> entities = it->second;
  auto setFlags = [&](bool on) {
    for (kelo::Entity e : entities) {
      // The instance is looked up afresh in each pass and not kept, since handlers run between the
      // two passes and may change what the manager holds.
      const kelo::StateManager::Instance state = m_state_manager->getInstance(e);
      m_state_manager->setActive(state, kelo::ECS_STATE_BUNDLE, on);
      m_state_manager->setActive(state, kelo::ECS_STATE_GAME_OBJECT, on);
    }
  };
  setFlags(true);
  // Animation curves wake before the scripts, so this step is done by the time an OnAwake handler
  // runs.
  m_anim_curves_manager->OnAwake();
  DukValue message;
  m_script_manager->broadcastMessage("OnAwake", &message, false);
  setFlags(false);
}
