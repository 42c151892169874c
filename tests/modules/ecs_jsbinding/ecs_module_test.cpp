// The entity script classes and lookups, driven by real scripts.
#include "modules/ecs_jsbinding/ecs_module.h"

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "ecs_script_fixture.h"
#include "modules/ecs_jsbinding/ecs_handles.h"
#include "script/dukglue/dukglue.h"

namespace kelo::test {
namespace {

// The frames are default-constructed, so only their number matters. The duration is the frame
// count times 1000 / fps: Clip(10, 10) gives 10 * 100 = 1000.
std::shared_ptr<SpriteClip> Clip(int frames, float fps) {
  auto clip = std::make_shared<SpriteClip>();
  clip->frames.resize(static_cast<size_t>(frames));
  clip->fps = fps;
  clip->duration = frames * (1000.0f / fps);
  return clip;
}

class EcsModuleTest : public EcsScriptTest {
 protected:
  // A handle's prototype is its class's shared prototype, which `new` objects reach one step
  // further down.
  EcsModuleTest() {
    // Declared in the heap's global scope, so that the Run texts of a test, each wrapped in a
    // function of its own, can call it.
    Eval("function isA(h, C) { return Object.getPrototypeOf(h) === Object.getPrototypeOf(C.prototype); }");
  }
};

// No scene object is made here, yet id 7 gives a handle: the lookup turns a number into a handle
// without asking whether the entity exists. Fractions are cut towards zero, so 7.9 becomes 7 and
// -0.5 becomes 0, and 0 names no entity. A boolean counts as 0 or 1, but a string is not
// converted, even '7'.
TEST_F(EcsModuleTest, GetGameObjectByIdReadsItsArgumentAsAnInteger) {
  const struct {
    const char* argument;
    const char* result;
  } cases[] = {
      {"7.9", "7"},         {"true", "1"},       {"false", "undefined"}, {"0", "undefined"},
      {"'7'", "undefined"}, {"undefined", "undefined"}, {"", "undefined"}, {"null", "undefined"},
      {"-0.5", "undefined"}, {"1e10", "undefined"}, {"NaN", "undefined"},  {"12", "12"},
  };
  // The row with an empty argument builds a call with no argument, which must act like an explicit
  // undefined.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(std::string("var g = Vantelisk.GetGameObjectById(") + c.argument +
                  "); return g === undefined ? 'undefined' : g.getId();"),
              c.result)
        << c.argument;
  }
  EXPECT_EQ(Run("return isA(Vantelisk.GetGameObjectById(7), GameObject);"), "true");
}

TEST_F(EcsModuleTest, GetGameObjectByName) {
  Object(4, "hero");
  // An empty, non-string or unknown name must give undefined and not throw; a throw would come
  // back from Run as "caught: ..." and fail the comparison.
  for (const char* argument : {"''", "42", "'nobody'", "undefined"}) {
    EXPECT_EQ(Run(std::string("return typeof Vantelisk.GetGameObjectByName(") + argument + ");"), "undefined")
        << argument;
  }
  EXPECT_EQ(Run("return Vantelisk.GetGameObjectByName('hero').getId();"), "4");
}

TEST_F(EcsModuleTest, NameProperty) {
  Object(4, "hero");
  Object(5);  // no name record
  // The rename has to reach the name lookup too: the object is found again under 'villain' and not
  // just read back through the same handle.
  EXPECT_EQ(Run("var g = Vantelisk.GetGameObjectById(4); var before = g.name; g.name = 'villain';"
                "return before + ',' + Vantelisk.GetGameObjectByName('villain').name;"),
            "hero,villain");
  // An entity without a name record reads as null, which differs from the empty string a handle
  // without an entity gives below.
  EXPECT_EQ(Run("return Vantelisk.GetGameObjectById(5).name === null;"), "true");
  // JSON.stringify makes the empty name visible as two quotes, followed by the id 0 of a handle
  // bound to no entity. Assigning the name is silently ignored.
  EXPECT_EQ(Run("var g = new GameObject(); g.name = 'x'; return JSON.stringify(g.name) + g.getId();"), "\"\"0");
  // The ignored assignment must not have left a name record behind either.
  EXPECT_EQ(Run("return typeof Vantelisk.GetGameObjectByName('x');"), "undefined");
}

