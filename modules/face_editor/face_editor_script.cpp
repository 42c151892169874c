// The face editor for item scripts: sixteen functions on "Vantelisk" acting on the one global
// editor, read leniently and always answering 1, and the script class "VEZedovav" whose
// instances own editors of their own and read their arguments strictly.
#include <memory>
#include <stdexcept>
#include <string>

#include "core/gl/made_for_items.h"
#include "modules/face_editor/face_editor.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/module_initialisers.h"
#include "modules/webgl/ngl_namespaces.h"
#include "script/dukglue/dukglue.h"
#include "script/realm_natives.h"
#include "utils/log.h"

namespace {

using namespace kelo::script_args;

// A hidden symbol in Duktape, a key that ordinary script strings cannot spell.
constexpr const char kOwnerKey[] = DUK_HIDDEN_SYMBOL("face_editor_owner");
constexpr const char kTokenKey[] = "token";

// An owner's global editor. The library realm's goes when the heap that made it goes (its token).
struct KeptEditor {
  std::unique_ptr<VEZedovav> editor;
  // Token of the heap whose script made the editor. 0 stands for none, and no heap is given 0,
  // since the counter is raised before its first use.
  double heap_token = 0;
};
// Owners do not share an entry; the null owner is the library realm, the one OwnerFinalizer cleans
// up.
KeptEditor& Kept(const void* owner) { return kelo::webgl::KeptFor<KeptEditor>(owner); }
KeptEditor& Kept() { return Kept(kelo::webgl::CurrentOwner()); }

// A double because Duktape numbers are doubles, so a token comes back from the heap exactly as
// written and can be compared with ==.
double g_next_token = 0;

// True only for a real boolean true: 1, "true" or a missing argument count as false. Nothing is
// coerced, so no script code runs.
bool Flag(duk_context* ctx, duk_idx_t i) { return duk_is_boolean(ctx, i) && duk_get_boolean(ctx, i); }

// The 1 pushed is the answer the script sees; the 1 returned tells the binding that one value is
// on the stack.
int Done(duk_context* ctx) {
  duk_push_int(ctx, 1);
  return 1;
}

template <typename T>
std::vector<T> List(DukValue::jscontext& js, int i) {
  return js.Param(i).asVector<T>();
}

std::vector<glm::vec2> Points(const std::vector<float>& values) {
  std::vector<glm::vec2> points;
  // Testing k + 1 against the size drops an odd last value and copes with an empty list, where
  // size() - 1 would wrap around. Five values give two points.
  for (size_t k = 0; k + 1 < values.size(); k += 2) points.emplace_back(values[k], values[k + 1]);
  return points;
}

// Reads the token InstallOwner stored in this heap, or 0 when there is none. The value stack is
// left as it was found.
double HeapToken(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  double token = 0;
  if (duk_get_prop_string(ctx, -1, kOwnerKey)) {
    duk_get_prop_string(ctx, -1, kTokenKey);
    token = duk_get_number_default(ctx, -1, 0);
    duk_pop(ctx);
  }
  // Takes off the owner and the stash. duk_get_prop_string pushes undefined for a missing key too,
  // so there are two values to pop on either path.
  duk_pop_2(ctx);
  return token;
}

// Duktape passes the object being finalized as argument 0, so the token is read from it and not
// from the stash.
duk_ret_t OwnerFinalizer(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, kTokenKey);
  const double token = duk_get_number_default(ctx, -1, 0);
  duk_pop(ctx);
  KeptEditor& library = Kept(nullptr);
  // The token guards an editor made later by another heap. If heap 1 made an editor and heap 2
  // then replaced it, the entry holds token 2, and the end of heap 1 leaves it alone.
  if (token != 0 && token == library.heap_token) {
    library.editor.reset();
    library.heap_token = 0;
  }
  return 0;
}

