#include "core/gl/gl_technique_by_text.h"

#include "utils/sha1.h"

namespace kelo {
namespace {

// What each technique under a key was built from. A technique replaced or gone under its key no
// longer matches its record.
struct Built {
  std::weak_ptr<GLTechnique> technique;
  std::string input;
};

// Only used on the GL thread under the global mutex, like the table of techniques.
std::map<std::string, Built, std::less<>>& Records() {
  static std::map<std::string, Built, std::less<>> records;
  return records;
}

TechniqueTable::iterator BuiltFrom(TechniqueTable& table, const std::string& key, std::string_view input) {
  const auto entry = table.find(key);
  if (entry == table.end() || !entry->second) return table.end();
  auto& records = Records();
  const auto record = records.find(key);
  if (record == records.end()) return table.end();
  if (record->second.technique.expired()) {
    records.erase(record);
    return table.end();
  }
  const bool same = record->second.technique.lock() == entry->second && record->second.input == input;
  return same ? entry : table.end();
}

}  // namespace

TechniqueTable::iterator FindTechniqueBuiltFrom(TechniqueTable& table, std::string& key, std::string_view prefix,
                                                std::string_view input, std::string_view hint, std::string& digest) {
  digest.clear();
  if (!hint.empty()) {
    key.assign(prefix).append(hint);
    if (const auto found = BuiltFrom(table, key, input); found != table.end()) return found;
  }
  digest = Algorithm::SHA1Digest(std::string(input));
  key.assign(prefix).append(digest);
  return BuiltFrom(table, key, input);
}

void NoteTechniqueBuiltFrom(const TechniqueTable::iterator& entry, std::string_view input) {
  Built& record = Records()[entry->first];
  record.technique = entry->second;
  record.input.assign(input);
}

}  // namespace kelo
