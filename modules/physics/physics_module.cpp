/*
 * Puts the physics functions on the script object "Vantelisk" and merges physics bone records with
 * animation records. The set-up, step, gravity and removal calls check and convert their script
 * arguments, then hand them to the calling item's world through physics_item_bodies.h, so the only
 * state held here is storage reused between frames. UpdatePhysics reads bones from argument 0 as
 * text or half floats, steps the world and writes the result back to the same property.
 * UploadAnimationFramePhysics validates its buffers and target first, because FrameUpdatePhysics
 * uses them unchecked. InitPhysics has to come before a step or a gravity change can have an
 * effect.
 */
#include "modules/physics/physics_module.h"

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/module_initialisers.h"
#include "modules/physics/engine/mmd_physics.h"
#include "modules/physics/engine/physics_exports.h"
#include "modules/physics/engine/physics_math.h"
#include "modules/physics/physics_item_bodies.h"
#include "script/duk_value.h"
#include "script/own_properties.h"
#include "script/script_arrays.h"
#include "utils/hmath.h"
#include "utils/log.h"
#include "utils/version.h"
#include "script/value_reader.h"

namespace {

using kelo::script_args::Integer;
using kelo::script_args::Number;
using kelo::script_args::String;

// One bone is eight half floats, which fill two RGBA texels or one row of the 2 x n texture.
constexpr size_t kRecord = 8;
constexpr uint16_t kHalfOne = 0x3C00;
// Compared byte for byte in FrameUpdatePhysics, so a record holding a negative zero (0x8000) is
// not the identity and takes the product path.
constexpr uint16_t kIdentity[kRecord] = {0, 0, 0, kHalfOne, 0, 0, 0, kHalfOne};
constexpr GLenum kHalfFloatOES = 0x8D61;
constexpr int kTextureMode = 1;

int Push(duk_context* ctx, int value) {
  duk_push_int(ctx, value);
  return 1;
}

// InitPhysics and RemovePhysicalObjs both build the identifier here, so the same number gives the
// same key in both.
std::string ItemText(duk_context* ctx, duk_idx_t i) { return std::to_string(Integer(ctx, i, 0)); }

// The initial position: three numbers of an object whose length is 3, else the origin.
glm::vec3 InitialPosition(duk_context* ctx) {
  // Elements that are null or undefined keep this zero: {length: 3, 0: 1, 2: 5} gives (1, 0, 5).
  glm::vec3 p(0.0f);
  if (!duk_is_object(ctx, 3)) return p;
  duk_get_prop_string(ctx, 3, "length");
  const int length = Integer(ctx, duk_get_top_index(ctx), 0);
  duk_pop(ctx);
  if (length != 3) return p;
  for (duk_uarridx_t k = 0; k < 3; ++k) {
    kelo::PushElement(ctx, 3, k);
    if (!duk_is_null_or_undefined(ctx, -1)) p[int(k)] = static_cast<float>(duk_to_number(ctx, -1));
    duk_pop(ctx);
  }
  return p;
}

int InitPhysics(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  std::string rigid = String(ctx, 0), joints = String(ctx, 1), item = ItemText(ctx, 2);
  glm::vec3 position = InitialPosition(ctx);
  KLOGD(LOG_MODULE_PHYSICS, "rigidBody_json_string :\n{}", rigid);
  KLOGD(LOG_MODULE_PHYSICS, "joints_json_string:\n{}", joints);
  KLOGD(LOG_MODULE_PHYSICS, "ItemID:\n{}", item);
  KLOGD(LOG_MODULE_PHYSICS, "initPosition:\n[{},{},{}]", position.x, position.y, position.z);
  // The return value is 1 even when the texts are refused, so a script cannot tell from it whether
  // bodies were added.
  kelo::physics::AddItemBodies(ctx, rigid, joints, item, &position[0]);
  return Push(ctx, 1);
}

int ClearPhysics(DukValue::jscontext js) {
  kelo::physics::ClearItemBodies(js.get());
  return Push(js.get(), 1);
}

int IsPhysicsInited(DukValue::jscontext js) { return Push(js.get(), kelo::physics::CallerWorld(js.get()) ? 1 : 0); }

int RemovePhysicalObjs(DukValue::jscontext js) {
  kelo::physics::RemoveItemBodies(js.get(), ItemText(js.get(), 0));
  return Push(js.get(), 1);
}

int SetPhysicsGravity(DukValue::jscontext js) {
  const float gravity = Number(js.get(), 0, 0.0f);
  // Without a world the value is dropped, not remembered for a world made later, and the script
  // still gets 1.
  if (MMDPhysics* world = kelo::physics::CallerWorld(js.get())) world->bulletWorld->SetGravity(gravity);
  return Push(js.get(), 1);
}

// Property `key` of argument 0, element by element, each read as the scalar reader of T reads it
// (a value of another kind raises its script error); no elements unless `isList` takes it.
template <typename T>
void ReadList(duk_context* ctx, const char* key, duk_bool_t (*isList)(duk_context*, duk_idx_t), std::vector<T>& out) {
  // Cleared before anything can raise a script error, so a list left half filled by an earlier
  // failed read is not seen again.
  out.clear();
  duk_get_prop_string(ctx, 0, key);
  if (isList(ctx, -1)) {
    const duk_uarridx_t length = kelo::ScriptArrayLength(ctx, -1);
    // The byte count is reported before any storage is reserved, and is computed in 64 bits so
    // that it cannot wrap where size_t has 32.
    kelo::ReadCopied(ctx, uint64_t{length} * sizeof(T));
    out.reserve(length);
    kelo::ForEachElement(ctx, -1, length,
                         [&](duk_uarridx_t) { out.push_back(dukglue::types::DukType<T>::read(ctx, -1)); });
  }
  duk_pop(ctx);
}

// A null "skeletonData" steps the world with an empty text; undefined never gets here, since
// UpdatePhysics returns first.
void UpdateFromText(duk_context* ctx) {
  duk_get_prop_string(ctx, 0, "skeletonData");
  std::string text;
  if (!duk_is_null(ctx, -1)) kelo::ReadAsText(ctx, -1, text);
  duk_pop(ctx);
  duk_push_string(ctx, kelo::physics::StepItemText(ctx, text.c_str()));
  kelo::DefineOwn(ctx, 0, "skeletonData");
}

void UpdateFromHalves(duk_context* ctx) {
  // Kept between frames for their storage.
  static auto& halves = *new std::vector<unsigned short>();
  // Allocated once and never destroyed, like the list above. ReadList refills both on each call,
  // so no item sees another's values.
  static auto& ids = *new std::vector<char>();
  ReadList(ctx, "allSkeletonDatas", duk_is_object, halves);  // an array or a typed array
  ReadList(ctx, "allSkeletonIDs", duk_is_array, ids);        // a plain array only
  // The step is given the vector's own storage to write, so the array pushed afterwards holds the
  // values as the step left them.
  kelo::physics::StepItemBuffer(ctx, halves.empty() ? nullptr : halves.data(), halves.size(),
                                ids.empty() ? nullptr : ids.data(), ids.size());
  kelo::PushNumberArray(ctx, halves.data(), halves.size());
  kelo::DefineOwn(ctx, 0, "allSkeletonDatas");
}

int UpdatePhysics(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  // Fixes the stack at two entries: a missing argument reads as undefined and extra ones are
  // dropped.
  duk_set_top(ctx, 2);
  duk_get_prop_string(ctx, 0, "skeletonData");  // undefined or null raises the engine's TypeError
  const bool missing = duk_is_undefined(ctx, -1);
  duk_pop(ctx);
  // This test comes before the mode is looked at, so the half-float mode also needs a
  // "skeletonData" property, if only a null one.
  if (missing) return Push(ctx, -1);
  if (Integer(ctx, 1, 0) == 0) {
    UpdateFromText(ctx);
  } else {
    UpdateFromHalves(ctx);
  }
  return Push(ctx, 1);
}

// The halves of a plain buffer, ArrayBuffer or typed-array view; none for any other value.
const uint16_t* Halves(duk_context* ctx, duk_idx_t i, size_t& count) {
  duk_size_t bytes = 0;
  void* data = kelo::BufferView(ctx, i, &bytes);
  // Rounds down, so a trailing odd byte is ignored: 7 bytes count as 3 halves.
  count = data ? bytes / sizeof(uint16_t) : 0;
  return static_cast<const uint16_t*>(data);
}

// Why the merge cannot run on these arguments, or null when it can.
const char* UploadRefusal(duk_context* ctx, int n, int f, int mode, size_t animation, size_t physics) {
  // Must come first, because the sizes below are computed in unsigned 64-bit numbers, where a
  // negative count would turn huge.
  if (n < 0 || f < 0) return "the bone count and the frame index must not be negative";
  const uint64_t frame = static_cast<uint64_t>(n) * kRecord;
  // Frames lie one after another: with n = 2 and f = 1 a frame is 16 halves, so the animation
  // needs (1 + 1) * 16 = 32. The physics buffer holds a single frame and needs 16.
  if (animation < (static_cast<uint64_t>(f) + 1) * frame) return "the animation buffer is shorter than the frame";
  if (physics < frame) return "the physics buffer is shorter than the frame";
  if (mode == kTextureMode) return ScriptGLTexture(ctx, 0) ? nullptr : "the target is not a texture";
  duk_size_t bytes = 0;
  if (!kelo::BufferView(ctx, 0, &bytes)) return "the target is not a buffer";
  // The buffer receives widened values, four bytes for each half: 16 halves need 64 bytes.
  return bytes < frame * sizeof(float) ? "the target buffer is shorter than the frame" : nullptr;
}

int UploadAnimationFramePhysics(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 6);
  size_t animationCount = 0, physicsCount = 0;
  const uint16_t* animation = Halves(ctx, 1, animationCount);
  const uint16_t* physics = Halves(ctx, 2, physicsCount);
  const int n = Integer(ctx, 3, 0), f = Integer(ctx, 4, 0), mode = Integer(ctx, 5, kTextureMode);
  // A refusal is logged and returned as -1 instead of raised, so the script goes on running.
  if (const char* refusal = UploadRefusal(ctx, n, f, mode, animationCount, physicsCount)) {
    KLOGE(LOG_MODULE_PHYSICS, "UploadAnimationFramePhysics: {}", refusal);
    return Push(ctx, -1);
  }
  // Only the animation pointer is moved to frame f; for n = 2 and f = 1 it skips 16 halves. The
  // physics pointer stays at its start.
  kelo::physics::FrameUpdatePhysics(ctx, 0, n, animation + static_cast<size_t>(f) * size_t(n) * kRecord, physics,
                                    mode);
  return Push(ctx, 1);
}