// Runs `action` on the global editor when there is one.
template <typename F>
int WithEditor(DukValue::jscontext js, F action) {
  // Without an editor the call does nothing, yet the script still gets 1. The arguments are read
  // inside the action, so they are not looked at either.
  if (VEZedovav* editor = GlobalFaceEditor()) action(*editor);
  return Done(js.get());
}

int CreateFaceEditor(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  const int w = Integer(ctx, 0, 0), h = Integer(ctx, 1, 0);
  // A refusal comes before the old editor is touched, so bad counts leave the current editor
  // working.
  if (!VEZedovav::GridCountsValid(w, h)) {
    KLOGE(LOG_MODULE_KELO, "CreateFaceEditor: grid counts {} x {} refused (1 to {} cells a side)", w, h,
          VEZedovav::kMaxGridCells);
    return Done(ctx);
  }
  KeptEditor& kept = Kept();
  // The old editor is freed first; assigning alone would build the new one while the old still
  // exists, holding both at once.
  kept.editor.reset();
  kept.editor = std::make_unique<VEZedovav>(w, h);
  // Recorded for every owner, though OwnerFinalizer only compares it for the library realm.
  kept.heap_token = HeapToken(ctx);
  return Done(ctx);
}

int DestoryFaceEditor(DukValue::jscontext js) {
  Kept().editor.reset();
  return Done(js.get());
}

int FaceFixedBoundary(DukValue::jscontext js) {
  return WithEditor(js, [&](VEZedovav& e) { e.fixed_boundary(Flag(js.get(), 0)); });
}

int FaceSetControllPoints(DukValue::jscontext js) {
  VEZedovav* editor = GlobalFaceEditor();
  if (!editor) return Done(js.get());
  // The points are read from argument 1; argument 0 is not used.
  std::vector<glm::vec2> points = Points(List<float>(js, 1));
  // The outline and the triangulation are built from the control points, so they are redone only
  // when the new points were accepted.
  if (editor->setControllPoints(points)) {
    editor->setRect();
    editor->setTriangulation();
  }
  return Done(js.get());
}

int FaceRender(DukValue::jscontext js) {
  return WithEditor(js, [](VEZedovav& e) { e.render(); });
}

int FaceUpdateVOD(DukValue::jscontext js) {
  return WithEditor(js, [](VEZedovav& e) { e.updateVOD(); });
}

int FaceRenderQuad(DukValue::jscontext js) {
  return WithEditor(js, [&](VEZedovav& e) { e.isRenderQuad(Flag(js.get(), 0)); });
}

int FaceRenderPoint(DukValue::jscontext js) {
  return WithEditor(js, [&](VEZedovav& e) { e.isRenderPoint(Flag(js.get(), 0)); });
}

int FaceRenderRect(DukValue::jscontext js) {
  return WithEditor(js, [&](VEZedovav& e) { e.isRenderRect(Flag(js.get(), 0)); });
}

int FaceRenderTex(DukValue::jscontext js) {
  return WithEditor(js, [](VEZedovav& e) { e.isRenderTex(); });
}

int FaceSetDragInfo(DukValue::jscontext js) {
  VEZedovav* editor = GlobalFaceEditor();
  if (!editor) return Done(js.get());
  std::vector<float> values;
  // The values are read as doubles and narrowed to float one by one, then paired up as x, y.
  for (double v : List<double>(js, 0)) values.push_back(static_cast<float>(v));
  std::vector<glm::vec2> drags = Points(values);
  std::vector<int> flags = List<int>(js, 1);
  // Only hands the drag over; render applies it later to each face through pre_drag_points and
  // pre_drag_flags.
  editor->preSetDragInfo(drags, flags);
  return Done(js.get());
}

int FaceSetPointSize(DukValue::jscontext js) {
  return WithEditor(js, [&](VEZedovav& e) { e.setPointSize(Integer(js.get(), 0, 0)); });
}