TEST_F(EcsModuleTest, ComponentGettersMakeNewHandlesOnTheSameComponent) {
  const Entity e = Object(3);
  // Both handles move the same matrix, so the offsets add up: 1 + 10, 2 + 20, 3 + 30. Elements 12
  // to 14 are the translation, because the 16 values come column by column.
  EXPECT_EQ(Run("var g = Vantelisk.GetGameObjectById(3);"
                "var a = g.getTransformComponent(), b = g.getTransformComponent();"
                "a.translate([1, 2, 3]); b.translate([10, 20, 30]);"
                "return (a !== b) + ',' + isA(a, Transform) + ',' + a.getLocalTrans().slice(12, 15);"),
            "true,true,11,22,33");
  // Read from the manager, to show that the scripts changed its data and not a copy kept in the
  // handles.
  const glm::mat4& local = m.transform->getTransform(m.transform->getInstance(e));
  EXPECT_EQ(local[3], glm::vec4(11, 22, 33, 1));
  // The entity has no sprite, curves or collider, and the getters still return handles of the
  // right class. Script components come as an array, which is empty here.
  EXPECT_EQ(Run("var g = Vantelisk.GetGameObjectById(3);"
                "return [isA(g.getSpriteComponent(), Sprite), isA(g.getAnimCurvesComponent(), AnimCurves),"
                " isA(g.getCollision2dComponent(), Collision2D), g.getScriptComponents().length].join();"),
            "true,true,true,0");
}

TEST_F(EcsModuleTest, TransformMatrices) {
  const Entity parent = Object(1);
  const Entity child = Object(2, nullptr, parent);
  // Only the parent is moved, so local and world matrices of the child differ by exactly 100 in x.
  m.transform->setTransform(m.transform->getInstance(parent),
                            glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 0)));
  const std::string t = "var t = Vantelisk.GetGameObjectById(2).getTransformComponent();";
  // The six values are the two x-y axes followed by the translation. They land in elements 0, 1,
  // 4, 5, 12 and 13 of the 4x4 matrix, and the rest stays as in the identity, as the next check
  // shows.
  EXPECT_EQ(Run(t + "t.setLocalTrans2D([2, 0, 0, 3, 10, 20]); return t.getLocalTrans2D();"), "2,0,0,3,10,20");
  EXPECT_EQ(Run(t + "return t.getLocalTrans();"), "2,0,0,0,0,3,0,0,0,0,1,0,10,20,0,1");
  // The parent's translation is added to the child's: 100 + 10 in x, 0 + 20 in y.
  EXPECT_EQ(Run(t + "return t.getWorldTrans2D();"), "2,0,0,3,110,20");
  EXPECT_EQ(Run(t + "return t.getWorldTrans().length;"), "16");
  // Any length but 16 (or 6 for the 2-D form) changes nothing.
  for (const char* bad : {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]", "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]", "[]"}) {
    // Both setters get a wrong length in the same run, so the matrix set earlier must survive the
    // two calls.
    EXPECT_EQ(Run(t + "t.setLocalTrans(" + bad + "); t.setLocalTrans2D([1,2,3]); return t.getLocalTrans2D();"),
              "2,0,0,3,10,20")
        << bad;
  }
  // Slicing from 12 keeps the last column with its w, which has to stay 1.
  EXPECT_EQ(Run(t + "t.setLocalTrans([1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]); return t.getLocalTrans().slice(12);"),
            "5,6,7,1");
  // A short array translates by what it has.
  EXPECT_EQ(Run(t + "t.translate([1]); return t.getLocalTrans().slice(12);"), "6,6,7,1");
  // A wrong type throws, unlike a wrong length, which is ignored without an error.
  EXPECT_EQ(Run(t + "t.setLocalTrans('x');"), "caught: Argument 0: expected array, got string");
  (void)child;
}

TEST_F(EcsModuleTest, MissingComponentsAnswerWithDefaults) {
  Object(8);  // a transform, but no sprite, curves or collider
  // The handle for id 9 exists although the entity does not. Calls that would change something do
  // nothing, reads give 0, false or an empty array, and none of them throws.
  EXPECT_EQ(Run("var g = Vantelisk.GetGameObjectById(9);"  // no such entity
                "var t = g.getTransformComponent(), s = g.getSpriteComponent();"
                "t.translate([1,2,3]); s.play(2); s.pause(); s.setScaleEx(2); g.enable(); g.disable();"
                "return [t.getLocalTrans().length, t.getWorldTrans2D().length, s.getFrameCount(), s.getFPS(),"
                " s.seekFrame(0), g.getAnimCurvesComponent().getBindedClipIDs().length].join();"),
            "0,0,0,0,false,0");
  // Handles made with `new` are bound to no entity and give the same kind of defaults; a script
  // handle has no object to return.
  EXPECT_EQ(Run("return [new Sprite().getFrameCount(), typeof new Script().getScriptObj(),"
                " new Transform().getLocalTrans().length, new GameObject().getId()].join();"),
            "0,undefined,0,0");
}

