// An insert into the frame's filter chain read as a text of its own (modules/global/passes/
// chain_part_text.h joins it to the chain): bounded as shader text is, preprocessed alone by
// glslang's preprocessor with the library's defines where it tests them, refused where it would
// reach past itself, and cut into what a rename may change: each name it uses, and whether it
// declares that name at its top level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// What the library makes an item's own names of: this, the item's mark, '_', the name.
inline constexpr std::string_view kChainOwnPrefix = "kelo_";
// What it makes the uniforms an item's maps name of: the name, this, the item's mark. A suffix,
// and one that begins with no '_', so that the prefixes the chain's maps type their uniforms by
// ("tex_", "arrfloat_", "SF_", ...) neither go nor come ("tex" stays a float).
inline constexpr std::string_view kChainOwnUniformMark = "Kelo";
// The define the input image pass gives the chain it draws beyond the faces' rectangle
// (modules/global/passes/face_region_split.h): a part that tests it is read with it and without.
inline constexpr std::string_view kChainOutsideFaces = "OUTSIDE_FACES";

// One reading of a part (with the library's defines or without them): its text as the chain holds
// it, each name a rename may change a slot of.
struct ChainPartVariant {
  struct Slot {
    uint32_t at, length, name;
  };
  struct Name {
    std::string_view text;  // into `text`
    bool declared;          // at its top level
    bool looked_up;         // used, and maybe declared by an earlier insert of the item
  };
  std::string text;
  std::vector<Slot> slots;
  std::vector<Name> names;
};

struct ChainPartReading {
  std::string refusal;  // why it is refused; empty when it is not
  // Without the library's defines, and with them where the part tests them.
  ChainPartVariant variants[2];
  size_t count = 0;
  size_t bytes = 0;  // what the reading holds
};

// Reads a part's text whole, as a text of GLSL `version`.
void ReadChainPart(std::string_view source, int version, ChainPartReading& r);

namespace testing {
// How many texts have been read since the process began.
uint64_t ChainPartsRead();
}  // namespace testing

}  // namespace kelo
