// The face stage of a frame: makeup filters, the input image per face and the items' face warps.
#pragma once

#include <utility>
#include <vector>

#include "script/duk_value.h"

class CRawItem;

void RenderMakeupAndFacewarp(int width, int height, const std::vector<std::pair<CRawItem*, DukValue*>>& activeItems,
                             int outFormat, const std::vector<DukValue>& faceParams, bool alreadyDone);
