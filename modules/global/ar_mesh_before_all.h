// AR meshes that the items draw before the face warp.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "script/duk_value.h"

class CRawItem;

void RenderARMeshBeforeAll(void* itemFaceMasks, const std::vector<std::string>& passKeys,
                           std::map<std::string, int>& passKeyToItem, int width, int height,
                           std::vector<std::pair<CRawItem*, DukValue*>>& activeItems,
                           std::vector<DukValue>& faceParams);
