#include "modules/global/passes/chain_part_text.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <unordered_map>

#include "core/gl/glsl_names.h"
#include "core/gl/shader_text_lexer.h"
#include "core/frame/item_frame.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "modules/global/passes/chain_part_reading.h"

namespace kelo {
namespace {

using Kind = ShaderTokenKind;
using Variant = ChainPartVariant;

// What was read of the texts inserted last, by their text: a frame inserts the same texts again.
// Bounded, the least lately used going first: a text read again costs time, never room.
constexpr size_t kKeptReadings = 256;
constexpr size_t kKeptReadingBytes = size_t{4} << 20;

class Readings {
 public:
  const ChainPartReading& Of(std::string_view source, int version) {
    auto& by_text = by_version_[version >= kCoreVersion ? 1 : 0];
    auto found = by_text.find(source);
    if (found == by_text.end()) {
      Kept kept;
      ReadChainPart(source, version, kept.reading);
      bytes_ += kept.reading.bytes;
      found = by_text.emplace(std::string(source), std::move(kept)).first;
      Bound(found->second);
    }
    found->second.used = ++clock_;
    return found->second.reading;
  }

 private:
  static constexpr int kCoreVersion = 330;
  struct Kept {
    ChainPartReading reading;
    uint64_t used = 0;
  };
  // Looked up by the text as it is: a warm lookup makes no key.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using ByText = std::unordered_map<std::string, Kept, TextHash, std::equal_to<>>;

  void Bound(const Kept& keep) {
    while (Count() > kKeptReadings || bytes_ > kKeptReadingBytes) {
      ByText* oldest_map = nullptr;
      ByText::iterator oldest;
      for (auto& by_text : by_version_)
        for (auto it = by_text.begin(); it != by_text.end(); ++it)
          if (&it->second != &keep && (!oldest_map || it->second.used < oldest->second.used)) {
            oldest_map = &by_text;
            oldest = it;
          }
      if (!oldest_map) return;
      bytes_ -= oldest->second.reading.bytes;
      oldest_map->erase(oldest);
    }
  }

  size_t Count() const { return by_version_[0].size() + by_version_[1].size(); }

  ByText by_version_[2];
  size_t bytes_ = 0;
  uint64_t clock_ = 0;
};

Readings& KeptReadings() {
  static Readings& readings = *new Readings;
  return readings;
}

// The item's mark: its place in the frame's list of items (from 1; 0 for the library's own
// inserts), so a frame of the same list holds the same texts whichever items stand there (an item
// made again finds its part's programs built), and it is one item's alone within the frame. An
// item outside the list (no frame) is marked by its realm, after an 'r'. Its storage is kept.
const std::string& OwnMark(uint32_t realm) {
  static std::string& mark = *new std::string();
  size_t place = 0;
  const char* kind = "";
  if (realm != 0) {
    const ActiveItems& listed = CurrentItemFrame().active;
    while (place < listed.size() && ItemRealmId(listed[place].first) != realm) ++place;
    if (place == listed.size()) {
      kind = "r";
      place = realm;
    } else {
      ++place;
    }
  }
  char digits[24];
  mark.assign(kind).append(digits, std::to_chars(digits, digits + sizeof digits, place).ptr);
  return mark;
}

// "kelo_" + the item's mark + "_", which the item's own names begin with. Its storage is kept.
const std::string& OwnPrefix(uint32_t realm) {
  static std::string& prefix = *new std::string();
  prefix.assign(kChainOwnPrefix).append(OwnMark(realm)).append("_");
  return prefix;
}

// The names the item's inserts in the chain declared (and `pending`'s): what follows its own
// prefix there, gathered once for an insert. Its storage is kept.
class ItemNames {
 public:
  ItemNames(const std::string& prefix, std::string_view pending) : prefix_(prefix), pending_(pending) {}

  bool Has(std::string_view name) {
    if (!gathered_) Gather();
    return std::binary_search(names_.begin(), names_.end(), name);
  }

 private:
  void Gather() {
    gathered_ = true;
    names_.clear();
    ImageFilterState& f = g_context.m_image_filter;
    for (std::string_view text : {std::string_view(f.color_code()), std::string_view(f.warp_code()), pending_})
      for (size_t at = text.find(prefix_); at != std::string_view::npos; at = text.find(prefix_, at + 1)) {
        if (at > 0 && IsShaderNamePart(text[at - 1])) continue;
        size_t end = at + prefix_.size();
        while (end < text.size() && IsShaderNamePart(text[end])) ++end;
        names_.push_back(text.substr(at + prefix_.size(), end - at - prefix_.size()));
      }
    std::sort(names_.begin(), names_.end());
  }

  const std::string& prefix_;
  const std::string_view pending_;
  bool gathered_ = false;
  static inline std::vector<std::string_view>& names_ = *new std::vector<std::string_view>();
};

// The uniforms the item's maps in the chain name (those whose names end in its own suffix), by
// the names its texts give them, gathered once for an insert. Its storage is kept.
class ItemUniforms {
 public:
  explicit ItemUniforms(const std::string& suffix) : suffix_(suffix) {}

