// The face-stage passes until the makeup and AR-mesh passes land: they draw nothing.
#include "modules/global/ar_mesh_before_all.h"
#include "modules/global/makeup_facewarp_pass.h"

void RenderMakeupAndFacewarp(int, int, const std::vector<std::pair<CRawItem*, DukValue*>>&, int,
                             const std::vector<DukValue>&, bool) {}
void RenderARMeshBeforeAll(void*, const std::vector<std::string>&, std::map<std::string, int>&, int, int,
                           std::vector<std::pair<CRawItem*, DukValue*>>&, std::vector<DukValue>&) {}
