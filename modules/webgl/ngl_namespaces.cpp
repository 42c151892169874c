#include "modules/webgl/ngl_shares.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/kelo_context.h"
#include "core/parked_rtts.h"

namespace kelo::webgl {
namespace {

struct Share {
  std::vector<GLOwner> askers;  // in the order they asked
  uint64_t bytes = 0;
  uint32_t buffer = 0;  // vertex and index buffers
};

using Shares = std::unordered_map<std::string, Share>;

// Only used under the global mutex, like every script call.
std::array<Shares, size_t(SharedKind::kCount)>& AllShares() {
  static std::array<Shares, size_t(SharedKind::kCount)> shares;
  return shares;
}

Shares& Of(SharedKind kind) { return AllShares()[size_t(kind)]; }

bool Asked(const Share& share, GLOwner owner) {
  return std::find(share.askers.begin(), share.askers.end(), owner) != share.askers.end();
}

void DeleteBuffer(std::unordered_map<std::string, uint32_t>& table, const std::string& name) {
  auto it = table.find(name);
  if (it == table.end()) return;
  if (!IS_SAFE_RELEASE && glad_glDeleteBuffers && it->second != 0) glDeleteBuffers(1, &it->second);
  table.erase(it);
}

// The resource leaves the context's table: no item shares it any more.
void Drop(SharedKind kind, const std::string& name) {
  switch (kind) {
    case SharedKind::kTarget: ForgetRTT(name); break;
    case SharedKind::kTechnique: g_context.m_techniques.erase(name); break;
    case SharedKind::kVertexBuffer: DeleteBuffer(g_context.m_vbos, name); break;
    case SharedKind::kIndexBuffer: DeleteBuffer(g_context.m_ebos, name); break;
    case SharedKind::kCount: break;
  }
}

}  // namespace

void NoteMadeShare(SharedKind kind, const std::string& name, uint64_t bytes, uint32_t buffer) {
  const GLOwner owner = CurrentOwner();
  if (!owner) return;  // the library's realm makes the library's own
  Share& share = Of(kind)[name];
  for (GLOwner asker : share.askers) Charge(asker, -1, -int64_t(share.bytes));  // a record the table lost
  share = Share{{owner}, bytes, buffer};
  Charge(owner, 1, int64_t(bytes));
}

void NoteAskedShare(SharedKind kind, const std::string& name, const char* call) {
  const GLOwner owner = CurrentOwner();
  auto it = Of(kind).find(name);
  if (!owner || it == Of(kind).end() || Asked(it->second, owner)) return;
  NeedRoom(owner, call, 1, it->second.bytes);
  it->second.askers.push_back(owner);
  Charge(owner, 1, int64_t(it->second.bytes));
}

bool MadeByItems(SharedKind kind, const std::string& name) { return Of(kind).count(name) != 0; }

bool SharesByName(SharedKind kind, const std::string& name, GLOwner owner) {
  auto it = Of(kind).find(name);
  return it != Of(kind).end() && Asked(it->second, owner);
}

void ResizeShare(SharedKind kind, const std::string& name, uint64_t bytes, const char* call) {
  auto it = Of(kind).find(name);
  if (it == Of(kind).end()) return;
  Share& share = it->second;
  const GLOwner owner = CurrentOwner();
  NeedRoom(owner, call, 0, bytes, Asked(share, owner) ? share.bytes : 0);
  for (GLOwner asker : share.askers) Charge(asker, 0, int64_t(bytes) - int64_t(share.bytes));
  share.bytes = bytes;
}

uint64_t ShareBytes(SharedKind kind, const std::string& name) {
  auto it = Of(kind).find(name);
  return it == Of(kind).end() ? 0 : it->second.bytes;
}

NamedBuffer NamedBufferOf(uint32_t buffer, GLOwner owner) {
  if (buffer == 0) return NamedBuffer::kNone;
  for (SharedKind kind : {SharedKind::kVertexBuffer, SharedKind::kIndexBuffer})
    for (const auto& [name, share] : Of(kind))
      if (share.buffer == buffer) return Asked(share, owner) ? NamedBuffer::kShared : NamedBuffer::kOthers;
  return NamedBuffer::kNone;
}

void ReleaseSharesOf(GLOwner owner) {
  for (size_t k = 0; k < size_t(SharedKind::kCount); ++k) {
    Shares& shares = AllShares()[k];
    for (auto it = shares.begin(); it != shares.end();) {
      Share& share = it->second;
      auto asker = std::find(share.askers.begin(), share.askers.end(), owner);
      if (owner && asker == share.askers.end()) {
        ++it;
        continue;
      }
      if (owner) {
        share.askers.erase(asker);
        Charge(owner, -1, -int64_t(share.bytes));
      } else {
        for (GLOwner a : share.askers) Charge(a, -1, -int64_t(share.bytes));
        share.askers.clear();
      }
      if (!share.askers.empty()) {
        ++it;
        continue;
      }
      Drop(SharedKind(k), it->first);
      it = shares.erase(it);
    }
  }
}

void ReleaseAllShares() { ReleaseSharesOf(nullptr); }

}  // namespace kelo::webgl
