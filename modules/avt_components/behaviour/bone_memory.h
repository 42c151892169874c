// The skinning matrices of one bone map of an avatar: three rows of each bone's delta matrix,
// bone after bone in bone-map index order, living in the animation library's bone memory and
// read by the mesh renderer in place, or through a float texture of 3 x bones texels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/avt_components/instance/gl_releasable.h"
#include "script/dukglue/native_typed_array.h"

class GLTexture;

namespace Controller {

class BoneMemory : public GLReleasable {
 public:
  static constexpr int kFloatsPerBone = 12;

  // Views the library memory's floats, which stay where they are while the memory lives (it is
  // only ever filled with 12 floats a bone), and takes the memory over: it is deleted when the
  // record and every copy of `data` are gone, so no view outlives the floats it reads.
  // `maxBones` is the scene's skeleton limit.
  BoneMemory(uint32_t memoryUid, std::vector<float>& floats, int32_t maxBones);
  ~BoneMemory() override;
  BoneMemory(const BoneMemory&) = delete;
  BoneMemory& operator=(const BoneMemory&) = delete;

  // Drops the texture's GL object, keeping the texture; it is made again on its next use.
  void ReleaseGLResources() override;

  // Uploads the floats into the texture "AnimationDeform" (made on the first call): texel
  // (x, y) is row x of bone y. Nothing more when it gets no GL object.
  void AnimationDataToTexutre();

  // The library's floats; the view (and each copy of it) keeps the library memory alive.
  std::shared_ptr<NativeTypedArray<float>> data;
  uint32_t boneCount = 0;
  uint32_t memoryUid = 0;
  int32_t refCount = 1;    // merges of the bone map still in force
  std::shared_ptr<GLTexture> texture;
  int32_t maxBones = 0;
};

}  // namespace Controller
