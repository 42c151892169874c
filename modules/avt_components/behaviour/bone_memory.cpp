/*
 * Gives the library's bone floats a shared view that owns the memory, and copies them into a float
 * texture on request. Each upload asks for the texture's GL name again, since the GL object may
 * have been released in between.
 */
#include "modules/avt_components/behaviour/bone_memory.h"

#include "core/api/kelo_animator_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_texture.h"

namespace Controller {

namespace {

constexpr int kTexelsPerBone = 3;  // one RGBA32F texel per matrix row
constexpr int kWrapClampToEdge = 0;
constexpr int kNoMipmap = 0;
constexpr int kFloat32 = 1;
constexpr int kRgba = 4;

}  // namespace

// The owner holds a null pointer, but shared_ptr still runs its deleter when the last copy goes,
// which deletes the library memory. A vector of 24 floats gives a boneCount of 2.
BoneMemory::BoneMemory(uint32_t memoryUid, std::vector<float>& floats, int32_t maxBones)
    : data(std::make_shared<NativeTypedArray<float>>(
          floats.data(), floats.size(),
          std::shared_ptr<void>(nullptr, [memoryUid](void*) { DeleteBoneAnimationMemory(memoryUid); }))),
      boneCount(uint32_t(floats.size() / kFloatsPerBone)),
      memoryUid(memoryUid),
      maxBones(maxBones) {}

BoneMemory::~BoneMemory() = default;

void BoneMemory::ReleaseGLResources() {
  if (texture) texture->releaseGL();
}

void BoneMemory::AnimationDataToTexutre() {
  if (boneCount == 0) return;
  const int height = int(boneCount);
  if (!texture) {
    const size_t bytes = size_t(boneCount) * kFloatsPerBone * sizeof(float);
    std::shared_ptr<uint8_t> pixels(new uint8_t[bytes](), std::default_delete<uint8_t[]>());
    texture = std::make_shared<GLTexture>("AnimationDeform", pixels, kTexelsPerBone, height, kWrapClampToEdge,
                                          kNoMipmap, kFloat32, kRgba);
    texture->setLazy();
  }
  const uint32_t name = texture->GetTexture(0, true);
  if (name == 0) return;
  glBindTexture(GL_TEXTURE_2D, name);
  // Three RGBA texels of 4 floats each take the 12 floats of a bone, so the data goes up without
  // repacking.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTexelsPerBone, height, GL_RGBA, GL_FLOAT, data->data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace Controller
