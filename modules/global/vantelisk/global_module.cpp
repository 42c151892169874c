// The global module: the script objects of `f` and `stb` stored as the globals "Vantelisk" and
// "StoryBoard", their functions, then the other subsystems' binding functions, which hang their
// own functions on "Vantelisk". Every function is an own property set by plain assignment, so a
// later registration of the same name replaces an earlier one.
#include <utility>

#include "modules/global/blendshape/avatar_script_helpers.h"
#include "modules/global/blendshape/blendshape_script.h"
#include "modules/global/passes/shadow_map_script.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "script/dukglue/dukglue.h"
#include "modules/module_initialisers.h"

// Global_module_init hands the addresses of these two objects to dukglue_register_global, so they
// need static storage: a local instance would leave the script globals with a dangling native
// pointer.
Vantelisk f;
StoryBoard stb;

namespace {

// One script-visible name and the native function behind it. The name is a plain pointer that Row
// does not own, so rows are built from string literals.
struct Row {
  const char* name;
  ScriptFunction fn;
};

// The left column is what scripts call and need not match the C++ name: "CreateEyeMatrix" runs
// MatrixCreateEyeMatrix, and "CreateProjectionMatrix_FOV_OpenGL" runs
// CreateProjectionMatrix_FOV_GL. Changing a string breaks the scripts that use it, while renaming
// a C++ function does not.
constexpr Row kVanteliskFunctions[] = {
    {"testShared", testShared},
    {"testRawInJS", testRawInJS},
    {"testRawInJS2", testRawInJS2},
    {"testRawPointer", testRawPointer},
    {"testVector", testVector},
    {"testDukValue", testDukvalue},
    {"testReadBack", TestReadBack},
    {"testReadBinData", testReadBinData},
    {"TestVTF", TestVTF},
    {"ReadFromCurrentItem", ReadFromCurrentItem},
    {"LoadTexture", LoadTexture},
    {"GetTextureId", GetTextureID},
    {"RenderBillboard", RenderBillBoard},
    {"RenderBillboardV2", RenderBillBoardV2},
    {"GetFaceIdentifier", GetFaceIdentifier},
    {"SimpleOITBegin", SimpleOITBegin},
    {"SimpleOITEnd", SimpleOITEnd},
    {"SetRotationMode", SetRotationMode},
    {"GetARMat", GetARMat},
    {"ChangeGLPointSize", ChangeGLPointSize},
    {"HalfToFloat", HalfToFloat},
    {"FloatToHalf", FloatToHalf},
    {"MatrixMul", MatrixMul},
    {"MatrixTransformPoint", MatrixTransformPoint},
    {"MatrixToZYZ", MatrixToZYZ},
    {"MatrixTransformVector", MatrixTransformVector},
    {"MatrixLookAt", MatrixLookAt},
    {"MatrixLookAtRH", MatrixLookAtRH},
    {"MatrixProjection", MatrixProjection},
    {"MatrixRotationFromQuaternion", MatrixRotationFromQuaternion},
    {"MatrixRotateAtoB", MatrixRotateAtoB},
    {"MatrixTranslate", MatrixTranslate},
    {"MatrixScale", MatrixScale},
    {"CreateEyeMatrix", MatrixCreateEyeMatrix},
    {"MatrixToQuat", MatrixToQuat},
    {"CreateVerdaneProjectionMatrix", CreateVerdaneProjectionMatrix},
    {"CreateProjectionMatrix", CreateProjectionMatrix},
    {"CreateProjectionMatrix_FOV", CreateProjectionMatrix_FOV},
    {"CreateProjectionMatrix_Orth", CreateProjectionMatrix_Orth},
    {"NonFace_CreateProjectionMatrixFromFOVAndAspect", NonFace_CreateProjectionMatrixFromFOVAndAspect},
    {"CreateProjectionMatrix_FOV_OpenGL", CreateProjectionMatrix_FOV_GL},
    {"MulDq", MulDq},
    {"MatrixToDq", MatrixToDq},
    {"DqToMatrix", DqToMatrix},
    {"MatrixInverse", MatrixInverse},
    {"MulQuat", MulQuat},
    {"CreateViewMatrix", CreateViewMatrix},
    {"GetIsSupportCubemapLod", GetIsSupportCubemapLod},
    {"GetSetQuality", GetSetQuality},
    {"RotateAtoBQuat", RotateAtoBQuat},
    {"GLM_TRStToMatrix", GLM_TRStToMatrix},
    {"GLM_MatrixToTRS", GLM_MatrixToTRS},
    {"GLM_MulQuat", GLM_MulQuat},
    {"GLM_MulMatrix", GLM_MulMatrix},
    {"GLM_LookAtLH", GLM_LookAtLH},
    {"GLM_LookAtRH", GLM_LookAtRH},
    {"GLM_Ortho", GLM_Ortho},
    {"GetViewRot", GetViewRot},
    {"GetAlignedMode", GetAlignedMode},
    {"ConvertTranslate", ConvertTranslate},
    {"GetBufMatState", GetBufMatState},
    {"GetCurrentRotationMode", GetCurrentRotationMode},
    {"GetBufMatRotationMode", GetBufMatRotationMode},
    {"GetBufMatFlipX", GetBufMatFlipX},
    {"GetBufMatFlipY", GetBufMatFlipY},
    {"GetTexMatState", GetTexMatState},
    {"GetTexMatRotationMode", GetTexMatRotationMode},
    {"GetTexMatFlipX", GetTexMatFlipX},
    {"GetTexMatFlipY", GetTexMatFlipY},
};
// Adding or dropping a row stops the build until this number is changed too, so an accidental loss
// is noticed. Swapping one row for another keeps the count and passes.
static_assert(std::size(kVanteliskFunctions) == 69);

// Both functions share one runner in storyboard.cpp and differ in the method they call on the
// owning item's script object.
constexpr Row kStoryBoardFunctions[] = {
    {"GetVariableValue", GetVariableValue},
    {"SetCollisionState", SetCollisionState},
};

// Looks the global up by name, so the object must already be registered under that name when this
// runs. The rows pointer and count must describe the same table, since nothing else bounds the
// loop.
void Bind(const DukValue::jscontext& ctx, const char* global, const Row* rows, size_t count) {
  DukValue object = ctx[global];
  for (size_t i = 0; i < count; ++i) object[rows[i].name] = rows[i].fn;
}

}  // namespace

