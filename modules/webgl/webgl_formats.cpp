/*
 * Checks the formats an item names in its texture, renderbuffer and framebuffer calls against the
 * library's table, and throws a WebGLError through Refused before the call goes on. Each guard
 * lets the call through when there is no current owner. The image, copy, compressed and storage
 * guards judge the arguments alone, while the sub-image and attachment guards look up what the
 * level or renderbuffer was made with. A looked-up format of 0 leaves nothing to judge, so the
 * call passes.
 */
#include "modules/webgl/webgl_formats.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_enum_names.h"
#include "core/gl/gl_format_table.h"
#include "core/gl/gl_level_format.h"
#include "core/gl/gl_texture_size.h"
#include "core/gl/shader_trial_protocol.h"
#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/webgl_checks.h"

namespace kelo::webgl {
namespace {

[[noreturn]] void Refused(const char* call, const std::string& why) { throw WebGLError(std::string(call) + ": " + why); }

void NeedNoBorder(const char* call, int32_t border) {
  if (border != 0) Refused(call, "border " + std::to_string(border) + " is not 0");
}

// Anything but these three counts as colour, so GL_COLOR_ATTACHMENT0 and an enum GL does not know
// are both judged as colour targets.
bool DepthAttachment(uint32_t attachment) {
  return attachment == GL_DEPTH_ATTACHMENT || attachment == GL_STENCIL_ATTACHMENT ||
         attachment == GL_DEPTH_STENCIL_ATTACHMENT;
}

// What an attachment point takes of a row.
formats::Use TargetUse(uint32_t attachment) {
  return DepthAttachment(attachment) ? formats::kDepthTarget : formats::kColourTarget;
}

std::string TargetKind(uint32_t attachment) {
  return DepthAttachment(attachment) ? "a depth or stencil target" : "a colour target";
}

}  // namespace

void NeedTableImage(const char* call, int32_t border, uint32_t internal, uint32_t format, uint32_t type) {
  if (!CurrentOwner()) return;
  NeedNoBorder(call, border);
  if (!formats::Find(internal, format, type))
    Refused(call, "internal format " + GLName(internal) + " from " + GLName(format) + " and " + GLName(type) +
                      " is not one an item may make");
}

// A copy names no pixel format or type, so the first row of the internal format speaks for it:
// that row must serve as an image and must not be a depth target.
void NeedTableCopy(const char* call, int32_t border, uint32_t internal) {
  if (!CurrentOwner()) return;
  NeedNoBorder(call, border);
  const formats::Row* row = formats::FirstOf(internal);
  if (!row || !(row->uses & formats::kImage) || (row->uses & formats::kDepthTarget))
    Refused(call, "internal format " + GLName(internal) + " is not one an item may copy into");
}

void NeedTableCompressed(const char* call, int32_t border, uint32_t internal) {
  if (!CurrentOwner()) return;
  NeedNoBorder(call, border);
  if (!formats::Compressed(internal))
    Refused(call, "compressed format " + GLName(internal) + " is not one an item may make");
}

void NeedTableSubImage(const char* call, uint32_t target, int32_t level, uint32_t format, uint32_t type) {
  // GL takes a sub-image for one face, not for the whole cube map, so that target is left for GL
  // to refuse.
  if (!CurrentOwner() || target == GL_TEXTURE_CUBE_MAP) return;
  // A level with no image, or a level GL has not got, is GL's to refuse.
  if (level < 0 || (kelo::MaxTextureSize() >> std::min(level, 31)) == 0) return;
  // With a largest side of 16384, level 14 leaves 1 and gets here, while level 15 leaves 0 and has
  // returned. The shift stops at 31 because shifting a 32-bit value by 32 or more is undefined.
  const uint32_t made = BoundLevelInternal(target, level);
  if (made != 0 && !formats::Find(made, format, type))
    Refused(call, GLName(format) + " and " + GLName(type) + " are not pixels an item may give a texture of " +
                      GLName(made));
}

void NeedTableRenderbuffer(const char* call, uint32_t internal) {
  if (!CurrentOwner()) return;
  const formats::Row* row = formats::FirstOf(internal);
  if (!row || !(row->uses & formats::kRenderbuffer))
    Refused(call, "internal format " + GLName(internal) + " is not one an item may make a renderbuffer of");
}

void NeedTableTextureTarget(const char* call, uint32_t attachment, uint32_t image, uint32_t texture, int32_t level) {
  // GL refuses any other image, and a level it cannot have.
  const bool face = image >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && image <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
  // Texture 0 detaches whatever was attached, so it has no format to judge.
  if (!CurrentOwner() || texture == 0 || level < 0 || level > 31 || (image != GL_TEXTURE_2D && !face)) return;
  const LevelFormat made = TextureLevelFormat(texture, image, level);
  if (made.internal == 0) return;
  // The row is found by the internal format together with the level's sized value, where the
  // renderbuffer guards go by the internal format alone.
  const formats::Row* row = formats::Keyed(made.internal, made.sized);
  if (!row || !(row->uses & TargetUse(attachment)))
    Refused(call, "a texture of " + GLName(made.internal) + " is not " + TargetKind(attachment) +
                      " an item may draw into");
}

void NeedTableRenderbufferTarget(const char* call, uint32_t attachment, uint32_t renderbuffer) {
  if (!CurrentOwner() || renderbuffer == 0) return;
  const uint32_t internal = RenderbufferFormat(renderbuffer);
  if (internal == 0) return;
  const formats::Row* row = formats::FirstOf(internal);
  // Both uses must be in the same row: a format that can be drawn into but not stored in a
  // renderbuffer is refused.
  if (!row || !(row->uses & formats::kRenderbuffer) || !(row->uses & TargetUse(attachment)))
    Refused(call, "a renderbuffer of " + GLName(internal) + " is not " + TargetKind(attachment) +
                      " an item may draw into");
}

// Indices start at 0, so with the limit of 16 index 15 passes and 16 is refused.
void NeedVertexAttribute(const char* call, uint32_t index) {
  if (CurrentOwner() && index >= trial::kMaxAttributeStates)
    Refused(call, "vertex attribute " + std::to_string(index) + " is past the " +
                      std::to_string(trial::kMaxAttributeStates) + " an item may use");
}

}  // namespace kelo::webgl
