// Module registration on the context's heap, and the StoryBoard object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/raw_item.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/webgl/webgl.h"
#include "script/dukglue/detail_errors.h"
#include "script/dukglue/detail_ref_manager.h"
#include "script/script_realm.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

// Each realm the modules are installed into has global objects of its own over the same natives.
TEST(ScriptModules, EachRealmHasItsOwnGlobalObjects) {
  // Both contexts belong to one Duktape heap, which is what lets a value be moved from one stack
  // to the other further down.
  duk_context* ctx = ModulesHeap().get();
  std::shared_ptr<ScriptRealm> realm = ScriptRealm::Make(ctx);
  ASSERT_TRUE(realm);
  // The modules are registered from inside a call running on the realm's context, although the
  // argument is still the shared context. The checks below expect the objects to land in that
  // realm. The lambda leaves nothing on the stack, hence the return of 0.
  dukglue::detail::safe_run(realm->context(), 0, 0, [](duk_context*, duk_idx_t) -> duk_ret_t {
    RegisterJSModules(&g_context.m_jscontext);
    return 0;
  });
  for (const char* name : {"Vantelisk", "StoryBoard", "ngl", "gl"}) {
    duk_get_global_string(ctx, name);
    duk_get_global_string(realm->context(), name);
    // Takes the realm's object off its own stack and puts it on top of the shared one, so -2 is
    // the shared context's global and -1 the realm's. Strict equality on objects compares
    // identity, so two separate objects with the same functions still count as different.
    duk_xmove_top(ctx, realm->context(), 1);
    EXPECT_TRUE(duk_is_object(ctx, -1)) << name;
    EXPECT_FALSE(duk_strict_equals(ctx, -1, -2)) << name;
    duk_pop_2(ctx);
  }
  duk_get_global_string(realm->context(), "gl");
  // A constant read through the realm's own gl shows that the object was filled in, not merely
  // created; 3553 is 0x0DE1, the GL value of TEXTURE_2D.
  duk_get_prop_literal(realm->context(), -1, "TEXTURE_2D");
  EXPECT_EQ(duk_get_int(realm->context(), -1), 3553);
  duk_pop_2(realm->context());
}

TEST(ScriptModules, GlobalsExistAfterRegistration) {
  ModulesHeap();
  // typeof on a missing global yields "undefined" without throwing, so an absent object shows up
  // as a different text here.
  EXPECT_EQ(RunOnModules("return typeof Vantelisk + typeof StoryBoard + typeof ngl + typeof gl;"),
            "objectobjectobjectobject");
  EXPECT_EQ(RunOnModules("return typeof StoryBoard.GetVariableValue + typeof StoryBoard.SetCollisionState;"),
            "functionfunction");
  EXPECT_EQ(RunOnModules("return typeof ngl.CheckAndCreateVBO + typeof ngl.QueryFBO;"), "functionfunction");
}

// Modules that landed replace their placeholders: their functions are on the heap set-up builds.
TEST(ScriptModules, LandedModulesRegisterTheirFunctions) {
  ModulesHeap();
  const char* names[] = {"RenderShadowMap", "SetShadowMapSize", "LoadBlendshape", "GetFaceVertexByIndex",
                         "GetGameObjectById", "GetGameObjectByName"};
  for (const char* name : names)
    EXPECT_EQ(RunOnModules(std::string("return typeof Vantelisk.") + name + ";"), "function") << name;
  EXPECT_EQ(RunOnModules("return typeof GLTexture;"), "function");
}

