/*
 * Walks a Duktape heap breadth first from an item's realm, once to list what it reaches of other
 * realms and once to write what it holds as text. WalkItemRealm starts both walks, the first from
 * the realm's thread and the values KeptFor finds, the second from the thread alone. Inside a
 * Walk, nodes_ is both the queue and the numbering: Reach appends blocks and Visit expands them in
 * turn, so roots must be given before Run. The text names heap blocks by their place and not by
 * address, so that realms built alike can be compared.
 */
#include "tests/core/frame/realm_reach.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "script/engine_access.h"
#include "script/engine_held.h"
#include "script/script_realm.h"

namespace kelo::test {
namespace {

// Printable text of a key or a string: what is not plain ASCII as \xNN.
std::string Printable(const char* bytes, size_t size) {
  // The backslash is escaped too, as \x5C, so a literal \x41 in a key cannot be taken for an
  // escaped byte. A newline becomes \x0A, which keeps a digest entry on one line.
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    // Where char is signed, a byte of 0xFF would widen to -1 and print as more than two hex
    // digits.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(char(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

// FNV-1a over bytes: what a digest keeps of code and buffers.
uint64_t Fingerprint(const void* bytes, size_t size) {
  // An empty range returns this starting value. The multiplication wraps modulo 2^64, as unsigned
  // arithmetic does.
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
  return hash;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// What the library publishes of its clock for each frame: no two runs share its value.
constexpr std::string_view kClock = "currenttime";

// The walk reaches, or digests: a walk that digests leaves the item's record of its calls out.
enum class Mode { kReach, kDigest };

class Walk {
 public:
  Walk(duk_context* ctx, uint32_t realm, void* global, Mode mode, const std::vector<std::string>& private_globals)
      : ctx_(ctx), state_(HeapStateOf(ctx)), realm_(realm), global_(global), mode_(mode), private_(private_globals) {
    FindPrivate();
  }

  // SIZE_MAX as the parent marks a root and ends the climb in PathOf. A block given twice keeps
  // its first label and place.
  void Root(void* block, std::string label) { Reach(block, SIZE_MAX, std::move(label)); }

  RealmReach Run() {
    // The size is read again at each step because Visit appends to nodes_; the walk ends when a
    // visit adds nothing and the last node is done.
    for (size_t next = 0; next < nodes_.size(); ++next) Visit(next);
    // The result is moved out, so a Walk is good for one Run.
    return std::move(out_);
  }

 private:
  struct Node {
    void* block;
    size_t parent;
    std::string label;
  };

  std::string PathOf(size_t node) const {
    // Climbing from the node gives the labels leaf first, so they are joined in reverse: c, b,
    // realm becomes "realm > b > c".
    std::vector<const std::string*> labels;
    for (; node != SIZE_MAX; node = nodes_[node].parent) labels.push_back(&nodes_[node].label);
    std::string path;
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) path += (path.empty() ? "" : " > ") + **it;
    return path;
  }

  // The place of a block in the walk, which it joins the first time it is reached.
  size_t Reach(void* block, size_t parent, std::string label) {
    // The place is the size of nodes_ before the append. For a known block emplace changes nothing
    // and the old place is returned, which is what ends cycles.
    const auto [it, added] = index_.emplace(block, nodes_.size());
    if (added) nodes_.push_back({block, parent, std::move(label)});
    return it->second;
  }

  // A key takes precedence over an index, and an index of 0 is left out.
  static std::string Label(const engine::Held& held) {
    std::string label = held.slot;
    if (held.key) label += " " + Printable(held.key, held.key_bytes);
    else if (held.index) label += " " + std::to_string(held.index);
    return label;
  }

  // A value as data: a string's text, a number's digits, another block by its place.
  std::string Value(const engine::HeldValue& value, size_t parent, const engine::Held& held) {
    switch (value.type) {
      case DUK_TYPE_UNDEFINED: return "undefined";
      case DUK_TYPE_NULL: return "null";
      case DUK_TYPE_BOOLEAN: return value.number != 0.0 ? "true" : "false";
      case DUK_TYPE_NUMBER: {
        // Only the key is looked at, so a number under this name reads the same on whatever object
        // it sits.
        if (held.key && std::string_view(held.key, held.key_bytes) == kClock) return "a time";
        char text[40];
        // 17 significant digits tell any two different finite doubles apart.
        std::snprintf(text, sizeof text, "%.17g", value.number);
        return text;
      }
      case DUK_TYPE_POINTER: return "pointer";
      case DUK_TYPE_LIGHTFUNC: return "lightfunc " + Hex(reinterpret_cast<uintptr_t>(value.pointer));
      case DUK_TYPE_STRING: {
        const engine::BlockFacts facts = engine::FactsOf(ctx_, value.block);
        return "'" + Printable(static_cast<const char*>(facts.bytes), facts.size) + "'";
      }
      // Writing the value also queues the block: one seen for the first time gets the next place
      // and is visited later in the walk.
      default: return "#" + std::to_string(Reach(value.block, parent, Label(held)));
    }
  }

  bool IsView(const engine::BlockFacts& facts) const {
    return facts.proxy && state_ && facts.proxy_handler == state_->view_handler();
  }

  // The objects the global object holds under the private names: data no digest compares,
  // wherever the walk meets them.
  void FindPrivate() {
    // A reach walk leaves hidden_ empty and so goes through the private data like any other.
    if (mode_ != Mode::kDigest) return;
    // The lambda captures nothing, so that it can be passed as a callback; the walk comes in
    // through udata.
    const auto visit = [](void* udata, const engine::Held& h) {
      auto& walk = *static_cast<Walk*>(udata);
      if (h.value.type != DUK_TYPE_OBJECT || !h.key) return;
      if (std::find(walk.private_.begin(), walk.private_.end(), std::string_view(h.key, h.key_bytes)) != walk.private_.end())
        walk.hidden_.push_back(h.value.block);
    };
    engine::ForEachHeld(ctx_, global_, visit, this);
  }

  void Visit(size_t node) {
    // The pointer is copied out because Reach may grow nodes_ and move its elements.
    void* block = nodes_[node].block;
    const engine::BlockFacts facts = engine::FactsOf(ctx_, block);
    const bool view = facts.type == engine::BlockType::kObject && IsView(facts);
    // This comes before the early returns so that foreign buffers are listed as well. A foreign
    // block is still expanded, so foreign blocks behind it are listed too, with their own paths.
    if (mode_ == Mode::kReach) {
      if (!view && state_ && state_->memory().RealmOfBlock(block) != realm_) out_.foreign.push_back(PathOf(node));
    }
    std::string line = "#" + std::to_string(node);
    // The block keeps its number and one line, but its contents are neither written nor queued
    // from here.
    if (mode_ == Mode::kDigest && std::find(hidden_.begin(), hidden_.end(), block) != hidden_.end()) {
      out_.digest += line + " private\n";
      return;
    }
    if (view) {
      if (mode_ == Mode::kDigest) out_.digest += line + " view\n";
      return;
    }
    if (facts.type == engine::BlockType::kBuffer) {
      // A script function's code holds pointers among its constants: its size is its data.
      const bool code = nodes_[node].label == "code";
      if (mode_ == Mode::kDigest)
        out_.digest += line + " buffer " + std::to_string(facts.size) +
                       (code ? std::string() : " " + Hex(Fingerprint(facts.bytes, facts.size))) + "\n";
      return;
    }
    // The entries are gathered first and used after the enumeration has ended, so the key and slot
    // pointers in them must stay valid until the loop below is done.
    std::vector<engine::Held> held;
    engine::ForEachHeld(
        ctx_, block, [](void* udata, const engine::Held& h) { static_cast<std::vector<engine::Held>*>(udata)->push_back(h); },
        &held);
    if (mode_ == Mode::kDigest) {
      line += " class " + std::to_string(facts.class_number) + " flags " + Hex(facts.flags);
      if (facts.native) line += " native " + Hex(reinterpret_cast<uintptr_t>(facts.native)) + "/" +
                                std::to_string(facts.nargs) + "/" + std::to_string(facts.magic);
      if (facts.bytes) line += " code " + Hex(Fingerprint(facts.bytes, facts.size));
      out_.digest += line + "\n";
    }
    for (const engine::Held& h : held) {
      if (mode_ == Mode::kReach) {
        // Only what leads on matters here: no value need be written out.
        if (h.value.type == DUK_TYPE_OBJECT || h.value.type == DUK_TYPE_BUFFER) Reach(h.value.block, node, Label(h));
        continue;
      }
      // Value runs before the line is appended, and places are given in this order, so a change in
      // property order changes the digest.
      const std::string value = Value(h.value, node, h);
      out_.digest += "  " + Label(h) + " " + std::to_string(h.attributes) + " " + value + "\n";
    }
  }

  duk_context* ctx_;
  ScriptHeapState* state_;
  uint32_t realm_;
  void* global_;
  Mode mode_;
  // Held by reference: the caller's vector must outlive the walk.
  const std::vector<std::string>& private_;
  std::vector<void*> hidden_;
  std::vector<Node> nodes_;
  std::unordered_map<void*, size_t> index_;
  RealmReach out_;
};

// Every object the library keeps for the realm's code (in the heap stash's arrays of kept values).
std::vector<void*> KeptFor(duk_context* ctx, uint32_t realm) {
  std::vector<void*> kept;
  ScriptHeapState* state = HeapStateOf(ctx);
  duk_push_heap_stash(ctx);
  void* stash = duk_get_heapptr(ctx, -1);
  std::vector<engine::Held> arrays;
  const auto collect = [](void* udata, const engine::Held& h) {
    if (h.value.type == DUK_TYPE_OBJECT) static_cast<std::vector<engine::Held>*>(udata)->push_back(h);
  };
  // Two levels are read: the objects in the stash, then the objects in each of those. Values that
  // are not objects are dropped at both.
  engine::ForEachHeld(ctx, stash, collect, &arrays);
  for (const engine::Held& array : arrays) {
    std::vector<engine::Held> values;
    engine::ForEachHeld(ctx, array.value.block, collect, &values);
    for (const engine::Held& value : values)
      if (state->memory().RealmOfBlock(value.value.block) == realm)
        kept.push_back(value.value.block);
  }
  // Leaves the value stack as it was found.
  duk_pop(ctx);
  return kept;
}

}  // namespace

RealmReach WalkItemRealm(int item, const std::vector<std::string>& private_globals) {
  // The handle must name an item with a realm, since both are dereferenced here.
  duk_context* ctx = g_context.m_jscontext.get();
  const ScriptRealm& realm = *g_context.ItemAt(item)->m_realm;
  duk_context* thread = realm.context();
  void* global = engine::RealmGlobal(thread);
  Walk reach(ctx, realm.id(), global, Mode::kReach, private_globals);
  reach.Root(thread, "realm");
  for (void* kept : KeptFor(ctx, realm.id())) reach.Root(kept, "kept by the library");
  RealmReach out = reach.Run();
  // A walk of its own, so that the thread is #0 and the kept values, which are no roots here, do
  // not shift the numbering.
  Walk digest(ctx, realm.id(), global, Mode::kDigest, private_globals);
  digest.Root(thread, "realm");
  out.digest = digest.Run().digest;
  return out;
}

}  // namespace kelo::test