int FaceEllipseInfo(DukValue::jscontext js) {
  VEZedovav* editor = GlobalFaceEditor();
  if (!editor) return Done(js.get());
  duk_context* ctx = js.get();
  // Arguments 1 and 3 are lists of floats and argument 9 is a boolean; the rest are numbers that
  // fall back to 0.
  editor->preSetEllipseInfoObject(Integer(ctx, 0, 0), List<float>(js, 1), Integer(ctx, 2, 0), List<float>(js, 3),
                                  Number(ctx, 4, 0.f), Number(ctx, 5, 0.f), Integer(ctx, 6, 0), Integer(ctx, 7, 0),
                                  Number(ctx, 8, 0.f), Flag(ctx, 9));
  return Done(ctx);
}

int FaceSetRotateMode(DukValue::jscontext js) {
  return WithEditor(js, [&](VEZedovav& e) { e.setRotateMode(Integer(js.get(), 0, 0)); });
}

int FaceSetFaceMaxNum(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  // Goes to the tracker and not to an editor, so it takes effect even when no editor exists.
  SetTrackerMaxFacesFromScript(Integer(ctx, 0, 0));
  return Done(ctx);
}

int FaceSetRatio(DukValue::jscontext js) {
  return WithEditor(js, [&](VEZedovav& e) { e.setRatio(Number(js.get(), 0, 0.f)); });
}

constexpr char kFaceInit[] = "VEZedovav.FaceInit";

// FaceInit(w, h) on an instance: the grid it makes is asked for before it is made, in the item's
// memory and its GL storage, and refused past either limit with nothing made.
duk_ret_t FaceInitMethod(duk_context* ctx) {
  // Everything runs inside the guard because the argument reads and the limit checks below may
  // throw C++ exceptions, which must not pass through Duktape's C frames.
  return dukglue::detail::guarded_native(ctx, [ctx]() -> duk_ret_t {
    VEZedovav* editor = dukglue::detail::native_this<VEZedovav>(ctx);
    const int w = dukglue::types::DukType<int>::read(ctx, 0), h = dukglue::types::DukType<int>::read(ctx, 1);
    duk_push_this(ctx);
    const duk_idx_t self = duk_get_top_index(ctx);
    // An object that only inherits the editor has no count of its own: the grid is its maker's.
    const bool own = duk_is_object(ctx, self) &&
                     dukglue::detail::get_own_pointer(ctx, self, dukglue::detail::kObjPtr) == editor;
    // Counts out of range skip both limit checks, since there is no valid grid to measure; MSLinit
    // still receives them and decides.
    if (VEZedovav::GridCountsValid(w, h)) {
      // The GL storage is checked before the memory count is raised, so a refusal here leaves that
      // count as it was.
      if (!kelo::ObjectStorageFits(editor, VEZedovav::GridBufferBytes(w, h), VEZedovav::kGridBuffers, kFaceInit))
        throw std::length_error(std::string(kFaceInit) + ": refused: the item's GL storage limit is reached");
      if (own)
        kelo::ResizeWithObject(ctx, self, kelo::CountedWithObject(ctx, self) + VEZedovav::GridBytes(w, h), kFaceInit);
    }
    // Must come after both checks: each can throw, and by then the old grid has to be still
    // intact.
    editor->MSLinit(w, h);
    // The request above added the new grid to what was already counted: 1000 bytes counted and a
    // 400-byte grid ask for 1400. Recounting then settles the figure on what the editor really
    // holds.
    dukglue::detail::recount_this(ctx, *editor);
    return 0;
  });
}

// With the heap stash on top: gives it the owner object, and pops the stash.
void InstallOwner(duk_context* ctx) {
  duk_push_bare_object(ctx);
  // Raised before use, so the first heap gets token 1.
  duk_push_number(ctx, ++g_next_token);
  duk_put_prop_string(ctx, -2, kTokenKey);
  duk_push_c_function(ctx, OwnerFinalizer, 1);
  duk_set_finalizer(ctx, -2);
  // Storing the owner in the stash keeps it reachable, so its finalizer does not run while the
  // heap lives and the entry stays.
  duk_put_prop_string(ctx, -2, kOwnerKey);
  duk_pop(ctx);
}

}  // namespace

