#include "modules/webgl/item_gl_call.h"

#include <unordered_map>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "script/script_budget.h"

namespace kelo::webgl {
namespace {

struct Kept {
  GLuint vertex_array = 0;
  GLenum error = GL_NO_ERROR;
};

struct Table {
  std::unordered_map<GLOwner, Kept> owners;
  uint32_t device_age = 0;
  // The owner of the calls before: a frame's gl calls come from one item at a time.
  GLOwner last_owner = nullptr;
  Kept* last = nullptr;
};

// Only used on the GL thread under the global mutex, like every script call.
Table& All() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static Table& table = *new Table;
  if (table.device_age != DeviceAge()) {
    table.owners.clear();  // the old device took the vertex arrays with it
    table.last = nullptr;
    table.device_age = DeviceAge();
  }
  return table;
}

Kept& Current() {
  Table& t = All();
  const GLOwner owner = CurrentOwner();
  if (!t.last || t.last_owner != owner) {
    t.last = &t.owners[owner];
    t.last_owner = owner;
  }
  return *t.last;
}

bool NeedsVertexArray() { return IS_CORE_PROFILE && glad_glBindVertexArray && glad_glGenVertexArrays; }

void Delete(const Kept& kept) {
  if (kept.vertex_array != 0 && !IS_SAFE_RELEASE && glad_glDeleteVertexArrays)
    glDeleteVertexArrays(1, &kept.vertex_array);
}

}  // namespace

ItemGLCall::ItemGLCall() {
  if (!NeedsVertexArray()) return;
  Kept& kept = Current();
  if (kept.vertex_array == 0) glGenVertexArrays(1, &kept.vertex_array);
  glBindVertexArray(kept.vertex_array);
}

ItemGLCall::~ItemGLCall() {
  // Whatever GL did for it (a wait in glFinish or a read that no gated call follows) is charged
  // now, and the budget looked at.
  GLCallEnded();
  if (!glad_glGetError) return;
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  Kept& kept = Current();
  if (kept.error == GL_NO_ERROR) kept.error = error;
}

uint32_t TakeItemGLError() {
  Kept& kept = Current();
  const GLenum error = kept.error;
  kept.error = GL_NO_ERROR;
  return error != GL_NO_ERROR ? error : glGetError();
}

void ReleaseItemGLCallState(GLOwner owner) {
  Table& t = All();
  const auto it = t.owners.find(owner);
  if (it == t.owners.end()) return;
  Delete(it->second);
  if (t.last == &it->second) t.last = nullptr;
  t.owners.erase(it);
}

void ReleaseEveryItemGLCallState() {
  Table& t = All();
  for (const auto& [owner, kept] : t.owners) Delete(kept);
  t.owners.clear();
  t.last = nullptr;
}

}  // namespace kelo::webgl
