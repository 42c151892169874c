// What the removal and mask-blur passes share: their working targets (cleared when made or
// resized, so texels outside a face box never show an earlier frame's or another face's), the
// unit square and the face-box quad on "P_quad", and techniques kept by name and a digest of
// their texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class GLRenderTarget;
class GLTechnique;

namespace kelo::beautify {

// name at width x height (RGBA8), cleared to transparent black when it was made or resized; null
// when it could not be made.
std::shared_ptr<GLRenderTarget> ClearedPassTarget(const std::string& name, int width, int height);

// "g_beauty_vbo_v2" filled with the face box (its first 8 floats); 0 when it has fewer.
uint32_t FaceBoxQuad(const std::vector<float>& box);

// t drawn into target at width x height: over the whole target with the unit square, or over the
// face box (faceBox, a buffer of FaceBoxQuad) as two triangles of "g_pouch_fold_ebo".
bool DrawPassQuad(GLTechnique& t, GLRenderTarget& target, int width, int height, uint32_t faceBox);

// One pass's technique: made under role and a digest of key and both texts, with its varyings,
// when missing. The name is worked out again only when a text changes, so a warm frame neither
// hashes nor allocates for it.
class PassProgram {
 public:
  GLTechnique& Get(const char* role, const std::string* key, const std::string& vertex, const std::string& fragment,
                   std::initializer_list<const char*> varyings);

 private:
  std::string vertex_, fragment_, name_;
};

}  // namespace kelo::beautify
