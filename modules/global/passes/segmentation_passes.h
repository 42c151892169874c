// Background and green-screen segmentation passes run inside the input image pass: the masks
// follow the frame's face-shape warp (screen quad or warp grid), the background mask is eroded,
// blurred and composed through the item's shaders, and the composition is drawn back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

class GLTechnique;
struct BgSegFilterState;
struct GreenScreenFilterState;

namespace kelo::segmentation {

extern const char kMaskWarpFragmentShader[];  // samples tex_segmentation at the warped coordinate

// The library's technique of name and the two sources, found again only for those sources and
// built from them when missing; a warm look-up makes no text.
GLTechnique& TechniqueFor(const char* name, std::string_view vertexShader, std::string_view fragmentShader);

// Warps source into targets[index] of a ping-pong pair (width x height) on the screen quad or
// the warp grid, then flips index; returns the target's texture. Used by every mask warp.
uint32_t WarpMaskInto(const std::vector<std::string>& targets, int& index, uint32_t source, int width, int height,
                      const std::string& warpVertexShader, std::string_view fragmentShader, const glm::vec4& ar_mat,
                      int vertexCount, int triangleCount, bool screenQuad, const char* quadTechnique);

// Mask source of a warp: the handed-in mask, or for a later face the other target of the pair.
uint32_t MaskSource(const std::vector<std::string>& targets, int index, uint32_t handedIn);

}  // namespace kelo::segmentation

// Draws the segmentation filters the pass shows (kept_filters.h): each record's in turn.
void DoBackSegment_GreenScreen(int, const std::string& warpVertexShader, glm::vec4 ar_mat, int vertexCount,
                               int triangleCount, bool screenQuad);
// The steps of one record's filters.
uint32_t BgSegmentWarpMask(BgSegFilterState& bg, int width, int height, const std::string& warpVertexShader,
                           const std::string& warpFragmentShader, glm::vec4 ar_mat, int vertexCount,
                           int triangleCount, bool screenQuad);
uint32_t GreenWarpMask(GreenScreenFilterState& green, int width, int height, const std::string& warpVertexShader,
                       glm::vec4 ar_mat, int vertexCount, int triangleCount, bool screenQuad);
uint32_t BgSegmentDealMask(const BgSegFilterState& bg, int width, int height, const std::string& blurVertexShader,
                           const std::string& blurFragmentShader, const std::string& erodeVertexShader,
                           const std::string& erodeFragmentShader);
uint32_t CombineSegment(const BgSegFilterState& bg, int width, int height, const std::string& visualizeFragmentShader,
                        glm::vec4 ar_mat, uint32_t maskTexture);
void DrawBackSegment(uint32_t texture);
