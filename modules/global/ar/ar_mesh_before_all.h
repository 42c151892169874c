// AR meshes drawn onto the camera image before the face stage changes it: the raw input copied
// into the first face-chain target, each item's "RenderARMesh" for every face and each of its pass keys, and
// the raw-input globals pointed at that target for the face stage.
#pragma once

#include <memory>
#include <vector>

#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/render_pass_support.h"

class GLRenderTarget;

void RenderARMeshBeforeAll(void* itemFaceMasks, const kelo::PassKeys& passKeys, int width, int height,
                           ActiveItems& activeItems, std::vector<DukValue>& faceParams);

// The items are called only while the frame flags carry kFrameRenderPasses; a failing call is logged
// and the pass goes on with the next key.
void RenderARmeshBeforeFaceWarp(const std::vector<std::shared_ptr<GLRenderTarget>>& chainTargets, void* itemFaceMasks,
                                ActiveItems& activeItems, const kelo::PassKeys& passKeys,
                                std::vector<DukValue>& faceParams, int width, int height);
