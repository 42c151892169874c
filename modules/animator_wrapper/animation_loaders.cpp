// The loaders of animation data: a JSON description from the current item's package with raw
// float tracks as shared float vectors, a half-float deformation animation with its frame texture
// and frame array, the per-frame upload of one such frame, and the upload of a bone memory into
// a float texture. Only the current item's own archive is read, by entry name. A description
// that does not parse, an argument of the wrong kind or a size that does not fit ends the call
// with a script error and writes nothing. What a loader makes (float vectors, typed arrays,
// textures) counts against the calling item's memory limit for as long as its script's objects
// hold it; past the limit the call is a script error.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"
#include "core/script_entry_reads.h"
#include "modules/animator_wrapper/animator_natives.h"
#include "modules/animator_wrapper/animator_script_args.h"
#include "modules/animator_wrapper/animator_script_functions.h"
#include "modules/animator_wrapper/shared_float_vector.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/webgl/made_for_items.h"
#include "script/dukglue/types.h"
#include "script/engine_builtins.h"
#include "script/own_properties.h"
#include "script/realm_natives.h"
#include "utils/count_limits.h"
#include "utils/hmath.h"
#include "utils/log.h"
#include "script/value_reader.h"

using kelo::animator_script::Guarded;
using kelo::animator_script::kNativeBaseBytes;
using kelo::animator_script::PushSharedFloats;
using kelo::animator_script::SharedFloats;

namespace {

constexpr int kHalvesPerRow = 8;       // two RGBA texels of a deformation frame
constexpr int kFrameTextureWidth = 2;  // texels per row
constexpr int kFloatsPerBone = 12;     // three RGBA32F texels: the rows of a 3x4 matrix
constexpr int kBoneTextureWidth = 3;
constexpr int kHalfFloatKind = 2;  // GLTexture's RGBA16F pixel kind
constexpr int kFloatKind = 1;      // RGBA32F
constexpr int kChannels = 4;
constexpr const char kTextureName[] = "AnimationDeform";

// What an entry may hold for the value it becomes: a description is parsed from one engine string,
// frames become one typed array, and tracks stay native behind a handle, where the archive's own
// entry limit is the bound.
constexpr uint64_t kDescriptionBytes = kelo::kMaxEngineStringBytes;
constexpr uint64_t kFramesBytes = kelo::kMaxEngineBufferBytes;
constexpr uint64_t kTrackBytes = std::numeric_limits<uint64_t>::max();

// The entry named by argument i; an entry above max_bytes is not read and ends the call with a
// RangeError.
std::vector<unsigned char> ReadEntry(duk_context* ctx, duk_idx_t i, uint64_t max_bytes) {
  std::vector<unsigned char> bytes;
  const std::string name = kelo::script_args::String(ctx, i);
  if (!name.empty() && !kelo::ReadCurrentItemEntryWithin(name, max_bytes, "animation data", bytes))
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "entry %s is too long", name.c_str());
  return bytes;
}

std::shared_ptr<uint8_t> ZeroPixels(size_t bytes) {
  return std::shared_ptr<uint8_t>(new uint8_t[std::max<size_t>(bytes, 1)](), std::default_delete<uint8_t[]>());
}

// Whole 4-byte groups of the file as floats; null for a file without one.
std::shared_ptr<SharedFloats> FloatsOf(duk_context* ctx, const std::vector<unsigned char>& bytes, const char* what) {
  const size_t count = bytes.size() / sizeof(float);
  if (count == 0) return nullptr;
  auto floats = kelo::MakeCounted<SharedFloats>(ctx, kNativeBaseBytes + count * sizeof(float), what, count);
  std::memcpy(floats->data(), bytes.data(), count * sizeof(float));
  return floats;
}

// A zero-filled array of n elements whose storage counts against the calling item while a script
// object views it.
template <typename T>
NativeTypedArray<T> CountedArray(duk_context* ctx, size_t n, const char* what) {
  auto storage = kelo::MakeCounted<std::vector<T>>(ctx, kNativeBaseBytes + n * sizeof(T), what, std::max<size_t>(n, 1));
  T* data = storage->data();
  return NativeTypedArray<T>(data, n, std::move(storage));
}

