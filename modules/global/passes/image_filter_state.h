// The image-filter snippets and uniform maps that items insert during a frame and the input
// image pass consumes (KeloContext::m_image_filter).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class GLTechnique;

// Empties the accumulated snippets and uniform maps and the renaming counter.
void ResetImageFilterShader();

namespace kelo {

// ResetImageFilterShader without its log line; the staged warp snippet stays. The float maps'
// storage is kept for the next inserts.
void ClearImageFilterChain();

// Appends id to the chain's filter id text and notes where it stands, so that HasFilterId
// compares whole ids, never a part of the joined text. HasFilterId answers for the caller's own
// ids only: those its item's part of the chain holds while its callback is open, the library's
// own (inserted with no callback open) otherwise; no item's id changes what another inserts.
void AppendFilterId(const std::string& id);
bool HasFilterId(const std::string& id);

// The value list of name in map, added when missing: with a node of the chain's spare storage
// when there is one, so that a map refilled every frame allocates nothing once warm.
std::vector<float>& UniformSlot(std::map<std::string, std::vector<float>>& map, const std::string& name);
// The same for a name that is not a std::string yet: it is looked up through kept storage, so a
// long constant name makes no temporary text.
std::vector<float>& UniformSlot(std::map<std::string, std::vector<float>>& map, std::string_view name);
std::vector<float>& UniformSlot(std::map<std::string, std::vector<float>>& map, const char* name);
// The map's nodes go to the spare storage; the map is left empty.
void RecycleUniforms(std::map<std::string, std::vector<float>>& map);
// An empty text with the storage of one the chain consumed (none when there is no such text),
// one that holds room characters when there is one; RecycleText gives a text's storage back.
std::string SpareText(size_t room = 0);
void RecycleText(std::string&& text);

// The parts of the chain are its items': what each item's callback inserted. While an item's
// callback is open (the outermost one, StoppedPartUndone), what is inserted is its part; a draw of
// the chain in it takes the chain as every draw does, and the chain it took is kept until the
// callback ends. Closed as stopped, its part goes, and so does the rest of its item's parts; the
// chain a draw in it took is the chain again, without them, for the passes after it. Only one is
// open at a time.
void OpenChainPart(uint32_t realm);
void CloseChainPart(bool stopped);
uint32_t OpenChainPartRealm();

// Every part an item of `realm` inserted into the chain goes, the other items' parts kept as they
// are: its part of the frame stopped, or failed, before the chain's draw.
void TakeBackPartsOf(uint32_t realm);
// The parts the chain holds now, in the order they were inserted: whose each is.
size_t ChainPartCount();
uint32_t ChainPartRealm(size_t part);
// The text and the uniforms the item's parts hold now.
size_t ChainPartBytesOf(uint32_t realm);
size_t ChainPartUniformsOf(uint32_t realm);

// The chain as it is now set aside, and only the parts of `realm` left in it; then the whole
// chain back as it was set aside. One at a time.
void SetChainAsideBut(uint32_t realm);
void PutChainBack();

// How many items share the frame's chain: each may fill its share of the room one program has,
// so that no item's part leaves no room for another's.
void SetChainShares(size_t items);
size_t ChainShares();

// The colour inserts' uniform maps: script values, then float lists.
void ApplyColorFilterUniforms(GLTechnique& t);
// The warp inserts' maps: float lists (without the CPU-warp maps, whose values are no
// uniforms), then script values.
void ApplyWarpFilterUniforms(GLTechnique& t);

}  // namespace kelo
