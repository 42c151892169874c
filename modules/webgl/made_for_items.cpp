#include "modules/webgl/made_for_items.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/gl/context_seam.h"
#include "core/gl/gl_texture.h"
#include "core/gl/made_for_items.h"

namespace kelo::webgl {
namespace {

struct Made {
  std::vector<GLOwner> users;  // the items it is made for
  bool library = false;        // it holds the library's own data: every item's to read
  uint64_t bytes = 0;          // what it holds for each user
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
  uint32_t device_age = 0;
};

// The table, locked for the caller. It outlives every texture, whose last ones go at exit.
Table& Locked(std::unique_lock<std::mutex>& lock) {
  static Table& table = *new Table;
  lock = std::unique_lock<std::mutex>(table.mutex);
  if (table.device_age != DeviceAge()) {
    for (NameIndex& index : table.names) index.clear();  // the old device took them with it
    table.later.clear();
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
  made.name = 0;
}

void Name(Table& table, const void* object, Made& made, uint32_t name) {
  if (made.name == name) return;
  Unname(table, object, made, false);
  made.name = name;
  if (name != 0) table.names[size_t(made.kind)][name] = object;
}

void GiveBack(const Made& made, GLOwner owner) {
  if (made.bytes != 0) Charge(owner, 0, -int64_t(made.bytes));
}

}  // namespace

void TextureMadeFor(GLTexture& texture, GLOwner owner, uint64_t bytes, const char* call) {
  if (!owner) return;
  std::unique_lock<std::mutex> lock;
  Table& table = Locked(lock);
  auto it = table.objects.find(&texture);
  if (it != table.objects.end() && Has(it->second.users, owner)) return;
  const uint64_t held = it != table.objects.end() ? it->second.bytes : bytes;
  if (held != 0) NeedRoom(owner, call, 0, held);
  Made& made = table.objects[&texture];
  made.kind = ScriptGLKind::kTexture;
  made.bytes = held;
  made.users.push_back(owner);
  if (held != 0) Charge(owner, 0, int64_t(held));
  texture.madeForItems = true;
  Name(table, &texture, made, texture.getTex());
}

Reach MadeForReach(ScriptGLKind kind, uint32_t name, GLOwner owner) {
  std::unique_lock<std::mutex> lock;
  Table& table = Locked(lock);
  const NameIndex& index = table.names[size_t(kind)];
  auto it = index.find(name);
  if (it == index.end()) return Reach::kLibrary;
  auto made = it->second ? table.objects.find(it->second) : table.objects.end();
  if (made == table.objects.end()) return Reach::kOther;
  return made->second.library || Has(made->second.users, owner) ? Reach::kLibrary : Reach::kOther;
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
}

void ChargeMadeForAgain() {
  std::unique_lock<std::mutex> lock;
  Table& table = Locked(lock);
  for (const auto& entry : table.objects)
    if (entry.second.bytes != 0)
      for (GLOwner user : entry.second.users) Charge(user, 0, int64_t(entry.second.bytes));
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
  for (webgl::GLOwner user : it->second.users) webgl::GiveBack(it->second, user);
  table.objects.erase(it);
}

void BufferHoldsCallerData(const void* object, uint32_t buffer) {
  const webgl::GLOwner owner = webgl::CurrentOwner();
  std::unique_lock<std::mutex> lock;
  Table& table = webgl::Locked(lock);
  Made& made = table.objects[object];
  made.kind = webgl::ScriptGLKind::kBuffer;
  made.library = owner == nullptr;
  if (made.library) made.users.clear();
  else if (made.users.size() != 1 || made.users[0] != owner) made.users.assign(1, owner);
  webgl::Name(table, object, made, buffer);
}

void LaterNamesDeleted() {
  std::unique_lock<std::mutex> lock;
  Table& table = webgl::Locked(lock);
  for (const auto& [kind, name] : table.later) {
    webgl::NameIndex& index = table.names[size_t(kind)];
    auto it = index.find(name);
    if (it != index.end() && it->second == nullptr) index.erase(it);
  }
  table.later.clear();
}

}  // namespace kelo