// The global object's own functions come first, in order; later modules add theirs after them.
TEST(ScriptModules, VanteliskHoldsTheSixtyNineFunctionsFirst) {
  ModulesHeap();
  const std::vector<std::string> names = {
      "testShared", "testRawInJS", "testRawInJS2", "testRawPointer", "testVector", "testDukValue", "testReadBack",
      "testReadBinData", "TestVTF", "ReadFromCurrentItem", "LoadTexture", "GetTextureId", "RenderBillboard",
      "RenderBillboardV2", "GetFaceIdentifier", "SimpleOITBegin", "SimpleOITEnd", "SetRotationMode", "GetARMat",
      "ChangeGLPointSize", "HalfToFloat", "FloatToHalf", "MatrixMul", "MatrixTransformPoint", "MatrixToZYZ",
      "MatrixTransformVector", "MatrixLookAt", "MatrixLookAtRH", "MatrixProjection", "MatrixRotationFromQuaternion",
      "MatrixRotateAtoB", "MatrixTranslate", "MatrixScale", "CreateEyeMatrix", "MatrixToQuat",
      "CreateVerdaneProjectionMatrix", "CreateProjectionMatrix", "CreateProjectionMatrix_FOV",
      "CreateProjectionMatrix_Orth", "NonFace_CreateProjectionMatrixFromFOVAndAspect",
      "CreateProjectionMatrix_FOV_OpenGL", "MulDq", "MatrixToDq", "DqToMatrix", "MatrixInverse", "MulQuat",
      "CreateViewMatrix", "GetIsSupportCubemapLod", "GetSetQuality", "RotateAtoBQuat", "GLM_TRStToMatrix",
      "GLM_MatrixToTRS", "GLM_MulQuat", "GLM_MulMatrix", "GLM_LookAtLH", "GLM_LookAtRH", "GLM_Ortho", "GetViewRot",
      "GetAlignedMode", "ConvertTranslate", "GetBufMatState", "GetCurrentRotationMode", "GetBufMatRotationMode",
      "GetBufMatFlipX", "GetBufMatFlipY", "GetTexMatState", "GetTexMatRotationMode", "GetTexMatFlipX",
      "GetTexMatFlipY"};
  // Has to agree with the slice(0, 69) below: with a name added to the list but not to the slice,
  // the two joined texts could not match.
  ASSERT_EQ(names.size(), 69u);
  std::string keys;
  for (const auto& n : names) keys += (keys.empty() ? "" : ",") + n;
  // Object.keys gives string keys in the order they were first added, so comparing the joined text
  // checks the order of registration as well as the names.
  EXPECT_EQ(RunOnModules("return Object.keys(Vantelisk).slice(0, 69).join(',');"), keys);
  // The entity module ran after the global module, for real.
  EXPECT_EQ(RunOnModules("return typeof GameObject + typeof Vantelisk.GetGameObjectById;"), "functionfunction");
  // The key comparison says nothing about the values, so each name is also checked to hold a
  // function.
  for (const auto& n : names) EXPECT_EQ(RunOnModules("return typeof Vantelisk." + n + ";"), "function") << n;
}

TEST(ScriptModules, SecondRegistrationKeepsTheGlobalObjects) {
  ModulesHeap();
  // The globals are kept under other names so that identity can be compared after the second
  // registration, and one function is overwritten with a number to see whether it comes back.
  EvalOnModules("var keptV = Vantelisk, keptS = StoryBoard, keptGl = gl, keptN = ngl; Vantelisk.HalfToFloat = 7;");
  EXPECT_EQ(RegisterJSModules(&g_context.m_jscontext), 1);
  EXPECT_EQ(RunOnModules("return (keptV === Vantelisk) + ',' + (keptS === StoryBoard) + ',' + (keptGl === gl) + ',' + "
                         "(keptN === ngl);"),
            "true,true,true,true");
  // The functions are assigned anew, replacing what a script put there.
  EXPECT_EQ(RunOnModules("return typeof Vantelisk.HalfToFloat;"), "function");
  // With gl already in place the module's own initialiser returns 0, while the full registration
  // above still returns 1.
  EXPECT_EQ(WebGL_module_init(&g_context.m_jscontext), 0);
}