TEST_F(EcsModuleTest, SpriteMethodsReachTheSpriteManager) {
  const Entity e = Object(6);
  // Object gives the entity no sprite record, so the test makes one before it asks for the
  // instance.
  m.sprite->create(e);
  const auto i = m.sprite->getInstance(e);
  m.sprite->setSprite(i, Clip(10, 10));
  const std::string s = "var s = Vantelisk.GetGameObjectById(6).getSpriteComponent();";
  // Ten frames allow seeks to 0 through 9: 3 is accepted, while 10, one past the end, and -1 are
  // refused.
  EXPECT_EQ(Run(s + "return [s.getFrameCount(), s.getFPS(), s.seekFrame(3), s.seekFrame(10), s.seekFrame(-1)].join();"),
            "10,10,true,false,false");
  // These methods return nothing, so "undefined" here means that the whole chain ran without
  // throwing.
  EXPECT_EQ(Run(s + "s.pause(); s.play(true); s.setScaleEx(2.5);"), "undefined");
  EXPECT_EQ(m.sprite->getScaleEx(i), 2.5f);
  EXPECT_EQ(m.sprite->getFrameCount(i), 10u);
  EXPECT_EQ(Run(s + "s.disable();"), "undefined");
  // The switch is a flag in the entity's state record, so it is read from the state manager and
  // not from the sprite manager.
  EXPECT_FALSE(Flag(e, ECS_STATE_SPRITE_RENDER));
  Run(s + "s.enable();");
  EXPECT_TRUE(Flag(e, ECS_STATE_SPRITE_RENDER));
}

TEST_F(EcsModuleTest, EnableAndDisableSwitchTheirOwnFlag) {
  // Object itself switches on only the game object's flag. The checks below also need the other
  // three to be on in a new state record.
  const Entity e = Object(2);
  const struct {
    const char* getter;
    eEcsStateType flag;
  } cases[] = {
      {"", ECS_STATE_GAME_OBJECT},
      {".getSpriteComponent()", ECS_STATE_SPRITE_RENDER},
      {".getCollision2dComponent()", ECS_STATE_COLLIDER_2D},
      {".getAnimCurvesComponent()", ECS_STATE_ANIM_CURVES},
  };
  for (const auto& c : cases) {
    const std::string h = std::string("var h = Vantelisk.GetGameObjectById(2)") + c.getter + ";";
    Run(h + "h.disable();");
    EXPECT_FALSE(Flag(e, c.flag)) << c.getter;
    // The other flags are checked as well, because a handle that switched a neighbour's flag along
    // with its own would pass the first check.
    for (const auto& other : cases) {
      if (other.flag != c.flag) {
        EXPECT_TRUE(Flag(e, other.flag)) << c.getter;
      }
    }
    // Switching the flag back on also restores the starting state the next row needs.
    Run(h + "h.enable();");
    EXPECT_TRUE(Flag(e, c.flag)) << c.getter;
  }
}

TEST_F(EcsModuleTest, CurvesAndColliders) {
  const Entity e = Object(5);
  m.animCurves->create(e);
  for (const char* name : {"walk", "jump"}) {
    auto clip = std::make_shared<AnimCurvesClip>();
    clip->name = name;
    m.animCurves->addClip(m.animCurves->getInstance(e), clip, KeyFrameBlendParam());
  }
  // Deactivating 'jump' does not unbind it: the list holds the bound clips in the order they were
  // added, active or not.
  EXPECT_EQ(Run("var a = Vantelisk.GetGameObjectById(5).getAnimCurvesComponent();"
                "a.activeClip('walk'); a.deactiveClip('jump'); return a.getBindedClipIDs();"),
            "walk,jump");
  m.collision2d->createBox2DCollider(e, glm::vec4(0, 0, 10, 10));
  Run("Vantelisk.GetGameObjectById(5).getCollision2dComponent().setScaleEx(3);");
  EXPECT_EQ(m.collision2d->getScaleEx(m.collision2d->getInstance(e)), 3.0f);
}

