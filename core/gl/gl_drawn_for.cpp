#include "core/gl/gl_drawn_for.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/gl/context_seam.h"

namespace kelo::gl_drawn {
namespace {

struct Attachment {
  uint32_t point = 0;
  uint32_t texture = 0;
};

// What is known of the current device's names; a GL release takes them all.
struct Tables {
  uint32_t age = 0;
  std::unordered_map<uint32_t, std::vector<Attachment>> attachments;  // by framebuffer
  std::unordered_map<uint32_t, Stamp> stamps;                         // by texture

  static Tables& Current() {
    // Made on first use and never destroyed: exit handlers leave what it holds alone.
    static Tables& tables = *new Tables;
    if (tables.age != DeviceAge()) {
      tables.attachments.clear();
      tables.stamps.clear();
      tables.age = DeviceAge();
    }
    return tables;
  }
};

// Only used on the GL thread under the global mutex, like every GL call of the library.
WorkingFor g_working_for = nullptr;

void StampTexture(uint32_t framebuffer, uint32_t texture) {
  Owner owner = nullptr;
  if (texture != 0 && g_working_for && g_working_for(&owner)) Tables::Current().stamps[texture] = {owner, framebuffer};
}

}  // namespace

void SetWorkingFor(WorkingFor working_for) { g_working_for = working_for; }

void Attached(uint32_t framebuffer, uint32_t attachment, uint32_t texture) {
  if (framebuffer == 0) return;
  std::vector<Attachment>& points = Tables::Current().attachments[framebuffer];
  auto at = std::find_if(points.begin(), points.end(), [attachment](const Attachment& a) { return a.point == attachment; });
  if (at == points.end()) points.push_back({attachment, texture});
  else at->texture = texture;
  // What a texture holds when it is made a framebuffer's is whoever it is made for's.
  StampTexture(framebuffer, texture);
}

void DrawingInto(uint32_t framebuffer) {
  if (framebuffer == 0 || !g_working_for) return;
  Tables& tables = Tables::Current();
  const auto points = tables.attachments.find(framebuffer);
  if (points == tables.attachments.end()) return;
  Owner owner = nullptr;
  if (!g_working_for(&owner)) return;
  for (const Attachment& a : points->second)
    if (a.texture != 0) tables.stamps[a.texture] = {owner, framebuffer};
}

void FramebuffersDeleted(int32_t n, const uint32_t* names) {
  if (!names) return;
  Tables& tables = Tables::Current();
  for (int32_t i = 0; i < n; ++i) tables.attachments.erase(names[i]);
}

void TexturesDeleted(int32_t n, const uint32_t* names) {
  if (!names || n <= 0) return;
  Tables& tables = Tables::Current();
  const auto deleted = [names, n](uint32_t texture) { return std::find(names, names + n, texture) != names + n; };
  for (int32_t i = 0; i < n; ++i) tables.stamps.erase(names[i]);
  // A name GL gives out again is another texture: no framebuffer still lists the old one.
  for (auto& [framebuffer, points] : tables.attachments)
    for (Attachment& a : points)
      if (a.texture != 0 && deleted(a.texture)) a.texture = 0;
}

const Stamp* StampOf(uint32_t texture) {
  if (texture == 0) return nullptr;
  const Tables& tables = Tables::Current();
  const auto it = tables.stamps.find(texture);
  return it == tables.stamps.end() ? nullptr : &it->second;
}

}  // namespace kelo::gl_drawn
