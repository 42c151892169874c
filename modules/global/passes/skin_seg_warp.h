// The skin-segmentation mask drawn through the input image pass's warp into the ping-pong pair
// "sg_warp_rtt1" / "sg_warp_rtt2", so the skin filters act on the warped skin.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

// Returns the warped mask's texture; 0 (nothing drawn) while no skin mask or size is set.
uint32_t WarpSkinSeg(int width, int height, const std::string& warpVertexShader, glm::vec4 ar_mat, int vertexCount,
                     int triangleCount, bool screenQuad);