void Vantelisk::bindingFunctions(const DukValue::jscontext& ctx) {
  Bind(ctx, "Vantelisk", kVanteliskFunctions, std::size(kVanteliskFunctions));
}

void StoryBoard::bindingFunctions(const DukValue::jscontext& ctx) {
  Bind(ctx, "StoryBoard", kStoryBoardFunctions, std::size(kStoryBoardFunctions));
}

// The void pointer must address a DukValue::jscontext, not a raw duk_context: the cast is
// unchecked, and the raw context is then taken from the handle. The result is 1 on each normal
// return.
int Global_module_init(void* context) {
  auto& handle = *static_cast<DukValue::jscontext*>(context);
  duk_context* ctx = handle.get();
  // Registration comes before binding because bindingFunctions fetches the object back through its
  // global name. The same pairing holds for "StoryBoard" below.
  dukglue_register_global(ctx, &f, "Vantelisk");
  f.bindingFunctions(handle);
  dukglue_register_global(ctx, &stb, "StoryBoard");
  stb.bindingFunctions(handle);

  // These calls come after both globals exist, as they add to "Vantelisk". Their order also
  // counts: if two of them set the same name, the later call decides which function scripts get,
  // and a name from the table above can be replaced in the same way.
  bindingMakeupToJS(handle);
  bindingRenderFuncToJS(handle);
  kelo::BindingComputeBlendshapeTOJS(handle);
  kelo::BindingLoadBlendshapeTOJS(handle);
  kelo::BindingRenderBlendshapeComponentTOJS(handle);
  bindingBeautifyToJS(handle);
  kelo::BindingShadowMapFuntionsTOJS(handle);
  kelo::BindingAVTFuncsTOJS(handle);
  // This one takes the untyped pointer it was given, not the handle reference, so it relies on the
  // same pointee type as this function.
  controller_module_init(context);
  BindingAnimatorToJS(handle);
  BindingFaceEditorToJS(handle);
  return 1;
}

// Nothing is released here: the two native objects have static storage and no fields.
int Global_module_destory() { return 1; }
