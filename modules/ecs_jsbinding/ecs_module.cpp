/*
 * Binds the native entity handle classes to a Duktape context and adds two lookup functions to the
 * Vantelisk object. One helper per class registers its constructor and methods under the names
 * scripts use, and ECS_module_init runs them in turn before it touches Vantelisk. Most members go
 * through dukglue's typed binding. The script object getter and the two lookups are written by
 * hand, since their result may be undefined and a lookup takes an argument of any type.
 */
#include "modules/ecs_jsbinding/ecs_module.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "modules/ecs_jsbinding/ecs_handles.h"
#include "script/dukglue/dukglue.h"
#include "script/script_realm.h"
#include "script/source_view.h"
#include "utils/log.h"

using kelo::AnimCurves;
using kelo::Collision2D;
using kelo::GameObject;
using kelo::Script;
using kelo::Sprite;
using kelo::Transform;

namespace {

// The script object of a script component: the same object for the calling item's own, a
// read-only view of it for a bound partner's (script/source_view.h); undefined when there is none
// (or it is another item's).
duk_ret_t ScriptGetScriptObj(duk_context* ctx) {
  return dukglue::detail::guarded_native(ctx, [ctx]() -> duk_ret_t {
    const Script* script = dukglue::detail::native_this<Script>(ctx);
    const auto* value = static_cast<const DukValue*>(script->getScriptObj());
    // A DukValue with no context holds nothing that could be pushed, so it is treated like a
    // missing component.
    if (value && value->context()) {
      value->push(ctx);
      // Works on the value just pushed, at stack index -1, so the push has to come first.
      kelo::ShowInRealm(ctx, -1, kelo::RealmContext(ctx));
    } else {
      duk_push_undefined(ctx);
    }
    // Either branch leaves exactly one value on the stack, which Duktape takes as the result.
    return 1;
  });
}

// Turns an empty handle into undefined, so a script can test a failed lookup the same way whatever
// made it fail.
template <typename T>
void PushHandleOrUndefined(duk_context* ctx, const std::shared_ptr<T>& handle) {
  if (handle) dukglue::types::DukType<std::shared_ptr<T>>::push(ctx, handle);
  else duk_push_undefined(ctx);
}

// A boolean as 0 or 1, a number truncated toward zero; a number outside the 32-bit range, NaN
// or any other value gives no id.
std::optional<int32_t> ReadId(const DukValue& v) {
  if (v.type() == DukValue::BOOLEAN) return v.as_bool() ? 1 : 0;
  // A string, null or undefined becomes id 0 and not an empty optional; the lookup gives null for
  // 0, so the script sees undefined either way.
  if (v.type() != DukValue::NUMBER) return 0;
  const double n = std::trunc(v.as_double());
  // Written as a negated range test because comparisons with NaN are false, which sends NaN to
  // nullopt too. Truncation comes first: 2147483647.9 is accepted as 2147483647, while 2147483648
  // is refused. The cast below would be undefined for a value out of range.
  if (!(n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())) return std::nullopt;
  return static_cast<int32_t>(n);
}

int GetGameObjectByNameJS(DukValue::jscontext context) {
  const DukValue name = context.Param(0);
  // A name that is not a string is not converted: the number 5 does not look up "5" but the empty
  // name, which finds nothing.
  const std::string text = name.type() == DukValue::STRING ? name.as_string() : std::string();
  PushHandleOrUndefined(context.get(), kelo::GetGameObjectByName(text));
  return 1;
}

int GetGameObjectByIdJS(DukValue::jscontext context) {
  const std::optional<int32_t> id = ReadId(context.Param(0));
  // An empty optional skips the lookup and takes the same path as a lookup that found nothing.
  PushHandleOrUndefined(context.get(), id ? kelo::GetGameObjectById(*id) : nullptr);
  return 1;
}

// The constructor is registered without argument types, so a script's `new Transform()` runs the
// default one and holds entity 0. The quoted names are what scripts call, so changing one breaks
// them.
void RegisterTransform(duk_context* ctx) {
  dukglue_register_constructor<Transform>(ctx, "Transform");
  dukglue_register_method(ctx, &Transform::getLocalTrans, "getLocalTrans");
  dukglue_register_method(ctx, &Transform::setLocalTrans, "setLocalTrans");
  dukglue_register_method(ctx, &Transform::getWorldTrans, "getWorldTrans");
  dukglue_register_method(ctx, &Transform::getLocalTrans2D, "getLocalTrans2D");
  dukglue_register_method(ctx, &Transform::setLocalTrans2D, "setLocalTrans2D");
  dukglue_register_method(ctx, &Transform::getWorldTrans2D, "getWorldTrans2D");
  dukglue_register_method(ctx, &Transform::translate, "translate");
}

void RegisterSprite(duk_context* ctx) {
  dukglue_register_constructor<Sprite>(ctx, "Sprite");
  dukglue_register_method(ctx, &Sprite::getFrameCount, "getFrameCount");
  dukglue_register_method(ctx, &Sprite::pause, "pause");
  dukglue_register_method(ctx, &Sprite::play, "play");
  dukglue_register_method(ctx, &Sprite::seekFrame, "seekFrame");
  dukglue_register_method(ctx, &Sprite::disable, "disable");
  dukglue_register_method(ctx, &Sprite::enable, "enable");
  dukglue_register_method(ctx, &Sprite::getFPS, "getFPS");
  dukglue_register_method(ctx, &Sprite::setScaleEx, "setScaleEx");
}

void RegisterScript(duk_context* ctx) {
  dukglue_register_constructor<Script>(ctx, "Script");
  // getScriptObj returns a bare void*, which tells the typed binding nothing about its content, so
  // the hand-written function is bound in its place.
  dukglue_register_c_method<Script>(ctx, ScriptGetScriptObj, 0, "getScriptObj");
}

void RegisterAnimCurves(duk_context* ctx) {
  dukglue_register_constructor<AnimCurves>(ctx, "AnimCurves");
  dukglue_register_method(ctx, &AnimCurves::enable, "enable");
  dukglue_register_method(ctx, &AnimCurves::disable, "disable");
  dukglue_register_method(ctx, &AnimCurves::getBindedClipIDs, "getBindedClipIDs");
  dukglue_register_method(ctx, &AnimCurves::activeClip, "activeClip");
  dukglue_register_method(ctx, &AnimCurves::deactiveClip, "deactiveClip");
}

void RegisterCollision2D(duk_context* ctx) {
  dukglue_register_constructor<Collision2D>(ctx, "Collision2D");
  dukglue_register_method(ctx, &Collision2D::enable, "enable");
  dukglue_register_method(ctx, &Collision2D::disable, "disable");
  dukglue_register_method(ctx, &Collision2D::setScaleEx, "setScaleEx");
}

void RegisterGameObject(duk_context* ctx) {
  dukglue_register_constructor<GameObject>(ctx, "GameObject");
  dukglue_register_method(ctx, &GameObject::getSpriteComponent, "getSpriteComponent");
  dukglue_register_method(ctx, &GameObject::getTransformComponent, "getTransformComponent");
  dukglue_register_method(ctx, &GameObject::getScriptComponents, "getScriptComponents");
  dukglue_register_method(ctx, &GameObject::getAnimCurvesComponent, "getAnimCurvesComponent");
  dukglue_register_method(ctx, &GameObject::getCollision2dComponent, "getCollision2dComponent");
  dukglue_register_method(ctx, &GameObject::getId, "getId");
  dukglue_register_method(ctx, &GameObject::disable, "disable");
  dukglue_register_method(ctx, &GameObject::enable, "enable");
  // Bound as a property: reading `name` calls getName and assigning to it calls setName.
  dukglue_register_property(ctx, &GameObject::getName, &GameObject::setName, "name");
}

}  // namespace

int ECS_module_init(DukValue::jscontext context) {
  duk_context* ctx = context.get();
  if (!ctx) {
    KLOGE(LOG_MODULE_JS, "ECS_module_init: no script context");
    return 0;
  }
  RegisterTransform(ctx);
  RegisterSprite(ctx);
  RegisterScript(ctx);
  RegisterAnimCurves(ctx);
  RegisterCollision2D(ctx);
  RegisterGameObject(ctx);
  // Read in place, so a missing name is only missing; an error in the read (a refused request)
  // ends the registration, as any other does, and the realm is not made.
  duk_get_global_string(ctx, "Vantelisk");
  // Takes the value off the stack whether or not the global exists, so the early return below
  // leaves the stack balanced.
  const DukValue vantelisk = DukValue::take_from_stack(ctx, -1);
  if (!vantelisk.is_object()) {
    KLOGE(LOG_MODULE_JS, "ECS_module_init: the Vantelisk object is missing");
    return 0;
  }
  vantelisk["GetGameObjectByName"] = &GetGameObjectByNameJS;
  vantelisk["GetGameObjectById"] = &GetGameObjectByIdJS;
  return 1;
}