// A texture of the pixels (`bytes` of them), counted against the calling item (its storage and the
// pixels it keeps) while a script object holds it.
std::shared_ptr<GLTexture> CountedTexture(duk_context* ctx, std::shared_ptr<uint8_t> pixels, size_t bytes, int width,
                                          int rows, int kind, const char* what) {
  auto texture = kelo::MakeCounted<GLTexture>(ctx, kNativeBaseBytes + 2 * uint64_t(bytes), what, kTextureName, pixels,
                                              width, rows, 0, 0, kind, kChannels);
  kelo::webgl::TextureMadeFor(*texture, kelo::webgl::CurrentOwner(), 0, what);
  return texture;
}

// Parses the description entry with the engine's JSON parser and leaves the object on top; its
// index is returned. A parse error reaches the script as it is.
duk_idx_t PushDescription(duk_context* ctx, duk_idx_t nameIndex) {
  const std::vector<unsigned char> bytes = ReadEntry(ctx, nameIndex, kDescriptionBytes);
  if (kelo::PushParsedJson(ctx, reinterpret_cast<const char*>(bytes.data()), bytes.size()) != DUK_EXEC_SUCCESS)
    duk_throw(ctx);
  if (!duk_is_object(ctx, -1)) duk_error(ctx, DUK_ERR_TYPE_ERROR, "animation description is not an object");
  return duk_get_top_index(ctx);
}

int MaxTextureSize() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

// The texture rows of the object's "cluster_num" (0 when missing), converted as the engine
// converts to an integer; a count below 0 or above the GL size limit is refused.
int ClusterRows(duk_context* ctx, duk_idx_t object) {
  duk_get_prop_string(ctx, object, "cluster_num");
  const int rows = duk_is_undefined(ctx, -1) || duk_is_null(ctx, -1) ? 0 : duk_to_int(ctx, -1);
  duk_pop(ctx);
  if (rows < 0) duk_error(ctx, DUK_ERR_RANGE_ERROR, "cluster_num %d is negative", rows);
  if (rows > MaxTextureSize())
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "cluster_num %d exceeds the texture size limit", rows);
  return rows;
}

// The argument's typed-array bytes; a script error for any other value.
unsigned char* BufferData(duk_context* ctx, duk_idx_t i, size_t& bytes, const char* what) {
  if (!duk_is_buffer_data(ctx, i)) duk_error(ctx, DUK_ERR_TYPE_ERROR, "%s is not a typed array", what);
  duk_size_t size = 0;
  void* data = kelo::BufferView(ctx, i, &size);
  bytes = size;
  return static_cast<unsigned char*>(data);
}

// The texture behind a script value, or a script error.
std::shared_ptr<GLTexture> TextureOf(duk_context* ctx, duk_idx_t i, const char* what) {
  std::shared_ptr<GLTexture> texture = dukglue::detail::read_shared_object<GLTexture>(ctx, i);
  if (!texture) duk_error(ctx, DUK_ERR_TYPE_ERROR, "%s is not a texture", what);
  return texture;
}

// Replaces rows 0..rows-1 of the texture; the caller's texture binding is given back.
void UploadRows(GLTexture& texture, int width, int rows, GLenum type, const void* data) {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  const uint32_t name = texture.GetTexture(0, false);
  if (name != 0 && rows > 0) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, rows, GL_RGBA, type, data);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// An integer argument of UploadAnimationFrame: a number truncated (saturated), a boolean 1 or 0,
// anything else the default.
int FrameInteger(duk_context* ctx, duk_idx_t i, int fallback) {
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1 : 0;
  return duk_is_number(ctx, i) ? kelo::script_args::SaturatedInteger(ctx, i) : fallback;
}

