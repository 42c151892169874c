// Each insert into the frame's filter chain is read as a text of its own before it joins the one
// program text the chain's consumers build (the items' texts one after another, the library's own
// shader after them). It is preprocessed alone (chain_part_reading.h), so a macro it
// defines is expanded in it and ends with it, and what it tests it tests as a text of its own,
// with the macros the library's text around it defines (OUTSIDE_FACES where the pass defines it).
// It is refused where it would speak of the text after it: a #version, #extension, #pragma or
// #line, brackets that do not pair, a declaration left open at its end, a block of the program's
// interface, a character GLSL has no use for, a name the library makes of other parts' names, and
// a declaration of a name GLSL keeps (gl_ names, built-in functions). Every name it declares at
// its top level (functions, globals, constants, structures) is its item's own in the spliced
// text: "kelo_" + the item's place in the frame's list + "_" + the name, which the item's later
// inserts name too. So is every uniform its item's maps name (OwnUniformSuffix): the insert's own
// map's, wherever its text names them, and its item's earlier maps', where its text only uses the
// name. The other names it only uses (the library's uniforms, the built-ins) stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelo {

// The names an insert gives beside its declarations: its uniforms' (renamed, or kept as its caller
// named them) and its entry's; they come before its own. An entry once made is kept, so a uniform
// named like one of the fixed names keeps its uniform rename; the storage serves every insert.
class PartRenames {
 public:
  void Clear() { used_ = 0; }
  // from becomes to + suffix.
  void Add(std::string_view from, std::string_view to, std::string_view suffix);
  const std::string* Find(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  size_t used_ = 0;
};

// What the names of the uniforms the maps of the item of `realm` set end in within the chain:
// "Kelo" + its place in the frame's list (as its own names begin). Its storage is kept.
const std::string& OwnUniformSuffix(uint32_t realm);

// The insert's text as the chain holds it, appended to `out`, for the item of `realm` (0: the
// library's own inserts): false, with nothing appended and why in `why` ("it holds #version, ..."),
// when it is refused. What reading a text finds is kept for the next insert of the same text.
bool AppendPartText(std::string_view source, uint32_t realm, const PartRenames& renames, std::string& out,
                    std::string& why);

// The function an insert or an enable names as its entry (a name, block comments around it) as
// the chain calls it: the item's own function of that name, declared by its earlier inserts or by
// `pending` (the insert's own text as the chain will hold it). False, with why, when it is no name
// or names none of the item's.
bool PartEntry(std::string_view entry, uint32_t realm, std::string_view pending, std::string& out, std::string& why);

}  // namespace kelo
