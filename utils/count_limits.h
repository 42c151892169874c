// The counts scripts and packages give that size an allocation are checked against these limits
// before anything is allocated; a count above its limit is refused with a log line. Each is far
// above what an item uses and far below what would exhaust memory or hold a frame.
#pragma once

#include <cstdint>

namespace kelo {

// Weights of one blendshape set: a face or body rig has tens to a few hundred expressions.
inline constexpr int kMaxBlendShapeWeights = 1 << 16;

// Elements library code reads from one script array or array-like object ("length"): a sparse
// array's length costs its script nothing, but reading it would allocate and walk every element.
// Also the elements of one array it makes for a script (a byte of a package entry, a number of a
// result): each is a native step that no budget stops.
inline constexpr uint32_t kMaxScriptArrayLength = 1u << 22;

// Bytes of a GL buffer a script has made without data (the store GL allocates for it).
inline constexpr uint32_t kMaxScriptBufferBytes = 64u << 20;

// GL objects one item's scripts hold through "gl" and "ngl" (textures, buffers, framebuffers,
// renderbuffers, programs, shaders, and the named targets, techniques and buffers they asked
// for), and the bytes of storage those hold (texture levels, buffer stores, renderbuffers, named
// targets): a call that would go past either is a script error.
inline constexpr uint32_t kMaxItemGLObjects = 4096;
inline constexpr uint64_t kMaxItemGLBytes = uint64_t{256} << 20;

// Shader text a script or package hands the GL driver's compiler (core/gl/shader_text_check.h),
// refused past any of these before the driver sees it. The compiler recurses once per level of an
// expression or statement (each operator in a row, call, index, field, bracket, block, control
// statement or `else if` link within another, constant or not) and of structures within
// structures a variable holds, taking up to 545 bytes of stack a level on Mesa after 8 KiB: 64
// levels need about 43 KiB, within the 64 KiB a thread has left wherever a script may call the
// library (a fresh 256 KiB thread overflows from about 480 calls within calls, 590 terms of
// x+x+..., 400 `else if` links or 1,000 structures within structures). The library's and the
// examples' shaders reach 17 levels, 2,461 tokens and 13.8 KiB; the compiler's time and memory
// grow with the tokens it gets once macros are expanded and functions inlined.
inline constexpr uint32_t kMaxShaderTextBytes = 128u << 10;
// Uniforms one technique keeps from what scripts set on it, and that the snippets items insert into
// one frame's image-filter chain (one program) may name, and the values one uniform keeps: far
// above what a program's shaders can declare, which GL bounds in components a stage.
inline constexpr uint32_t kMaxProgramUniforms = 4096;
inline constexpr int32_t kMaxUniformFloats = 16384;
inline constexpr uint32_t kMaxShaderExpressionDepth = 64;
inline constexpr uint32_t kMaxShaderTokens = 32u << 10;
// Components (floats, ints, each element and member) the text's arrays and structures hold: its
// own (globals, locals, parameters, inputs and outputs), which Mesa lowers element by element (a
// local array of 1,024 floats indexed by a variable takes 0.4 s to compile for drawing, and the
// time grows with the square of its size; 2 x 10^8 elements take 6 s and 1.6 GB to link), and the
// uniforms and buffer blocks the host fills, past which the driver refuses the program quickly.
// The library's and the examples' shaders hold at most 45 and 984.
inline constexpr uint64_t kMaxShaderVariableComponents = 1024;
inline constexpr uint64_t kMaxShaderUniformComponents = 64u << 10;
// What a build of an item's program in the shader trial process (core/gl/shader_trial.h) may hold
// above what that process holds idle: the driver's memory over a text, the time over it bounded
// by the item's budget. The beauty example's programs take about 15 MB there.
inline constexpr uint64_t kMaxShaderTrialBytes = uint64_t{256} << 20;
// The GL storage charged for what the driver keeps of a compiled shader and of a linked program
// (which keeps its shaders): a part of its own and a part a token of their text. Mesa keeps about
// 35 KiB and 170 to 230 bytes a token of a shader, about 500 KiB and 0.4 to 4 KiB a token of a
// program, most for matrix and texture work.
inline constexpr uint64_t kCompiledShaderBytes = 32u << 10;
inline constexpr uint64_t kCompiledShaderBytesPerToken = 256;
inline constexpr uint64_t kLinkedProgramBytes = 512u << 10;
inline constexpr uint64_t kLinkedProgramBytesPerToken = 2048;

// Rigid bodies and joints one item's scripts hold in its physics world, which steps them all every
// frame: a call that would go past it is a script error.
inline constexpr uint32_t kMaxItemPhysicsObjects = 2048;
// Overlapping pairs an item's physics world may make for each of its bodies: past that no pair is
// made (those bodies pass through each other), so a step's contacts and solver work, and what the
// world holds, stay bounded however the bodies pile up.
inline constexpr uint32_t kMaxPhysicsPairsPerBody = 8;
// A physics text a script or a package gives (rigid bodies, joints, a frame's skeleton): at most
// kMaxItemPhysicsObjects descriptions of some 30 values and a few hundred bytes each (its fields,
// position, turn and size), or a skeleton of 8,192 bones of a dozen values each (its item, memory
// index and eight halves), with room for the longest names and any layout.
inline constexpr uint32_t kMaxPhysicsTextBytes = 4u << 20;
inline constexpr uint32_t kMaxPhysicsTextValues = 1u << 17;

// Bytes of one string, and of one buffer (ArrayBuffer, typed array, Buffer), the script engine
// holds: a longer one is refused with a RangeError, so that no single call ('x'.repeat(2 ** 31),
// the join of a sparse array of length 2^32 - 1) asks for gigabytes. The copied engine takes them
// from here.
inline constexpr uint32_t kMaxEngineStringBytes = 16u << 20;
inline constexpr uint32_t kMaxEngineBufferBytes = 16u << 20;

// How deep the arrays and objects (or other nested parts: a skeleton's joints) of a text read from a
// package or handed by a script may nest: every reader refuses a deeper text before it builds
// anything (utils/json_read.h for JSON; the engine's JSON.parse and CBOR.decode take it from
// script/script_recursion.h), so nothing made from such a text (a copy, a conversion, a
// comparison, a destructor) recurses deeper. The examples nest at most 8 levels. The costliest
// recursions over one (JsonCpp's reader, a copy of a JSON value) take up to 400 bytes a level on
// the release build and 1.7 KiB under the sanitizers: 64 levels, 25 KiB and 110 KiB, stay within
// what a script's call leaves of its thread's stack (script/script_recursion.h).
inline constexpr int kMaxNestingDepth = 64;

// Values one copy between realms may make (a value and each of its parts count one), and how deep
// its arrays and objects may nest: a value that holds itself reaches the depth and is refused.
inline constexpr uint32_t kMaxCopiedValues = 1u << 20;
inline constexpr int kMaxCopiedDepth = 64;

// Bytes the script engine holds for one item's realm (what its script made: objects, strings,
// buffers, compiled code, its own globals and the library's, what the library's natives made for
// it, and what it still holds that items gone made), and for every realm and the library's own
// script values together, each block as the system allocator holds it. An item's allocation past
// either is the engine's out-of-memory error in the call that asked for it; an item whose realm
// would not fit below the second is refused before any of its script runs.
inline constexpr uint64_t kMaxRealmScriptBytes = uint64_t{256} << 20;
inline constexpr uint64_t kMaxScriptHeapBytes = uint64_t{1} << 30;
// Bytes of the library's own realm: the engine's built-ins, the library's globals, classes and
// the values it keeps between calls, a few megabytes, whatever the number of items. It is held to
// this alone, not to the heap's total, so items that fill the heap never refuse the library's
// work for the others: the heap holds at most the two together.
inline constexpr uint64_t kMaxLibraryScriptBytes = uint64_t{64} << 20;

// Pass keys one item's Preprocess may give a frame, and the bytes of each: the item is called once
// a face for each of its keys in every pass, and the frame keeps the keys' texts until it ends.
// Examples give one or two keys of a few bytes.
inline constexpr uint32_t kMaxItemPassKeys = 64;
inline constexpr uint32_t kMaxPassKeyBytes = 256;

// Bytes of a uniform's name a script gives a technique: a GLSL identifier, which may not be longer.
inline constexpr uint32_t kMaxUniformNameBytes = 1024;

// Bytes of a name an item hands the driver to find or keep: an attribute's location bound or asked
// for, a uniform's location asked for. GLSL ES 3.00 allows an identifier 1,024 characters, and
// WebGL 2 refuses a longer name at each of these calls, so no shader has one.
inline constexpr uint32_t kMaxGLSLNameBytes = 1024;
// Names bound to the attribute locations of one program: the driver keeps each until the program
// is deleted, whether the program's shaders use it or not. A program has at most 16 attributes
// (GL's least, and llvmpipe's, maximum), so many more names are never read.
inline constexpr uint32_t kMaxProgramBoundNames = 256;
// Bytes of a name an item gives the library's named objects (ngl's render targets, techniques and
// buffers), which its table keeps as long as the object: the names packages use are a few words.
inline constexpr uint32_t kMaxObjectNameBytes = 256;
// Bytes of the text of one log entry. An entry may carry an item's texts (an error's message and
// stack, a console line, a shader's info log) and a host's reader takes each line whole: a longer
// text is cut here, and the entry says how many bytes were cut.
inline constexpr uint32_t kMaxLogEntryBytes = 16u << 10;

}  // namespace kelo
