/*
 * Looks up techniques in a table by key, but returns one only if the input recorded on it equals
 * the requested input in full. A key match alone, whether from a hint or a digest, therefore
 * counts as a miss when the texts differ. On a miss the caller makes the technique and records its
 * input, which later lookups depend on.
 */
#include "core/gl/gl_technique_by_text.h"

#include <charconv>

#include "utils/sha1.h"

namespace kelo {
namespace {

// A missing key, a null technique and one with no recorded input all give end().
TechniqueTable::iterator BuiltUnder(TechniqueTable& table, const std::string& key, std::string_view input) {
  const auto entry = table.find(key);
  return entry != table.end() && BuiltFrom(entry->second.get(), input) ? entry : table.end();
}

}  // namespace

void DescribeTexts(std::string& into, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, text.size()).ptr;
    // The length prefix keeps boundaries distinct: "ab", "c" gives 2:ab1:c, while "a", "bc" gives
    // 1:a2:bc.
    into.append(digits, end).append(1, ':').append(text);
  }
}

bool Describes(std::string_view description, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, text.size()).ptr;
    const std::string_view length(digits, size_t(end - digits));
    if (!description.starts_with(length)) return false;
    description.remove_prefix(length.size());
    if (!description.starts_with(':')) return false;
    description.remove_prefix(1);
    if (!description.starts_with(text)) return false;
    description.remove_prefix(text.size());
  }
  // Leftover characters mean the description holds more texts than were passed.
  return description.empty();
}

TechniqueTable::iterator FindTechniqueBuiltFrom(TechniqueTable& table, std::string& key, std::string_view prefix,
                                                std::string_view input, std::string_view hint, std::string& digest) {
  digest.clear();
  if (!hint.empty()) {
    // Neither prefix nor hint may view key, which is overwritten here and again after a failed
    // hint.
    key.assign(prefix).append(hint);
    if (const auto found = BuiltUnder(table, key, input); found != table.end()) return found;
  }
  digest = Algorithm::SHA1Digest(std::string(input));
  key.assign(prefix).append(digest);
  return BuiltUnder(table, key, input);
}

const std::shared_ptr<GLTechnique>* TechniqueBuiltUnder(TechniqueTable& table, const std::string& key,
                                                        std::string_view input) {
  const auto entry = BuiltUnder(table, key, input);
  return entry == table.end() ? nullptr : &entry->second;
}

const std::shared_ptr<GLTechnique>& PutTechniqueBuilt(TechniqueTable& table, const std::string& key,
                                                      std::string_view input, std::shared_ptr<GLTechnique> made) {
  made->builtFrom.emplace(input);
  // An existing entry is replaced, so a stale technique loses the table's reference; made must not
  // be null.
  std::shared_ptr<GLTechnique>& entry = table[key];
  entry = std::move(made);
  return entry;
}

// The entry must be dereferenceable and hold a technique, as neither is checked.
void NoteTechniqueBuiltFrom(const TechniqueTable::iterator& entry, std::string_view input) {
  entry->second->builtFrom.emplace(input);
}

}  // namespace kelo
