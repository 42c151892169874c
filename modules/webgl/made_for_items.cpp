#include "modules/webgl/made_for_items.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/gl/context_seam.h"
#include "core/gl/gl_texture.h"
#include "core/gl/made_for_items.h"
#include "core/kelo_context.h"
#include "modules/webgl/webgl_checks.h"
#include "script/engine_access.h"

namespace kelo::webgl {
namespace {

struct Made {
  std::vector<GLOwner> users;  // the items it is made for or charged to
  bool library = false;        // it holds the library's own data: every item's to read
  bool reach = false;          // made for its users: no other item reaches its name
  uint32_t objects = 0;        // the GL objects it counts as for each user
  uint64_t bytes = 0;          // what it holds for each user
  bool deleted_later = false;  // its GL storage waits on the context's deletion lists
  ScriptGLKind kind = ScriptGLKind::kTexture;
  uint32_t name = 0;  // its GL name now; 0 for none
};

// GL names to their objects; a null object for a name the context deletes later, which no item
// reaches.
using NameIndex = std::unordered_map<uint32_t, const void*>;

struct Table {
  std::mutex mutex;  // a lite item's image may go on the host's thread
  std::unordered_map<const void*, Made> objects;
  std::array<NameIndex, size_t(ScriptGLKind::kCount)> names;
  std::vector<std::pair<ScriptGLKind, uint32_t>> later;
  // What objects gone hold until the context deletes their GL storage: still their users'.
  std::vector<Made> held_later;
  uint32_t device_age = 0;
};

// The table, locked for the caller. It outlives every texture, whose last ones go at exit.
Table& Locked(std::unique_lock<std::mutex>& lock) {
  static Table& table = *new Table;
  lock = std::unique_lock<std::mutex>(table.mutex);
  if (table.device_age != DeviceAge()) {
    for (NameIndex& index : table.names) index.clear();  // the old device took them with it
    table.later.clear();
    table.held_later.clear();
    for (auto& entry : table.objects) entry.second.name = 0;
    table.device_age = DeviceAge();
  }
  return table;
}

bool Has(const std::vector<GLOwner>& users, GLOwner owner) {
  return std::find(users.begin(), users.end(), owner) != users.end();
}

void Unname(Table& table, const void* object, Made& made, bool later) {
  if (made.name == 0) return;
  NameIndex& index = table.names[size_t(made.kind)];
  auto it = index.find(made.name);
  if (it != index.end() && it->second == object) {
    if (!later) {
      index.erase(it);
    } else {
      it->second = nullptr;
      table.later.emplace_back(made.kind, made.name);
    }
  }
  made.deleted_later = later;
  made.name = 0;
}

void Name(Table& table, const void* object, Made& made, uint32_t name) {
  if (made.name == name) return;
  Unname(table, object, made, false);
  made.name = name;
  if (name != 0) table.names[size_t(made.kind)][name] = object;
}

void GiveBack(const Made& made, GLOwner owner) { Charge(owner, -int64_t(made.objects), -int64_t(made.bytes)); }

// Makers that charge what their textures take themselves, on this thread.
thread_local int t_charged_by_maker = 0;

// The item whose script's call the library works in now: none outside such calls, where no item
// asks for what is made, and none for a maker that charges itself.
GLOwner StorageOwner() {
  if (t_charged_by_maker > 0) return nullptr;
  duk_context* heap = g_context.m_jscontext.get();
  duk_context* running = heap ? engine::RunningThread(heap) : nullptr;
  if (!running || !engine::RunsFunction(running)) return nullptr;
  return CurrentOwner();
}

}  // namespace

namespace {

// Owner holds the texture (`bytes` for one that knows no storage of its own); `reach`: the
// texture is made for it, and no other item reaches its name.
void HoldTexture(GLTexture& texture, GLOwner owner, uint64_t bytes, const char* call, bool reach) {
  if (!owner) return;
  std::unique_lock<std::mutex> lock;
  Table& table = Locked(lock);
  auto it = table.objects.find(&texture);
  if (it != table.objects.end() && Has(it->second.users, owner)) {
    it->second.reach |= reach;
    return;
  }
  const uint64_t held =
      it != table.objects.end() ? it->second.bytes : (texture.storageBytes != 0 ? texture.storageBytes : bytes);
  NeedRoom(owner, call, 1, held);
  Made& made = table.objects[&texture];
  made.kind = ScriptGLKind::kTexture;
  made.reach |= reach;
  made.objects = 1;
  made.bytes = held;
  made.users.push_back(owner);
  Charge(owner, 1, int64_t(held));
  texture.madeForItems = true;
  Name(table, &texture, made, texture.getTex());
}

}  // namespace

void TextureMadeFor(GLTexture& texture, GLOwner owner, uint64_t bytes, const char* call) {
  HoldTexture(texture, owner, bytes, call, true);
}

void TextureHeldBy(GLTexture& texture, GLOwner owner, const char* call) {
  HoldTexture(texture, owner, 0, call, false);
}

Reach MadeForReach(ScriptGLKind kind, uint32_t name, GLOwner owner) {
  std::unique_lock<std::mutex> lock;
  Table& table = Locked(lock);
  const NameIndex& index = table.names[size_t(kind)];
  auto it = index.find(name);
  if (it == index.end()) return Reach::kLibrary;
  auto made = it->second ? table.objects.find(it->second) : table.objects.end();
  if (made == table.objects.end()) return Reach::kOther;
  const Made& found = made->second;
  return !found.reach || found.library || Has(found.users, owner) ? Reach::kLibrary : Reach::kOther;
}

void ForgetMadeFor(GLOwner owner) {
  std::unique_lock<std::mutex> lock;
  Table& table = Locked(lock);
  for (auto& entry : table.objects) {
    std::vector<GLOwner>& users = entry.second.users;
    auto user = std::find(users.begin(), users.end(), owner);
    if (user == users.end()) continue;
    users.erase(user);
    GiveBack(entry.second, owner);
  }
  for (Made& made : table.held_later)
    made.users.erase(std::remove(made.users.begin(), made.users.end(), owner), made.users.end());
}

void ChargeMadeForAgain() {
  std::unique_lock<std::mutex> lock;
  Table& table = Locked(lock);
  table.held_later.clear();  // the released device took those names
  for (const auto& entry : table.objects)
    for (GLOwner user : entry.second.users) Charge(user, int64_t(entry.second.objects), int64_t(entry.second.bytes));
}

}  // namespace kelo::webgl

