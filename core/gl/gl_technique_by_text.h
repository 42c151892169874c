// The techniques the library builds from texts, found again only for the same texts: each keeps
// the library's own description of what it was built from, and an entry under the key that was
// built from anything else (other texts, or a script's calls) is made again from these. A digest
// a script names is a hint, taken only when the technique under it was built from the same input.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/gl/gl_script_technique.h"

namespace kelo {

using TechniqueTable = std::map<std::string, std::shared_ptr<GLTechnique>>;

// Appends the texts to into, each after its length, so that no other list of texts reads the same.
void DescribeTexts(std::string& into, std::initializer_list<std::string_view> texts);
// Whether description is what DescribeTexts makes of the texts, read in place.
bool Describes(std::string_view description, std::initializer_list<std::string_view> texts);

// Whether the library built the technique from input.
inline bool BuiltFrom(const GLTechnique* technique, std::string_view input) {
  return technique && technique->builtFrom && *technique->builtFrom == input;
}

// The entry of table built from `input` under `prefix`, or table's end when there is none: `key`
// is left as the key it is (or is to be) under, prefix + hint when the hint served, else prefix +
// the library's digest of input, which `digest` then holds (empty when the hint served).
TechniqueTable::iterator FindTechniqueBuiltFrom(TechniqueTable& table, std::string& key, std::string_view prefix,
                                                std::string_view input, std::string_view hint, std::string& digest);
// The entry's technique was just made from input.
void NoteTechniqueBuiltFrom(const TechniqueTable::iterator& entry, std::string_view input);

// The entry under key when the library built its technique from input, else null.
const std::shared_ptr<GLTechnique>* TechniqueBuiltUnder(TechniqueTable& table, const std::string& key,
                                                        std::string_view input);
// Puts made, built from input, under key in the place of whatever was there.
const std::shared_ptr<GLTechnique>& PutTechniqueBuilt(TechniqueTable& table, const std::string& key,
                                                      std::string_view input, std::shared_ptr<GLTechnique> made);

// The entry under key when the library built its technique from input; else the one make() gives
// (a shared GLTechnique with its texts set) takes the entry's place. The entry stays while the
// table holds it.
template <class Make>
const std::shared_ptr<GLTechnique>& TechniqueUnder(TechniqueTable& table, const std::string& key,
                                                   std::string_view input, Make&& make) {
  if (const std::shared_ptr<GLTechnique>* built = TechniqueBuiltUnder(table, key, input)) return *built;
  return PutTechniqueBuilt(table, key, input, make());
}

// The one make() gives, marked as the library's, so its program never goes to the shader trial.
template <class Make>
std::shared_ptr<GLTechnique> LibraryMade(Make& make) {
  std::shared_ptr<GLTechnique> made = make();
  made->MarkLibraryText();
  return made;
}

// As TechniqueUnder, for a technique of the library's own texts.
template <class Make>
const std::shared_ptr<GLTechnique>& LibraryTechniqueUnder(TechniqueTable& table, const std::string& key,
                                                          std::string_view input, Make&& make) {
  return TechniqueUnder(table, key, input, [&make] { return LibraryMade(make); });
}

// A technique of the library's own texts under its name. A warm call compares the texts with what
// the technique was built from in place: it copies and allocates nothing.
template <class Make>
const std::shared_ptr<GLTechnique>& TechniqueNamed(TechniqueTable& table, const std::string& name,
                                                   std::initializer_list<std::string_view> texts, Make&& make) {
  if (const auto entry = table.find(name);
      entry != table.end() && entry->second && entry->second->builtFrom && Describes(*entry->second->builtFrom, texts))
    return entry->second;
  std::string input;
  DescribeTexts(input, texts);
  return PutTechniqueBuilt(table, name, input, LibraryMade(make));
}

// A technique of kind for each list of texts, under kind and the texts' description.
template <class Make>
const std::shared_ptr<GLTechnique>& TechniqueOfTexts(TechniqueTable& table, std::string_view kind,
                                                     std::initializer_list<std::string_view> texts, Make&& make) {
  static auto& key = *new std::string();
  key.assign(kind).push_back('\n');
  DescribeTexts(key, texts);
  return TechniqueUnder(table, key, key, std::forward<Make>(make));
}

}  // namespace kelo