TEST_F(EcsModuleTest, ScriptHandlesGiveTheComponentsOwnObjects) {
  const Entity e = Object(3);
  DukValue first = Eval("({ id: 'first' })");
  DukValue second = Eval("({ id: 'second' })");
  m.script->create(e, &first);
  m.script->create(e, &second);
  // `keep` is a global, so the same handles serve the later Eval and Run texts.
  Eval("var keep = Vantelisk.GetGameObjectById(3).getScriptComponents();");
  // The array is turned into one string joined by commas, each entry being isA's "true" followed
  // by the id, in the order the components were created.
  EXPECT_EQ(Run("return keep.map(function(s){ return isA(s, Script) + s.getScriptObj().id; });"),
            "truefirst,truesecond");
  // The same script object, not a copy.
  Eval("keep[0].getScriptObj().mark = 1;");
  // `first` is the test's own reference, so seeing the mark through it proves that the record and
  // the script handle share one object.
  EXPECT_EQ(first["mark"].as_int(), 1);
}

TEST_F(EcsModuleTest, ScriptsReachTheirEntityFromAMessage) {
  // The scene loader's wiring: a gameObject handle on the script object, then the component.
  const Entity e = Object(4, "mover");
  // The handler finds the handle through `this`, so the message must be delivered with the script
  // object as receiver.
  DukValue script = Eval("({ Update: function(m){ this.gameObject.getTransformComponent().translate([m.dx, 0, 0]); } })");
  duk_context* c = ctx;
  // The script object goes on the stack first and the handle on top. Setting the property at -2
  // takes the handle off, and the pop removes the object, leaving the stack as it was.
  script.push();
  dukglue::types::DukType<std::shared_ptr<GameObject>>::push(c, std::make_shared<GameObject>(e.getId()));
  duk_put_prop_string(c, -2, "gameObject");
  duk_pop(c);
  m.script->create(e, &script);
  DukValue message = Eval("({ dx: 4 })");
  m.script->broadcastMessage("Update", &message, false);
  // The second delivery shows that the handle stays usable: two moves of 4 end at x = 8.
  m.script->broadcastMessage("Update", &message, false);
  EXPECT_EQ(m.transform->getTransform(m.transform->getInstance(e))[3].x, 8.0f);
}

TEST_F(EcsModuleTest, ScriptErrors) {
  EXPECT_EQ(Run("GameObject();"), "caught: Constructor must be called with new T().");
  // The prototype carries the methods but no native object, so calling one directly on it has to
  // throw instead of reading a missing pointer.
  EXPECT_EQ(Run("GameObject.prototype.getId();"), "caught: Invalid native object for 'this'");
  EXPECT_EQ(Run("Script.prototype.getScriptObj();"), "caught: Invalid native object for 'this'");
  // A handle of one class is not taken for another.
  EXPECT_EQ(Run("var t = new Transform(); return Sprite.prototype.getFrameCount.call(t);"),
            "caught: Invalid native object for 'this'");
}

TEST_F(EcsModuleTest, HandlesOfADestroyedEntityFindNothing) {
  const Entity e = Object(2);
  Eval("var g = Vantelisk.GetGameObjectById(2), t = g.getTransformComponent();");
  // Only the transform is destroyed. The handle still knows its id, 2, but finds no matrix, so the
  // array is empty.
  m.transform->destroy(e);
  EXPECT_EQ(Run("return [g.getId(), t.getLocalTrans().length].join();"), "2,0");
}

TEST(EcsModuleInit, WithoutVanteliskItRegistersTheClassesAndFails) {
  LogLines logs;
  // A bare heap without the fixture, which would have made the Vantelisk object.
  DukValue::jscontext heap;
  EXPECT_EQ(ECS_module_init(heap), 0);
  EXPECT_EQ(logs.count("ECS_module_init: the Vantelisk object is missing"), 1u);
  EXPECT_EQ(dukglue_peval<DukValue>(heap, "typeof GameObject;").as_string(), "function");
  // The failing path must leave the value stack balanced as well.
  EXPECT_EQ(duk_get_top(heap), 0);
  heap.finish();
}

}  // namespace
}  // namespace kelo::test