// One frame of `rows` rows into the target: the frame texture, or, converted to floats, the
// frame array.
void FrameUpdata(duk_context* ctx, duk_idx_t target, int rows, const unsigned char* halves, int toTexture) {
  const size_t count = size_t(rows) * kHalvesPerRow;
  if (toTexture != 0) {
    std::shared_ptr<GLTexture> texture = TextureOf(ctx, target, "the frame target");
    if (texture->getWidth() != kFrameTextureWidth || texture->getHeight() < rows)
      duk_error(ctx, DUK_ERR_RANGE_ERROR, "the frame texture has %d rows, the frame %d", texture->getHeight(), rows);
    UploadRows(*texture, kFrameTextureWidth, rows, GL_HALF_FLOAT, halves);
    return;
  }
  size_t bytes = 0;
  unsigned char* out = BufferData(ctx, target, bytes, "the frame target");
  if (bytes / sizeof(float) < count)
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "the frame array holds %d floats, the frame %d", int(bytes / sizeof(float)),
              int(count));
  for (size_t k = 0; k < count; ++k) {
    unsigned short h = 0;
    std::memcpy(&h, halves + k * sizeof h, sizeof h);
    const float value = HMath::fastHalfToFloat(h);
    std::memcpy(out + k * sizeof value, &value, sizeof value);
  }
}

int LoadAnimationDataOn(duk_context* ctx) {
  const duk_idx_t description = PushDescription(ctx, 0);
  if (std::shared_ptr<SharedFloats> frames = FloatsOf(ctx, ReadEntry(ctx, 2, kTrackBytes), "LoadAnimationData")) {
    PushSharedFloats(ctx, std::move(frames));
    kelo::PublishOwn(ctx, description, "frames_local");
  }
  duk_dup(ctx, description);
  return 1;
}

int LoadAnimationDataForAnimatorOn(duk_context* ctx) {
  static constexpr const char* kTracks[] = {"anim_translate", "anim_rotate", "anim_scale", "anim_expression"};
  const duk_idx_t description = PushDescription(ctx, 0);
  std::shared_ptr<SharedFloats> tracks[4];
  for (int k = 0; k < 4; ++k)
    tracks[k] = FloatsOf(ctx, ReadEntry(ctx, k + 1, kTrackBytes), "LoadAnimationDataForAnimator");
  for (int k = 0; k < 4; ++k) {
    if (!tracks[k]) continue;
    PushSharedFloats(ctx, std::move(tracks[k]));
    kelo::PublishOwn(ctx, description, kTracks[k]);
  }
  duk_dup(ctx, description);
  return 1;
}

int LoadFloatArrayFromOn(duk_context* ctx) {
  std::shared_ptr<SharedFloats> floats = FloatsOf(ctx, ReadEntry(ctx, 0, kTrackBytes), "LoadFloatArrayFrom");
  if (!floats) return 0;
  PushSharedFloats(ctx, std::move(floats));
  return 1;
}

int LoadAnimationToMemoryOn(duk_context* ctx) {
  const std::vector<unsigned char> file = ReadEntry(ctx, 1, kFramesBytes);
  const duk_idx_t description = PushDescription(ctx, 0);
  const int rows = ClusterRows(ctx, description);
  const size_t frameHalves = size_t(rows) * kHalvesPerRow;
  if (file.size() < sizeof(unsigned short)) {
    KLOGE(LOG_MODULE_ANIMATION, "LoadAnimationToMemory: the frames entry holds no frame value ({} bytes)", file.size());
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "the frames entry holds no frame value (%d bytes)", int(file.size()));
  }

  const NativeTypedArray<unsigned short> frames =
      CountedArray<unsigned short>(ctx, file.size() / sizeof(unsigned short), "LoadAnimationToMemory");
  std::memcpy(frames.data(), file.data(), frames.size() * sizeof(unsigned short));
  dukglue::types::DukType<NativeTypedArray<unsigned short>>::push(ctx, frames);
  kelo::PublishOwn(ctx, description, "frames");

  // Frame 0, zero-padded where the file is shorter than one frame.
  const size_t frameBytes = frameHalves * sizeof(unsigned short);
  std::shared_ptr<uint8_t> pixels = ZeroPixels(frameBytes);
  std::memcpy(pixels.get(), file.data(), std::min(file.size() / 2 * 2, frameBytes));
  std::shared_ptr<GLTexture> texture =
      CountedTexture(ctx, std::move(pixels), frameBytes, kFrameTextureWidth, rows, kHalfFloatKind, "LoadAnimationToMemory");
  dukglue::types::DukType<std::shared_ptr<GLTexture>>::push(ctx, texture);
  kelo::PublishOwn(ctx, description, "tex_deform");

  dukglue::types::DukType<NativeTypedArray<float>>::push(ctx,
                                                          CountedArray<float>(ctx, frameHalves, "LoadAnimationToMemory"));
  kelo::PublishOwn(ctx, description, "arrvec4_deform");
  duk_dup(ctx, description);
  return 1;
}

