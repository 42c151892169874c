// What the GL layer, the entity system's draw targets and the meshes ask of the context, and no
// more: they include this header instead of the context's, and the context defines it
// (core/kelo_context_gl_seam.cpp), so none of them sees the context's state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class GLRenderTarget;

namespace kelo {

// The kinds of GL name the context deletes later, on the GL thread.
enum class GLObjectKind { kBuffer, kProgram, kTexture, kFramebuffer, kVertexArray };

// Keeps the first GL error since the frame driver last cleared the context's error.
void RecordGLError(uint32_t code);
// Queues a GL name for deletion on the GL thread; no GL call, no lock.
void QueueGLDelete(GLObjectKind kind, uint32_t name);
// A counter each GL release moves on: an object that recorded an older age holds names of a
// device that is gone.
uint32_t DeviceAge();
// Whether the host turned the render-target cache on.
bool RttCacheEnabled();
// For a line about what the library does for an item now: the item ("item 3 (tint.zip)"), or "the
// library" when it works for none; and the native the item's script runs ("Vantelisk.GreenScreen"),
// empty when none runs.
std::string WorkingItemLabel();
std::string RunningNativeCall();
// Where the item the library works for now has no script of its own (a bundle, whose work is
// charged to the library's realm, which no want of time runs out): its part of the call stops, said
// in the one line of a stop ("item 2 (body): stopped, its 1 ms budget spent") once a call, and true.
// False for any other work, whose budget's stop says it.
bool SayWorkingItemStopped();

// Whether a frame runs that draws straight into the host's framebuffer fbo: the frame hands it to
// items' callbacks as its target.
bool FrameDrawsIntoHostFramebuffer(uint32_t fbo);
// Whether a frame runs that hands fbo to the item's script working now: the host's framebuffer
// above, or the library's render target bound for the item's call (gl_handed_target.h).
bool FrameHandsFramebuffer(uint32_t fbo);
// Whether the frame hands the texture to every item in turn: the input it publishes (the camera
// image, or what the passes so far made of it), the skin-smoothed frame, or a texture of the
// framebuffer it hands the item's script working now (above).
bool FrameHandsTexture(uint32_t texture, uint32_t framebuffer);
// The library render target registered under a framebuffer name, null for none.
GLRenderTarget* RegisteredTargetOfFbo(uint32_t fbo);
// Drops the entries of the registries by framebuffer and by colour texture under these names,
// where they name target (or nothing): a name another target took since keeps its entry.
void UnregisterTarget(const GLRenderTarget* target, uint32_t fbo, uint32_t tex);
// The context's render target of that name, created or brought to this configuration and
// registered under its framebuffer and colour-texture names.
std::shared_ptr<GLRenderTarget> CheckAndCreateRTT(const std::string& name, int width, int height, unsigned int flags,
                                                  int samples, bool is_multisampleEXT, int internalFormat);

}  // namespace kelo
