/*
 * Tests how native classes look and behave from scripts: prototypes, methods, accessors,
 * constructors and the ownership of native objects. The fixture binds small classes and two
 * singletons, test bodies run as script text, and the outcome is checked both in the returned text
 * and in native state such as live counts and shared_ptr use counts. Native objects reach scripts
 * by address, by shared_ptr or through a script constructor, and these differ in who frees the
 * object and whether a second push gives the same script object. Checks that an object is gone
 * must force a collection first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "script/dukglue/dukglue.h"
#include "script_fixture.h"

namespace {

using dukglue::detail::ProtoManager;
using dukglue::detail::TypeInfo;
using kelo::test::ScriptTest;

struct FakeGL {
  int TEXTURE_2D() const { return 3553; }
  void clear(unsigned int mask) { last_clear = mask; }
  unsigned int last_clear = 0;
};

// Has a method of the same name and signature as FakeGL, so a call sent to the wrong object would
// go through unnoticed but for the called flag.
struct OtherSingleton {
  void clear(unsigned int) { called = true; }
  bool called = false;
};

// The live count rises and falls with construction and destruction, so a test can see when a
// collection really frees an instance.
struct Managed {
  static int live;
  Managed() { ++live; }
  ~Managed() { --live; }
  int id() const { return 7; }
  const char* name() const { return m_name.c_str(); }
  void set_name(const char* n) { m_name = n; }
  std::string m_name = "unnamed";
};
int Managed::live = 0;

struct Owned {
  static int live;
  Owned() { ++live; }
  ~Owned() { --live; }
  int value() const { return 5; }
};
int Owned::live = 0;

// Shares no base with Owned, so reading an Owned back as this class has to give null and not a
// reinterpreted pointer.
struct Unrelated {
  int value() const { return -1; }
};

// The virtual destructor makes the class polymorphic, which lets typeid on a TargetBase pointer
// find the class the object really has.
struct TargetBase {
  virtual ~TargetBase() = default;
  unsigned int tex() const { return 11; }
  int bind() { return 1; }
};
struct TargetInner : TargetBase {};
// Left without a set_base_class call in the fixture, in contrast to TargetInner, so scripts see
// none of the base's members on it.
struct TargetOuter : TargetBase {};

class ClassBindingTest : public ScriptTest {
 protected:
  void SetUp() override {
    dukglue_register_method(ctx, &FakeGL::clear, "clear");
    dukglue_register_property(ctx, &FakeGL::TEXTURE_2D, nullptr, "TEXTURE_2D");
    dukglue_register_global(ctx, &gl, "gl");
    dukglue_register_method(ctx, &OtherSingleton::clear, "clear");
    dukglue_register_global(ctx, &other, "other");
    dukglue_register_constructor<Managed>(ctx, "Managed");
    dukglue_register_method(ctx, &Managed::id, "id");
    dukglue_register_property(ctx, &Managed::name, &Managed::set_name, "name");
    dukglue_register_method(ctx, &Owned::value, "value");
    dukglue_register_method(ctx, &TargetBase::bind, "bind");
    dukglue_register_property(ctx, &TargetBase::tex, nullptr, "tex");
    // Links the two prototypes; C++ inheritance alone does not make the base's members visible to
    // scripts.
    dukglue_set_base_class<TargetBase, TargetInner>(ctx);
    // The counts are static and outlast a test, so each test starts them from zero.
    Managed::live = 0;
    Owned::live = 0;
  }

  // Two passes, since an object with a finalizer may be freed only by the collection after the one
  // that finalizes it.
  void Collect() {
    duk_gc(ctx, 0);
    duk_gc(ctx, 0);
  }

  template <typename T>
  void SetGlobal(const char* name, const T& value) {
    // The static type T picks the conversion: a shared_ptr gives the script a share in the object.
    // Storing the global pops the pushed value, so the stack is left level.
    dukglue::types::DukType<T>::push(ctx, value);
    duk_put_global_string(ctx, name);
  }

  FakeGL gl;
  OtherSingleton other;
};

struct K1 {};
struct K2 {};
struct K3 {};
struct NeverRegistered {};

TEST_F(ClassBindingTest, PrototypeTableStaysSortedAndLookupsFindEachClass) {
  // The order of type_index values is up to the implementation, so the keys are sorted at run time
  // and not assumed to follow the names.
  std::vector<const std::type_info*> keys = {&typeid(K1), &typeid(K2), &typeid(K3)};
  std::sort(keys.begin(), keys.end(),
            [](const std::type_info* a, const std::type_info* b) { return std::type_index(*a) < std::type_index(*b); });
  // Register largest first, then the other two.
  for (const std::type_info* k : {keys[2], keys[0], keys[1]}) {
    ProtoManager::push_prototype(ctx, TypeInfo(*k));
    duk_pop(ctx);
  }
  ProtoManager::push_prototypes_array(ctx);
  std::vector<std::type_index> order;
  for (duk_uarridx_t i = 0; i < duk_get_length(ctx, -1); ++i) {
    duk_get_prop_index(ctx, -1, i);
    order.emplace_back(dukglue::detail::class_of(ctx, -1)->info());
    duk_pop(ctx);
  }
  duk_pop(ctx);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  for (const std::type_info* k : keys) {
    EXPECT_NE(std::find(order.begin(), order.end(), std::type_index(*k)), order.end());
    ASSERT_TRUE(ProtoManager::find_and_push_prototype(ctx, TypeInfo(*k)));
    EXPECT_EQ(dukglue::detail::class_of(ctx, -1)->info(), *k);
    duk_pop(ctx);
  }
  // A failed lookup must push nothing, or callers that test the result and move on would leave the
  // stack one value deeper each time.
  const duk_idx_t top = duk_get_top(ctx);
  EXPECT_FALSE(ProtoManager::find_and_push_prototype(ctx, TypeInfo(typeid(NeverRegistered))));
  EXPECT_EQ(duk_get_top(ctx), top);
}

TEST_F(ClassBindingTest, NativeAddressesMapToOneScriptObject) {
  // A context of its own starts with no references, so the exact slot numbers below do not depend
  // on what the fixture registered.
  DukValue::jscontext fresh;
  duk_context* c = fresh.get();
  FakeGL first, second;
  auto ref_array_length = [c] {
    dukglue::detail::RefManager::push_ref_array(c);
    duk_size_t n = duk_get_length(c, -1);
    duk_pop(c);
    return n;
  };
  // A native address handed to scripts maps to one script object, kept in the reference array.
  dukglue::types::DukType<FakeGL*>::push(c, &first);
  duk_put_global_string(c, "a");
  // Element 0 is not used for objects, so the first address takes slot 1 and the length is 2. The
  // second takes slot 2, making it 3, and pushing the first again adds nothing.
  EXPECT_EQ(ref_array_length(), 2u);
  using Key = dukglue::detail::RefManager::Key;
  EXPECT_EQ(dukglue::detail::RefManager::get_ref_map(c)->at(Key{&first, c}), 1u);
  dukglue::types::DukType<FakeGL*>::push(c, &second);
  duk_put_global_string(c, "b");
  EXPECT_EQ(dukglue::detail::RefManager::get_ref_map(c)->at(Key{&second, c}), 2u);
  dukglue::types::DukType<FakeGL*>::push(c, &first);
  duk_put_global_string(c, "again");
  EXPECT_TRUE(dukglue_peval<DukValue>(c, "a === again && a !== b").as_bool());
  EXPECT_EQ(ref_array_length(), 3u);
  // A global singleton is the realm's own object, the same one each time it is registered there.
  dukglue_register_global(c, &first, "g");
  dukglue_peval<void>(c, "var keptG = g;");
  dukglue_register_global(c, &first, "g");
  // The singleton is kept apart from the address map: g differs from a although both stand for
  // first, and the reference array does not grow.
  EXPECT_TRUE(dukglue_peval<DukValue>(c, "g === keptG && g !== a").as_bool());
  EXPECT_EQ(ref_array_length(), 3u);
  dukglue::types::DukType<FakeGL*>::push(c, nullptr);
  EXPECT_TRUE(duk_is_null(c, -1));
  duk_pop(c);
  // Ends the context while first and second still exist; declared after fresh, they would
  // otherwise be destroyed before it.
  fresh.finish();
}

TEST_F(ClassBindingTest, MethodsAndAccessorsOnASingleton) {
  EXPECT_EQ(Run("return gl.TEXTURE_2D;"), "3553");
  EXPECT_EQ(Run("gl.clear(0x4000); return 1;"), "1");
  EXPECT_EQ(gl.last_clear, 0x4000u);
  // Without strict mode plain JavaScript ignores an assignment to a property that has only a
  // getter; here a setter that throws makes the mistake visible in both modes.
  EXPECT_EQ(Run("gl.TEXTURE_2D = 1;"), "caught: Property does not have getter or setter.");
  EXPECT_EQ(Run("'use strict'; gl.TEXTURE_2D = 1;"), "caught: Property does not have getter or setter.");
  EXPECT_EQ(Run("try { gl.TEXTURE_2D = 1; } catch (e) { return e instanceof TypeError; }"), "true");
  // Methods show up in for-in and accessors do not, so TEXTURE_2D is missing from the list.
  EXPECT_EQ(Run("var names = []; for (var k in gl) names.push(k); return names.join(',');"), "clear");
  EXPECT_EQ(Run("return gl.clear(); "), "caught: Argument 0: expected uint32_t, got undefined");
}

TEST_F(ClassBindingTest, ThisMustStandForANativeObjectOfTheClass) {
  EXPECT_EQ(Run("gl.clear.call({}, 0);"), "caught: Invalid native object for 'this'");
  EXPECT_EQ(Run("gl.clear.call(other, 0);"), "caught: Invalid native object for 'this'");
  EXPECT_EQ(Run("Object.getOwnPropertyDescriptor(Object.getPrototypeOf(gl), 'TEXTURE_2D').get.call(other);"),
            "caught: Invalid native object for 'this'");
  // Taken off its object, the method gets no gl as this. Only the start of the text is compared,
  // which leaves the exact message open.
  EXPECT_EQ(Run("var f = gl.clear; f(0);").rfind("caught: ", 0), 0u);
  EXPECT_FALSE(other.called);
  EXPECT_EQ(Run("try { gl.clear.call({}, 0); } catch (e) { return e.name; }"), "Error");
  // A script object made over a native object acts on that native object.
  EXPECT_EQ(Run("gl.clear.call(Object.create(gl), 5); return 1;"), "1");
  EXPECT_EQ(gl.last_clear, 5u);
}

TEST_F(ClassBindingTest, ManagedInstancesAreOwnedByTheScript) {
  // The constructor takes no arguments and the extra 5 is ignored. Without var, m is a global and
  // keeps the instance alive between runs.
  EXPECT_EQ(Run("m = new Managed(5); return m.id() + ' ' + m.name;"), "7 unnamed");
  EXPECT_EQ(Managed::live, 1);
  EXPECT_EQ(Run("m.name = 'renamed'; return m.name;"), "renamed");
  EXPECT_EQ(Run("Managed();"), "caught: Constructor must be called with new T().");
  // The call without new is refused before a Managed is built, so the count stays at 1.
  EXPECT_EQ(Managed::live, 1);
  // An object inheriting from an instance inherits its finalizer too; it must not free the instance.
  EXPECT_EQ(Run("var child = Object.create(m); child = null; return 1;"), "1");
  Collect();
  EXPECT_EQ(Managed::live, 1);
  EXPECT_EQ(Run("return m.id();"), "7");
  EXPECT_EQ(Run("m = null; return 1;"), "1");
  Collect();
  EXPECT_EQ(Managed::live, 0);
}

// Unlike a bare address, a shared_ptr gives a new script object on each push, each with its own
// share: one native owner and two script objects make a use count of 3.
TEST_F(ClassBindingTest, SharedObjectsShareOwnership) {
  auto owned = std::make_shared<Owned>();
  SetGlobal("s1", owned);
  SetGlobal("s2", owned);
  EXPECT_EQ(Run("return (s1 !== s2) + ' ' + s1.value();"), "true 5");
  EXPECT_EQ(owned.use_count(), 3);

  DukValue global = Eval("this");
  EXPECT_EQ(global["s1"].as_shared_ptr<Owned>(), owned);
  EXPECT_EQ(global["s1"].as_shared_ptr<Unrelated>(), nullptr) << "read back as another class";
  EXPECT_EQ(global["missing"].as_shared_ptr<Owned>(), nullptr);
  // An object made from an address has no shared owner to hand out, so the result is null even
  // though the class matches.
  EXPECT_EQ(global["gl"].as_shared_ptr<FakeGL>(), nullptr) << "a native-address object owns nothing";

  Run("var heir = Object.create(s1); heir = null; return 1;");
  Collect();
  EXPECT_EQ(owned.use_count(), 3) << "an heir's finalizer released the parent's owner";
  Run("s1 = null; s2 = null; return 1;");
  Collect();
  EXPECT_EQ(owned.use_count(), 1);
  EXPECT_EQ(Owned::live, 1) << "the native side still holds it";

  // The temporary pointer is gone after this statement, so the script holds the only share: the
  // count goes from 1 to 2 and falls back once s3 is collected.
  SetGlobal("s3", std::make_shared<Owned>());
  EXPECT_EQ(Owned::live, 2);
  Run("s3 = null; return 1;");
  Collect();
  EXPECT_EQ(Owned::live, 1);

  // An empty pointer still becomes a script object, and the refusal comes only when a method needs
  // the native one.
  SetGlobal("empty", std::shared_ptr<Owned>());
  EXPECT_EQ(Run("return empty.value();"), "caught: Invalid native object for 'this'");
}

// All but the last are passed as shared_ptr to TargetBase, so the declared type is no help: the
// class of the object itself selects the prototype, and the base's members are found only where a
// link was registered.
TEST_F(ClassBindingTest, RunTimeClassChoosesThePrototype) {
  SetGlobal("inner", std::shared_ptr<TargetBase>(std::make_shared<TargetInner>()));
  SetGlobal("outer", std::shared_ptr<TargetBase>(std::make_shared<TargetOuter>()));
  SetGlobal("base", std::make_shared<TargetBase>());
  EXPECT_EQ(Run("return inner.bind() + ' ' + inner.tex + ' ' + base.tex;"), "1 11 11");
  EXPECT_EQ(Run("return typeof outer.bind + ' ' + typeof outer.tex;"), "undefined undefined");
  EXPECT_EQ(Run("return Object.getPrototypeOf(inner) !== Object.getPrototypeOf(base);"), "true");
}

TEST_F(ClassBindingTest, ReRegistrationReplacesAndInvalidationRefuses) {
  // The new function takes no argument, so gl.clear() returning 3553 instead of complaining about
  // argument 0 proves that the old one was replaced.
  dukglue_register_method(ctx, &FakeGL::TEXTURE_2D, "clear");
  EXPECT_EQ(Run("return gl.clear();"), "3553");
  Collect();  // the replaced function and its holder are freed
  FakeGL transient;
  dukglue::types::DukType<FakeGL*>::push(ctx, &transient);
  duk_put_global_string(ctx, "transient");
  EXPECT_EQ(Run("return transient.clear();"), "3553");
  // The script's global still refers to the object, so the link to the address is cut before
  // transient goes out of scope; later calls are refused instead of reaching the dead object.
  dukglue_invalidate_object(ctx, &transient);
  EXPECT_EQ(Run("return transient.clear();"), "caught: Invalid native object for 'this'");
}

// No script can assign, delete or shadow what is registered, in whichever order a singleton and
// its class's members are registered; a singleton keeps its members and its class when a script
// cuts its prototype, and no class prototype takes a script's names or a new prototype.
TEST_F(ClassBindingTest, RegisteredMembersStayAsRegistered) {
  dukglue_register_method(ctx, &FakeGL::TEXTURE_2D, "texture");  // after the singleton
  SetGlobal("inner", std::shared_ptr<TargetBase>(std::make_shared<TargetInner>()));
  struct Attempt {
    const char* body;
    const char* result;
  };
  // The rows run in order in one context and see what earlier ones did. Cutting gl's prototype
  // therefore comes last, and the checks after the loop run with it already cut.
  const Attempt attempts[] = {
      {"gl.clear = 5; delete gl.clear; gl.texture = 5; return typeof gl.clear + typeof gl.texture;",
       "functionfunction"},
      {"Object.defineProperty(gl, 'clear', {value: 5});", "caught: not configurable"},
      {"Object.defineProperty(gl, 'texture', {value: 5});", "caught: not configurable"},
      {"Object.defineProperty(gl, 'TEXTURE_2D', {value: 5});", "caught: not configurable"},
      {"var p = Object.getPrototypeOf(gl); p.extra = 1; return p.extra;", "undefined"},
      {"Object.defineProperty(Object.getPrototypeOf(inner), 'tex', {value: 5});", "caught: not extensible"},
      {"Object.setPrototypeOf(Object.getPrototypeOf(inner), {});", "caught: invalid args"},
      {"Managed.prototype = {}; return new Managed().id();", "7"},
      {"Object.setPrototypeOf(Managed.prototype, null);", "caught: invalid args"},
      {"Object.setPrototypeOf(gl, null); gl.clear(9); return gl.TEXTURE_2D + ' ' + gl.texture();", "3553 3553"},
  };
  for (const Attempt& a : attempts) EXPECT_EQ(Run(a.body), a.result) << a.body;
  EXPECT_EQ(gl.last_clear, 9u);
  EXPECT_EQ(Run("return inner.bind() + ' ' + inner.tex + ' ' + new Managed().id();"), "1 11 7");
  // What a script adds to a singleton stays its own.
  EXPECT_EQ(Run("gl.mine = 1; gl.mine = 2; var r = gl.mine; delete gl.mine; return r + ' ' + ('mine' in gl);"),
            "2 false");
}

}  // namespace
