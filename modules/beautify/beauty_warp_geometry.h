// The arithmetic of the feature warps, apart from GL: the intensities the controller derives
// from its sliders, the measures and uniform maps of the six warp passes, the meshes and index
// lists of the displacement masks. Landmark lists are interleaved x, y pairs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelo::beautywarp {

using FloatUniformMap = std::map<std::string, std::vector<float>>;

constexpr int kFacePoints = 75;        // landmark points the warps and masks read
constexpr int kEyeV2Points = 73;       // landmark points the version-2 eye mask reads
constexpr int kMaskMeshVertices = 283;  // vertices of the mask face mesh
constexpr int kEyeV2BaseVertices = 109;  // eye-region mesh before the extra landmarks

// The eight signed intensities of the feature warps, from the controller's 0..1 sliders.
struct FeatureIntensities {
  float mouth = 0.f, eye = 0.f, brow_space = 0.f, brow_up = 0.f;
  float eye_height = 0.f, lip_thick = 0.f, brow_thick = 0.f, eye_lid = 0.f;
};
struct FeatureSliders {
  float mouth_mode3 = 0.5f, eye_enlarging_mode3 = 0.f, brow_space = 0.5f, brow_height = 0.5f;
  float eye_height = 0.5f, lip_thick = 0.5f, brow_thick = 0.5f, eye_lid = 0.f;
};
FeatureIntensities FeatureWarpIntensities(const FeatureSliders& s);

// The landmark-derived measures the passes share, from a list already divided by the frame
// size. Degenerate faces (coincident points) take the neutral values of a frontal face.
struct PassMeasures {
  double r0 = 1.0, r1 = 1.0, rmin = 1.0;
  double d1 = 0.0, d2 = 0.0;
  float fade = 1.f;
  double e = 0.0;
};
PassMeasures MeasureFace(const float* p);
float TurnFactor(const PassMeasures& m, double k);
float LipScale(double rho, double e);
double Smooth(double x);

// What one warp pass sends, besides its textures: its uniforms and whether it draws at all
// (false when its effective intensities are all near zero). sigma is the flip sign of the
// input buffer, box the mask rectangle (offset x, y, width, height).
bool MouthPassUniforms(const float* p, float intensity, const std::vector<float>& box, FloatUniformMap& out);
bool EyePassUniforms(const float* p, float intensity, const std::vector<float>& box, FloatUniformMap& out);
bool BrowSpacePassUniforms(const float* p, float intensity, const std::vector<float>& box, FloatUniformMap& out);
bool BrowUpPassUniforms(const float* p, float intensity, float sigma, const std::vector<float>& box,
                        FloatUniformMap& out);
bool EyePosAndMouthPassUniforms(const float* p, float eyeHeight, float lipThick, FloatUniformMap& out);
bool BrowAndEyeLidPassUniforms(const float* p, float browThick, float eyeLid, float sigma, FloatUniformMap& out);

// Points 0..count-1 of landmarks divided by width (x) and height (y); false when the list is
// shorter or a side is not positive.
bool NormalizedPoints(const std::vector<float>& landmarks, float width, float height, int count,
                      std::vector<float>& out);

// The 283 mask-mesh positions over the normalised points p (at least 75): the densified face,
// the seven forehead points (the brow variant reaches further for long faces) and the rest.
std::vector<float> MaskFaceMesh(const std::vector<float>& p, bool brow);
// The seven forehead points (vertices 245..251), 14 floats.
void ForeheadPoints(const float* p, bool brow, float out[14]);

// Whole triangles of ebo that keep(): a trailing part triangle is ignored.
void EyeRegionTriangles(const std::vector<uint16_t>& ebo, std::vector<uint16_t>& out);
void BrowTriangles(const std::vector<uint16_t>& ebo, std::vector<uint16_t>& out);

// Second coordinates of every pair clamped to 0.0161..0.9758.
void ClampSecondCoordinates(std::vector<float>& uv);
// The template coordinates of the version-1 eye mask, one pair per mesh vertex, clamped.
const std::vector<float>& BuiltInEyeTable();

// The version-2 eye-region mesh, normalised: landmark points 0..72, the arc placed by the
// template anchors onto the face's eye centres, the 29 extension points and the extra
// landmarks (frame pixels, normalised here). arc holds 7 points and anchors A, B (both already
// through the frame's point transform, 540 x 960 template pixels). False when the anchors are
// degenerate or the list is short.
bool EyeMeshV2(const std::vector<float>& landmarks, float width, float height, const float arc[14],
               const float anchors[4], const std::vector<float>& extra, std::vector<float>& out);
// The arc template and the template's eye-centre anchors A, B, in 540 x 960 pixels.
const float* EyeArcTemplate();
const float* EyeTemplateAnchors();
constexpr int kEyeTemplateWidth = 540, kEyeTemplateHeight = 960;

}  // namespace kelo::beautywarp