TEST(ScriptModules, GlobalBindingsAreReadOnlyAndPermanentAcrossRegistrations) {
  ModulesHeap();
  // Function('return this')() reaches the global object from inside a function body. Each entry
  // starts with a string, so the two flags are joined as text: false and false give "falsefalse",
  // where adding bare booleans would give 0.
  const std::string check =
      "var names = ['Vantelisk', 'StoryBoard', 'ngl', 'gl', 'GLTexture', 'Transform'], out = [];"
      "for (var i = 0; i < names.length; i++) {"
      "  var d = Object.getOwnPropertyDescriptor(Function('return this')(), names[i]);"
      "  out.push(names[i] + ':' + d.writable + d.configurable + (typeof d.value));"
      "}"
      "return out.join(',');";
  const std::string expected =
      "Vantelisk:falsefalseobject,StoryBoard:falsefalseobject,ngl:falsefalseobject,gl:falsefalseobject,"
      "GLTexture:falsefalsefunction,Transform:falsefalsefunction";
  EXPECT_EQ(RunOnModules(check), expected);
  // Registering again runs into bindings that can be neither written nor redefined, and must still
  // succeed and leave them as they were.
  EXPECT_EQ(RegisterJSModules(&g_context.m_jscontext), 1);
  EXPECT_EQ(RunOnModules(check), expected);
}

// The functions are plain own properties of the realm's objects: a script may replace or delete
// them in its own realm, and a registration puts them back.
TEST(ScriptModules, FunctionsAreOwnPropertiesOfTheRealm) {
  ModulesHeap();
  // The prototype is checked too, because a function found there would survive a delete on the
  // object itself.
  EXPECT_EQ(RunOnModules("return Object.prototype.hasOwnProperty.call(Vantelisk, 'MatrixMul') && "
                         "Object.getPrototypeOf(Vantelisk).MatrixMul === undefined;"),
            "true");
  // After the delete the type is "undefined", so no inherited copy shows through from behind the
  // replaced property.
  EXPECT_EQ(RunOnModules("StoryBoard.GetVariableValue = 1; var a = StoryBoard.GetVariableValue;"
                         "delete StoryBoard.GetVariableValue; return a + ' ' + typeof StoryBoard.GetVariableValue;"),
            "1 undefined");
  EXPECT_EQ(RegisterJSModules(&g_context.m_jscontext), 1);
  EXPECT_EQ(RunOnModules("return typeof StoryBoard.GetVariableValue;"), "function");
}

// One item whose scene made entities 1, 3 and 7, with a script object per test.
class StoryBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModulesHeap();
    item_ = std::make_shared<CRawItem>();
    // Handles are indexes into this table: slot 0 is empty and slot 1 holds the item, so entities
    // 1, 3 and 7 all lead to the same item.
    g_context.m_items = {nullptr, item_};
    for (uint32_t e : {1u, 3u, 7u}) g_context.m_entity_handles[kelo::Entity(e)] = 1;
    g_context.m_entity_handles[kelo::Entity(9)] = 5;  // a handle beyond the table
    // Entity 0 leads to the empty slot, so arguments that convert to 0 find no item.
    g_context.m_entity_handles[kelo::Entity(0)] = 0;
  }
  // g_context outlives each test, so its tables are emptied here. The scripts are keyed by the
  // item's raw address, and an entry left behind would keep a key to an item that is gone.
  void TearDown() override {
    g_context.m_item_scripts.clear();
    g_context.m_items.clear();
    g_context.m_entity_handles.clear();
  }
  // Object literals are passed in parentheses so that they evaluate as expressions, not blocks. A
  // second call replaces the earlier script object.
  void SetScript(const std::string& text) {
    g_context.m_item_scripts[item_.get()] = std::make_shared<DukValue>(EvalOnModules(text));
  }

  // Keeps the item alive, and its address valid as a script key, even when a test empties its slot
  // in the table.
  std::shared_ptr<CRawItem> item_;
};

