// The second-generation makeup fixtures: a 239-point face in the layout that pipeline reads
// (jaw 0-14, anchors 24 and 37, brows 75-87 and 88-100, eyes 101-116 and 117-132), mesh data
// within every limit of its layers (138 face landmarks and 7 template points, eyes of 42 points,
// brows of 17, 44 warp pairs), and the layer shaders of the probes.
#pragma once

#include <string>
#include <vector>

#include "makeup_fixture.h"
#include "support/item_packages.h"

#include <nlohmann/json.hpp>

namespace kelo::test {

constexpr int kFace2Size = 256;

// The face in a size x size frame; the face template is the same face, so it maps onto itself.
std::vector<float> SecondGenFace(float size = kFace2Size);
// Mesh data of the face above; browWarpData is the item's brow-warp object (lens1, angles1,
// brow_origin). Shaders: layers pass "tex" through where uv is (0, 0) and paint colour elsewhere.
MeshArgs SecondGenArgs(DukValue browWarpData);
// The script text of a brow-warp object with 13 lengths and angles under "lens1"/"angles1".
std::string BrowWarpObjectText();

// Vertex shaders of two- and three-value positions, and a fragment shader that paints colour
// (a GLSL vec4 expression) where uv is not (0, 0) and passes the source through elsewhere.
extern const char kVertex2[];
extern const char kVertex3[];
std::string PaintWhereUv(const std::string& colour);

// The stand-in face processor loaded with one frame of these faces and run once on an
// inputWidth x inputHeight frame, its result kept by the AI wrapper; false when it refused.
bool TrackStandInFaces(const nlohmann::json& faces, int inputWidth, int inputHeight);
// The same for one frame's whole result record (faces and any other results) and AI types, with
// the tracker limited to maxFaces when that is above 0.
bool RunStandInFrame(const nlohmann::json& frameResults, uint64_t aiType, int inputWidth, int inputHeight,
                     int maxFaces = 0);

// A makeup item's package over the mesh data above: uv.json and uv_v2.json, the layer shaders
// (the face shader paints makeup_color1 where uv is set) and the foundation texture; with
// everyLayer, a texture for every layer slot and lip mask and tinting shaders for the other layers.
PackageEntries MakeupItemFiles(const std::string& script, bool everyLayer);
// Its script: a controller loaded at creation with the brow object of BrowWarpObjectText, its
// MakeupFilter fed from the face's 239 points; SetParam goes to SetParamD.
std::string MakeupItemScript();
// Statements giving the script object named object a lip-mask mesh: "ebo_mouth2", "uv_mouth" and
// "uv_mouth_standard".
std::string MouthMeshText(const std::string& object);

}  // namespace kelo::test
