// What meshes and blendshape data need of the context's GL bookkeeping: its device age and
// the pending deletion lists (KeloContext::g_gl_pending_discard_buffer / _vao). GL names are
// only ever queued here; the context deletes them on the GL thread at the end of a frame.
#pragma once

#include <cstdint>
#include <vector>

namespace kelo::context_gl {

uint32_t DeviceAge();
// What KeloContext::ReleaseGLResources does to the age: names of older ages are forgotten.
void IncrementDeviceAge();

std::vector<unsigned>& PendingDiscardBuffers();
std::vector<unsigned>& PendingDiscardVaos();

}  // namespace kelo::context_gl
