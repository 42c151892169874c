// The state of the host's draw that selects which build of a program the driver makes for it
// (shader_trial_protocol.h's DrawState, TextureStates and AttributeStates), read from the current
// context at the draw: its framebuffer's formats, the blend, masks and tests, the texture each
// sampler of the program reads and how, and each attribute's source and format. What of the
// program the reading needs (its samplers and attributes) is read once, after its link.
//
// Only what the context can be asked without a GL error (which is the item's or the host's to
// read) is asked; what a context cannot have stays as the trial's defaults.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/gl/gl_stand_in_textures.h"
#include "core/gl/shader_trial_protocol.h"

namespace kelo::trial {

// A linked program's samplers and attributes, as far as the protocol carries them.
struct ProgramInputs {
  struct Sampler {
    char name[TextureState::kNameBytes] = {};
    uint32_t target = 0;   // the texture target its type reads
    SamplerReads reads = SamplerReads::kFloat;
    int32_t location = -1;
  };
  struct Attribute {
    char name[AttributeState::kNameBytes] = {};
    uint32_t location = 0;
    ConstantKind kind = ConstantKind::kFloat;
  };
  std::vector<Sampler> samplers;
  std::vector<Attribute> attributes;
  // False when it has more, or longer names, than the protocol carries: its draws cannot be tried.
  bool fits = true;
};
ProgramInputs ReadProgramInputs(uint32_t program);

// What selects the driver's build of a draw, without names (the program's inputs give them by
// index): read into place, compared by its bytes.
struct DrawKey {
  DrawState state;
  TextureState textures[kMaxTextureStates];
  AttributeState attributes[kMaxAttributeStates];

  bool operator==(const DrawKey& other) const;
};

// The parts of the state a draw's key reads, each read again only once a GL call may have changed
// it (core/gl/gl_call_gate.h tells which).
enum DrawStateParts : uint32_t {
  kFixedPart = 1u << 0,      // blend, masks, tests, enables
  kTargetPart = 1u << 1,     // the framebuffer and its attachments' formats
  kTexturesPart = 1u << 2,   // what each unit has bound, and those textures' state
  kVertexPart = 1u << 3,     // the attributes' sources and formats
  kAllParts = (1u << 4) - 1,
};

// The texture unit a sampler of a program reads, -1 past the context's units.
int32_t UnitOf(uint32_t program, const ProgramInputs::Sampler& sampler);

// Reads the parts of `key` named in `parts` for a draw of `program` with these inputs. An
// attribute that takes its constant value has it given again in the form of its declared kind, so
// that the driver's build does not depend on which call set it.
void ReadDrawKey(uint32_t program, const ProgramInputs& inputs, uint32_t parts, DrawKey& key);

// The request's description of a draw: the key with the inputs' names.
struct DrawDescription {
  DrawState state = DrawState::Defaults();
  std::vector<TextureState> textures;
  std::vector<AttributeState> attributes;
};
DrawDescription Describe(const DrawKey& key, const ProgramInputs& inputs);

// Whether the context has sampler objects.
bool Samplers();

}  // namespace kelo::trial