// The pointer is borrowed: creating or destroying the owner's editor ends it, so look it up again
// for each call. Null when there is none.
VEZedovav* GlobalFaceEditor(const void* owner) { return Kept(owner).editor.get(); }
VEZedovav* GlobalFaceEditor() { return Kept().editor.get(); }

void BindingFaceEditorToJS(DukValue::jscontext& js) {
  duk_context* ctx = js.get();
  // An object held by the heap whose finalizer takes the library realm's global editor with the
  // heap; bare, so nothing a script put on Object.prototype takes part in its token's write. The
  // heap has one: each realm the functions are installed into shares it.
  duk_push_heap_stash(ctx);
  // Installing a second owner would drop the first one, whose finalizer would then free an editor
  // still in use.
  if (duk_has_prop_string(ctx, -1, kOwnerKey)) {
    duk_pop(ctx);
  } else {
    InstallOwner(ctx);
  }

  DukValue vantelisk = js["Vantelisk"];
  vantelisk["CreateFaceEditor"] = &CreateFaceEditor;
  vantelisk["DestoryFaceEditor"] = &DestoryFaceEditor;
  vantelisk["FaceFixedBoundary"] = &FaceFixedBoundary;
  vantelisk["FaceSetControllPoints"] = &FaceSetControllPoints;
  vantelisk["FaceRender"] = &FaceRender;
  vantelisk["FaceUpdateVOD"] = &FaceUpdateVOD;
  vantelisk["FaceRenderQuad"] = &FaceRenderQuad;
  vantelisk["FaceRenderPoint"] = &FaceRenderPoint;
  vantelisk["FaceRenderRect"] = &FaceRenderRect;
  vantelisk["FaceRenderTex"] = &FaceRenderTex;
  vantelisk["FaceSetDragInfo"] = &FaceSetDragInfo;
  vantelisk["FaceSetPointSize"] = &FaceSetPointSize;
  vantelisk["FaceEllipseInfo"] = &FaceEllipseInfo;
  vantelisk["FaceSetRotateMode"] = &FaceSetRotateMode;
  vantelisk["FaceSetFaceMaxNum"] = &FaceSetFaceMaxNum;
  vantelisk["FaceSetRatio"] = &FaceSetRatio;
}

int FaceEditor_module_init(void* context) {
  duk_context* ctx = static_cast<DukValue::jscontext*>(context)->get();
  using E = VEZedovav;
  // The constructor takes no arguments; an instance gets its grid from FaceInit.
  dukglue_register_constructor<E>(ctx, "VEZedovav");
  // Registered as a raw C function because it needs the context to check and recount the object's
  // memory; the 2 is its argument count.
  dukglue_register_c_method<E>(ctx, FaceInitMethod, 2, "FaceInit");
  dukglue_register_method(ctx, &E::render, "FaceRender");
  dukglue_register_method(ctx, &E::updateVOD, "FaceUpdateVOD");
  dukglue_register_method(ctx, &E::isRenderQuad, "FaceRenderQuad");
  dukglue_register_method(ctx, &E::isRenderPoint, "FaceRenderPoint");
  dukglue_register_method(ctx, &E::isRenderRect, "FaceRenderRect");
  dukglue_register_method(ctx, &E::isRenderTex, "FaceRenderTex");
  // Binds the Object variant, where the global function converts its lists itself and calls
  // preSetDragInfo.
  dukglue_register_method(ctx, &E::preSetDragInfoObject, "FaceSetDragInfo");
  dukglue_register_method(ctx, &E::setPointSize, "FaceSetPointSize");
  dukglue_register_method(ctx, &E::preSetEllipseInfoObject, "FaceEllipseInfo");
  dukglue_register_method(ctx, &E::setRotateMode, "FaceSetRotateMode");
  dukglue_register_method(ctx, &E::setFaceMaxNum, "FaceSetFaceMaxNum");
  dukglue_register_method(ctx, &E::setRatio, "FaceSetRatio");
  return 1;
}
