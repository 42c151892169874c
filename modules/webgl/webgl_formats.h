// What the gl object's texture, renderbuffer and framebuffer calls accept of formats: only the rows
// of the library's table (core/gl/gl_format_table.h), which a draw's key reads whole, each refused
// otherwise with a script error naming the call and the values by their GL names. Like the other
// guards, they bind the code of an item; the library's own realm is not held to them.
#pragma once

#include <cstdint>

namespace kelo::webgl {

// texImage2D: a row of the table, with no border.
void NeedTableImage(const char* call, int32_t border, uint32_t internal, uint32_t format, uint32_t type);
// copyTexImage2D: an internal format of a colour row, with no border.
void NeedTableCopy(const char* call, int32_t border, uint32_t internal);
// compressedTexImage2D and compressedTexSubImage2D: one of the table's compressed formats.
void NeedTableCompressed(const char* call, int32_t border, uint32_t internal);
// texSubImage2D: pixels of a row of the format the level was made with.
void NeedTableSubImage(const char* call, uint32_t target, int32_t level, uint32_t format, uint32_t type);
// renderbufferStorage: a format of a row a renderbuffer may have.
void NeedTableRenderbuffer(const char* call, uint32_t internal);
// framebufferTexture2D and framebufferRenderbuffer: what is attached as a colour target is of a
// colour row, as a depth or stencil target of a depth row (an image not made yet is made by a
// call that holds to the table).
void NeedTableTextureTarget(const char* call, uint32_t attachment, uint32_t image, uint32_t texture, int32_t level);
void NeedTableRenderbufferTarget(const char* call, uint32_t attachment, uint32_t renderbuffer);
// The vertex attributes a draw's key reads: 16, those of the model.
void NeedVertexAttribute(const char* call, uint32_t index);

}  // namespace kelo::webgl