int UploadAnimationFrameOn(duk_context* ctx) {
  size_t bytes = 0;
  const unsigned char* halves = BufferData(ctx, 1, bytes, "the frames");
  const int rows = FrameInteger(ctx, 2, 0);
  const int frame = FrameInteger(ctx, 3, 0);
  const int toTexture = FrameInteger(ctx, 4, 1);
  if (rows < 0) duk_error(ctx, DUK_ERR_RANGE_ERROR, "row count %d is negative", rows);
  if (frame < 0) duk_error(ctx, DUK_ERR_RANGE_ERROR, "frame index %d is negative", frame);
  const uint64_t frameHalves = uint64_t(rows) * kHalvesPerRow;
  const uint64_t available = bytes / sizeof(unsigned short);
  if (frameHalves != 0 && uint64_t(frame) + 1 > available / frameHalves)
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "frame %d of %d rows is past the end of the frames", frame, rows);
  FrameUpdata(ctx, 0, rows, halves + frameHalves * uint64_t(frame) * sizeof(unsigned short), toTexture);
  duk_push_int(ctx, 1);
  return 1;
}

int BoneAnimationMemoryToTextrueOn(duk_context* ctx) {
  if (!duk_is_object(ctx, 0)) duk_error(ctx, DUK_ERR_TYPE_ERROR, "the bone memory is not an object");
  const int bones = ClusterRows(ctx, 0);
  duk_get_prop_string(ctx, 0, "arrvec4_deform");
  size_t bytes = 0;
  const unsigned char* floats = duk_is_buffer_data(ctx, -1) ? BufferData(ctx, -1, bytes, "arrvec4_deform") : nullptr;
  const size_t needed = size_t(bones) * kFloatsPerBone;
  if (bytes / sizeof(float) < needed)
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "arrvec4_deform holds %d floats, %d bones need %d", int(bytes / sizeof(float)),
              bones, int(needed));
  // The texture the library gave the memory is its own property; an inherited one is not it.
  if (!kelo::HasOwn(ctx, 0, "tex_deform")) {
    auto texture = CountedTexture(ctx, ZeroPixels(needed * sizeof(float)), needed * sizeof(float), kBoneTextureWidth,
                                  bones, kFloatKind, "BoneAnimationMemoryToTextrue");
    dukglue::types::DukType<std::shared_ptr<GLTexture>>::push(ctx, texture);
    kelo::DefineOwn(ctx, 0, "tex_deform");
  }
  duk_get_prop_string(ctx, 0, "tex_deform");
  std::shared_ptr<GLTexture> texture = TextureOf(ctx, -1, "tex_deform");
  if (texture->getWidth() != kBoneTextureWidth || texture->getHeight() < bones)
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "tex_deform has %d rows, the memory %d bones", texture->getHeight(), bones);
  UploadRows(*texture, kBoneTextureWidth, bones, GL_FLOAT, floats);
  duk_push_int(ctx, 1);
  return 1;
}

}  // namespace

int LoadAnimationData(DukValue::jscontext js) { return Guarded(js, LoadAnimationDataOn); }
int LoadAnimationDataForAnimator(DukValue::jscontext js) { return Guarded(js, LoadAnimationDataForAnimatorOn); }
int LoadFloatArrayFrom(DukValue::jscontext js) { return Guarded(js, LoadFloatArrayFromOn); }
int LoadAnimationToMemory(DukValue::jscontext js) { return Guarded(js, LoadAnimationToMemoryOn); }
int UploadAnimationFrame(DukValue::jscontext js) { return Guarded(js, UploadAnimationFrameOn); }
int BoneAnimationMemoryToTextrue(DukValue::jscontext js) { return Guarded(js, BoneAnimationMemoryToTextrueOn); }