  bool Has(std::string_view name) {
    if (!gathered_) Gather();
    return std::binary_search(names_.begin(), names_.end(), name);
  }

 private:
  template <class Maps>
  void GatherOf(const Maps& maps) {
    for (const auto& map : maps)
      for (const auto& [key, value] : map) {
        const std::string_view name(key);
        if (name.size() > suffix_.size() && name.substr(name.size() - suffix_.size()) == suffix_)
          names_.push_back(name.substr(0, name.size() - suffix_.size()));
      }
  }
  void Gather() {
    gathered_ = true;
    names_.clear();
    const ImageFilterState& f = g_context.m_image_filter;
    for (const auto& maps : f.uniforms) GatherOf(maps);
    for (const auto& maps : f.uniforms_v2) GatherOf(maps);
    std::sort(names_.begin(), names_.end());
  }

  const std::string& suffix_;
  bool gathered_ = false;
  static inline std::vector<std::string_view>& names_ = *new std::vector<std::string_view>();
};

void AppendVariant(const Variant& v, const std::string& prefix, const std::string& suffix, const PartRenames& renames,
                   ItemNames& own, ItemUniforms& uniforms, std::string& out) {
  // What each name becomes in this insert: looked up once. A name it only uses is, in this order,
  // a uniform its item's maps gave, a name its item's earlier inserts declared, or what it is.
  enum Choice : uint8_t { kUnknown, kAsIs, kOwn, kOwnUniform, kRenamed };
  static auto& choices = *new std::vector<std::pair<Choice, const std::string*>>();
  choices.assign(v.names.size(), {kUnknown, nullptr});
  size_t at = 0;
  for (const Variant::Slot& s : v.slots) {
    out.append(v.text, at, s.at - at);
    at = s.at + s.length;
    auto& [choice, renamed] = choices[s.name];
    const Variant::Name& name = v.names[s.name];
    if (choice == kUnknown) {
      renamed = renames.Find(name.text);
      choice = renamed                                     ? kRenamed
               : name.declared                             ? kOwn
               : name.looked_up && uniforms.Has(name.text) ? kOwnUniform
               : name.looked_up && own.Has(name.text)      ? kOwn
                                                           : kAsIs;
    }
    if (choice == kRenamed) out.append(*renamed);
    else if (choice == kOwn) out.append(prefix).append(name.text);
    else if (choice == kOwnUniform) out.append(name.text).append(suffix);
    else out.append(name.text);
  }
  out.append(v.text, at, std::string::npos);
}

}  // namespace

void PartRenames::Add(std::string_view from, std::string_view to, std::string_view suffix) {
  for (size_t i = 0; i < used_; ++i)
    if (entries_[i].first == from) return;
  if (used_ == entries_.size()) entries_.emplace_back();
  entries_[used_].first.assign(from);
  entries_[used_].second.assign(to).append(suffix);
  ++used_;
}

const std::string* PartRenames::Find(std::string_view name) const {
  for (size_t i = 0; i < used_; ++i)
    if (entries_[i].first == name) return &entries_[i].second;
  return nullptr;
}

const std::string& OwnUniformSuffix(uint32_t realm) {
  static std::string& suffix = *new std::string();
  suffix.assign(kChainOwnUniformMark).append(OwnMark(realm));
  return suffix;
}

bool AppendPartText(std::string_view source, uint32_t realm, const PartRenames& renames, std::string& out,
                    std::string& why) {
  const ChainPartReading& r = KeptReadings().Of(source, LibraryGlslVersion());
  if (!r.refusal.empty()) {
    why = r.refusal;
    return false;
  }
  const std::string& prefix = OwnPrefix(realm);
  const std::string& suffix = OwnUniformSuffix(realm);
  ItemNames own(prefix, {});
  ItemUniforms uniforms(suffix);
  if (r.count == 1) {
    AppendVariant(r.variants[0], prefix, suffix, renames, own, uniforms, out);
    return true;
  }
  // The library's own lines around the two readings: the pass defines it or does not.
  out.append("\n#ifdef ").append(kChainOutsideFaces).append("\n");
  AppendVariant(r.variants[1], prefix, suffix, renames, own, uniforms, out);
  out.append("#else\n");
  AppendVariant(r.variants[0], prefix, suffix, renames, own, uniforms, out);
  out.append("#endif\n");
  return true;
}

bool PartEntry(std::string_view entry, uint32_t realm, std::string_view pending, std::string& out, std::string& why) {
  ShaderLexer lexer(entry);
  const ShaderToken name = lexer.Next();
  const bool one_name =
      name.kind == Kind::kName && lexer.Next().kind == Kind::kEnd && entry.find("//") == std::string_view::npos;
  if (!one_name) {
    why = "its entry \"" + std::string(entry) + "\" is no name";
    return false;
  }
  const std::string& prefix = OwnPrefix(realm);
  if (!ItemNames(prefix, pending).Has(name.text)) {
    why = "its entry " + std::string(name.text) + " names no function of its part";
    return false;
  }
  out.assign(prefix).append(name.text);
  return true;
}

}  // namespace kelo
