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
// compares whole ids, never a part of the joined text.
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

// Where the chain stands, so that what is inserted after it can be taken back (the inserts of a
// part that stopped before its draw). A consumer that drew the chain since took it all: what was
// inserted after that goes.
class ImageFilterMark {
 public:
  ImageFilterMark();
  ~ImageFilterMark();
  ImageFilterMark(const ImageFilterMark&) = delete;
  ImageFilterMark& operator=(const ImageFilterMark&) = delete;
  void TakeBack();
  // What was inserted since the mark is the part of the item of `realm`, taken back whole with
  // TakeBackPartsOf while the chain holds it.
  void Keep(uint32_t realm) const;

 private:
  friend void TakeBackPartsOf(uint32_t realm);
// The parts the chain holds now, in the order they were inserted: whose each is.
size_t ChainPartCount();
uint32_t ChainPartRealm(size_t part);
  uint64_t generation_;
  size_t texts_[5];
  size_t maps_[2];
  size_t float_maps_[2];
  size_t ids_;
  int inserted_;
  std::string warp_call_;  // from the chain's spare storage, given back
  bool bounds_any_;
  float bounds_[4];
};

// Every part an item of `realm` inserted into the chain (ImageFilterMark::Keep) goes, the other
// items' parts kept as they are: its part of the frame stopped before the chain's draw.
void TakeBackPartsOf(uint32_t realm);
// The parts the chain holds now, in the order they were inserted: whose each is.
size_t ChainPartCount();
uint32_t ChainPartRealm(size_t part);

// The colour inserts' uniform maps: script values, then float lists.
void ApplyColorFilterUniforms(GLTechnique& t);
// The warp inserts' maps: float lists (without the CPU-warp maps, whose values are no
// uniforms), then script values.
void ApplyWarpFilterUniforms(GLTechnique& t);

}  // namespace kelo