namespace kelo {

using webgl::Made;
using webgl::Table;

void NameMadeObject(const void* object, uint32_t name, bool later) {
  std::unique_lock<std::mutex> lock;
  Table& table = webgl::Locked(lock);
  auto it = table.objects.find(object);
  if (it == table.objects.end()) return;
  if (name == 0) webgl::Unname(table, object, it->second, later);
  else webgl::Name(table, object, it->second, name);
}

void MadeObjectGone(const void* object) {
  std::unique_lock<std::mutex> lock;
  Table& table = webgl::Locked(lock);
  auto it = table.objects.find(object);
  if (it == table.objects.end()) return;
  webgl::Unname(table, object, it->second, false);
  if (it->second.deleted_later && !it->second.users.empty()) {
    table.held_later.push_back(std::move(it->second));
  } else {
    for (webgl::GLOwner user : it->second.users) webgl::GiveBack(it->second, user);
  }
  table.objects.erase(it);
}

void BufferHoldsCallerData(const void* object, uint32_t buffer) {
  const webgl::GLOwner owner = webgl::CurrentOwner();
  std::unique_lock<std::mutex> lock;
  Table& table = webgl::Locked(lock);
  Made& made = table.objects[object];
  made.kind = webgl::ScriptGLKind::kBuffer;
  made.reach = true;
  made.library = owner == nullptr;
  if (made.library) made.users.clear();
  else if (made.users.size() != 1 || made.users[0] != owner) made.users.assign(1, owner);
  webgl::Name(table, object, made, buffer);
}

namespace {

// Room for what the object would hold, for each item it is charged to (or would be first): false,
// logged, past a limit.
bool RoomFor(const Table& table, const void* object, uint64_t bytes, uint32_t objects, const char* what) {
  auto it = table.objects.find(object);
  try {
    if (it == table.objects.end()) {
      webgl::NeedRoom(webgl::StorageOwner(), what, objects, bytes);
      return true;
    }
    const Made& made = it->second;
    const uint32_t more = objects > made.objects ? objects - made.objects : 0;
    for (webgl::GLOwner user : made.users) webgl::NeedRoom(user, what, more, bytes, made.bytes);
  } catch (const webgl::WebGLError&) {
    return false;  // logged
  }
  return true;
}

// ObjectHoldsStorage, `objects` left as they are when negative; `first`: an object charged to none
// yet is charged to the item the library works for.
bool Hold(Table& table, const void* object, uint64_t bytes, int64_t objects, const char* what, bool first) {
  auto it = table.objects.find(object);
  if (it == table.objects.end()) {
    const webgl::GLOwner owner = first ? webgl::StorageOwner() : nullptr;
    if (!owner || objects < 0) return true;
    if (!RoomFor(table, object, bytes, uint32_t(objects), what)) return false;
    Made& made = table.objects[object];
    made.objects = uint32_t(objects);
    made.bytes = bytes;
    made.users.assign(1, owner);
    webgl::Charge(owner, objects, int64_t(bytes));
    return true;
  }
  Made& made = it->second;
  const uint32_t now = objects < 0 ? made.objects : uint32_t(objects);
  if (!RoomFor(table, object, bytes, now, what)) return false;
  for (webgl::GLOwner user : made.users)
    webgl::Charge(user, int64_t(now) - int64_t(made.objects), int64_t(bytes) - int64_t(made.bytes));
  made.objects = now;
  made.bytes = bytes;
  return true;
}

}  // namespace

bool ObjectHoldsStorage(const void* object, uint64_t bytes, uint32_t objects, const char* what, bool* charged) {
  std::unique_lock<std::mutex> lock;
  Table& table = webgl::Locked(lock);
  const bool held = Hold(table, object, bytes, objects, what, true);
  if (charged) *charged = table.objects.count(object) != 0;
  return held;
}

bool ObjectStorageGrows(const void* object, uint64_t bytes, const char* what) {
  std::unique_lock<std::mutex> lock;
  Table& table = webgl::Locked(lock);
  auto it = table.objects.find(object);
  if (it == table.objects.end() || it->second.bytes >= bytes) return true;
  return Hold(table, object, bytes, -1, what, false);
}

bool ObjectStorageFits(const void* object, uint64_t bytes, uint32_t objects, const char* what) {
  std::unique_lock<std::mutex> lock;
  return RoomFor(webgl::Locked(lock), object, bytes, objects, what);
}

bool NamedTargetFits(const std::string& name, int width, int height, bool depth, int samples) {
  const webgl::GLOwner owner = webgl::StorageOwner();
  if (!owner) return true;
  const uint64_t bytes = webgl::TargetBytes(width, height, depth) * uint64_t(std::max(samples, 1));
  return webgl::ChargeSizedTarget(owner, name, bytes, name.c_str());
}

ChargedByMaker::ChargedByMaker() { ++webgl::t_charged_by_maker; }
ChargedByMaker::~ChargedByMaker() { --webgl::t_charged_by_maker; }

void LaterNamesDeleted() {
  std::unique_lock<std::mutex> lock;
  Table& table = webgl::Locked(lock);
  for (const auto& [kind, name] : table.later) {
    webgl::NameIndex& index = table.names[size_t(kind)];
    auto it = index.find(name);
    if (it != index.end() && it->second == nullptr) index.erase(it);
  }
  table.later.clear();
  for (const Made& made : table.held_later)
    for (webgl::GLOwner user : made.users) webgl::GiveBack(made, user);
  table.held_later.clear();
}

}  // namespace kelo