TEST_F(StoryBoardTest, CallsTheOwningItemsMethodsWithTheValue) {
  SetScript("({ GetVariable: function (v) { return v * 2; },"
            "   SetCollisionState: function (v) { this.last = v; return 'set ' + v; } })");
  // Entity 7 has handle 1, slot 1 is the item, and its script's GetVariable doubles 5 to 10. The
  // script method is called GetVariable, not GetVariableValue.
  EXPECT_EQ(RunOnModules("return StoryBoard.GetVariableValue(7, 5);"), "10");
  EXPECT_EQ(RunOnModules("return StoryBoard.SetCollisionState(7, 'on');"), "set on");
  // The method stored its argument through this, so finding it on the script object shows that the
  // object was the receiver of the call.
  EXPECT_EQ(g_context.m_item_scripts[item_.get()]->operator[]("last").as_string(), "on");
}

TEST_F(StoryBoardTest, EntityArgumentConversions) {
  SetScript("({ GetVariable: function (v) { return 'item'; } })");
  // The script answers "item" whatever the value, so the result depends only on how the entity
  // argument is converted: true becomes 1 and 3.9 is cut to 3, both of which have handle 1.
  const struct {
    const char* entity;
    const char* result;
  } cases[] = {
      {"true", "item"},       // entity 1
      {"3.9", "item"},        // entity 3
      {"'7'", "undefined"},   // a string is entity 0, which no scene made
      {"1234", "undefined"},  // no scene made it
      {"9", "undefined"},     // its handle is past the table
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunOnModules(std::string("return StoryBoard.GetVariableValue(") + c.entity + ", 1);"), c.result)
        << c.entity;
}

TEST_F(StoryBoardTest, MissingLinksGiveUndefined) {
  EXPECT_EQ(RunOnModules("return StoryBoard.GetVariableValue(7, 1);"), "undefined");  // no script object
  SetScript("({ other: 1 })");
  EXPECT_EQ(RunOnModules("return StoryBoard.GetVariableValue(7, 1);"), "undefined");  // no such method
  SetScript("5");
  EXPECT_EQ(RunOnModules("return StoryBoard.SetCollisionState(7, 1);"), "undefined");  // not an object
  g_context.m_items[1] = nullptr;
  EXPECT_EQ(RunOnModules("return StoryBoard.GetVariableValue(7, 1);"), "undefined");  // empty slot
}

TEST_F(StoryBoardTest, InheritedMethodIsFoundAndResultsComeBackAsThemselves) {
  // GetVariable sits on the prototype only, so a lookup limited to own properties would miss it.
  SetScript("(function () { var shared = { tag: 1 };"
            "  var proto = { GetVariable: function (v) { return v === undefined ? 'undef' : shared; } };"
            "  var o = Object.create(proto); o.shared = shared; return o; })()");
  // Reading tag from the result works only if the object itself comes back, not a text made from
  // it.
  EXPECT_EQ(RunOnModules("var r = StoryBoard.GetVariableValue(1, {}); return r.tag;"), "1");
  // An undefined that is passed explicitly reaches the method as a value, unlike an argument that
  // is left out, which is an error.
  EXPECT_EQ(RunOnModules("return StoryBoard.GetVariableValue(1, undefined);"), "undef");
}

TEST_F(StoryBoardTest, MissingValueAndThrowingMethodBecomeScriptErrors) {
  SetScript("({ GetVariable: function (v) { throw new Error('boom'); }, SetCollisionState: function (v) {} })");
  // The error thrown inside the item's method travels out through the native call, and its message
  // ends up in the text RunOnModules returns.
  EXPECT_NE(RunOnModules("return StoryBoard.GetVariableValue(7, 1);").find("boom"), std::string::npos);
  EXPECT_NE(RunOnModules("return StoryBoard.SetCollisionState(7);").find("DukValue is uninitialized"),
            std::string::npos);
  // The same method with a value given runs normally and returns nothing, so the error before it
  // came from the missing argument.
  EXPECT_EQ(RunOnModules("return StoryBoard.SetCollisionState(7, 2);"), "undefined");
}

}  // namespace
}  // namespace kelo::test