// Script names and their functions; an entry added here is installed by physics_module_init
// without further code.
constexpr std::pair<const char*, int (*)(DukValue::jscontext)> kFunctions[] = {
    {"InitPhysics", InitPhysics},
    {"ClearPhysics", ClearPhysics},
    {"IsPhysicsInited", IsPhysicsInited},
    {"UpdatePhysics", UpdatePhysics},
    {"RemovePhysicalObjs", RemovePhysicalObjs},
    {"SetPhysicsGravity", SetPhysicsGravity},
    {"UploadAnimationFramePhysics", UploadAnimationFramePhysics},
};

// Widened exactly, zero and subnormals included; 1.0 in the eighth place.
std::vector<float> Widened(const uint16_t* record) {
  std::vector<float> v(kRecord, 1.0f);
  for (size_t k = 0; k < 7; ++k) v[k] = half2float(record[k]);
  return v;
}

}  // namespace

void kelo::physics::FrameUpdatePhysics(duk_context* ctx, duk_idx_t target, int n, const uint16_t* animation,
                                       const uint16_t* physics, int mode) {
  if (n == 0) return;  // nothing to upload or write
  static auto& output = *new std::vector<uint16_t>();  // kept for its storage
  // Sets the exact size on every call, so a smaller frame after a larger one does not upload or
  // write stale bones.
  output.assign(static_cast<size_t>(n) * kRecord, 0);
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    uint16_t a[kRecord], b[kRecord];
    // Copied into locals so that the comparisons and the product work on aligned records wherever
    // the buffers start.
    std::memcpy(a, animation + i * kRecord, sizeof a);
    std::memcpy(b, physics + i * kRecord, sizeof b);
    uint16_t* out = &output[i * kRecord];
    // Tested before the physics record, so when both are the identity the physics record is taken,
    // eighth value included.
    if (std::memcmp(a, kIdentity, sizeof a) == 0) {
      std::memcpy(out, b, sizeof b);
    } else if (std::memcmp(b, kIdentity, sizeof b) == 0) {
      std::memcpy(out, a, sizeof a);
      // The eighth value is forced to 1.0 here, while the other two branches take it from the
      // physics record.
      out[7] = kHalfOne;
    } else {
      // Matrix products depend on their order: physics stays the left operand and animation the
      // right.
      const std::vector<unsigned short> d =
          HMath::MatrixToDq(HMath::Mul(HMath::DqToMatrix(Widened(b)), HMath::DqToMatrix(Widened(a))));
      std::copy(d.begin(), d.begin() + 7, out);
      out[7] = b[7];
    }
  }
  if (mode == kTextureMode) {
    const std::string& arch = kelo::Platform::ARCH;
    // On these two platforms the half-float type is the OES extension's token, whose value differs
    // from the core GL_HALF_FLOAT.
    const GLenum type = arch == "ios" || arch == "web" ? kHalfFloatOES : GLenum(GL_HALF_FLOAT);
    glBindTexture(GL_TEXTURE_2D, ScriptGLTexture(ctx, target)->GetTexture(0, false));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, n, GL_RGBA, type, output.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  auto* bytes = static_cast<unsigned char*>(kelo::BufferView(ctx, target, nullptr));
  for (size_t k = 0; k < output.size(); ++k) {
    const float v = half2float(output[k]);
    // Copied as bytes, since a view into a buffer may start at an address not aligned for float.
    std::memcpy(bytes + k * sizeof v, &v, sizeof v);
  }
}

int physics_module_init(void* context) {
  // "Vantelisk" must already exist on the heap, so the global module has to be initialised before
  // this one.
  DukValue vantelisk = (*static_cast<DukValue::jscontext*>(context))["Vantelisk"];
  for (const auto& [name, fn] : kFunctions) vantelisk[name] = fn;
  return 1;
}

int physics_module_destory() { return 1; }
