// Fixture faces for the warp tests: 75 landmarks (x, y pairs, pixels of a 1280 × 720 image)
// in the numbering the programmes read, and the identity warp grid.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace kelo::test {

constexpr int kImageW = 1280;
constexpr int kImageH = 720;

std::vector<float> FrontalFace();
std::vector<float> TurnedFace();    // the left half seen foreshortened
std::vector<float> TiltedFace();    // the frontal face turned by 20° about its centre
std::vector<float> RotatedFace();   // the frontal face turned by 90° about its centre
std::vector<float> MirroredFace();  // the turned face with x mirrored, numbering kept
std::vector<float> CoincidentFace();          // every landmark on one pixel
std::vector<float> HorizontalChinAxisFace();  // P64 level with the chin P7

struct NamedFace {
  std::string name;
  std::vector<float> landmarks;
};
// Frontal, turned, tilted, rotated and mirrored.
std::vector<NamedFace> WellFormedFaces();

std::vector<glm::vec2> IdentityGrid(int n);

// Largest |a − b| over both components; a and b of the same size.
double MaxDiff(const std::vector<glm::vec2>& a, const std::vector<glm::vec2>& b);
bool AllFinite(const std::vector<glm::vec2>& grid);

}  // namespace kelo::test
