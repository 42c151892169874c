// Avatar mesh packages. The avatar mesh renderer replaces this definition with the one that
// builds the mesh component and its mesh object; until then a mesh package gets no assets.
#include "core/item_factory.h"
#include "utils/log.h"

namespace kelo {

void AddAvatarMeshAssets(CRawItem&) {
  KLOGW(LOG_MODULE_PIPE, "avatar.bin: avatar meshes are not available in this build");
}

}  // namespace kelo
