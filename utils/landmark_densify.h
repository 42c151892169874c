// Densification of the 75-point face landmark set into the point sets the feature warps mesh.
// A point list holds consecutive (x, y) pairs; every appended point takes the next index, and
// the recipes' numbering is what the callers' meshes rely on. Indices are not checked: the
// input sizes below are preconditions.
#pragma once

#include <vector>

// Primitives: append one (or two) points built from points i and j.
void addMidpointByIndex(std::vector<float>& pts, int i, int j);
void addpointByIndexAndIntensity(std::vector<float>& pts, int i, int j, float w);  // (1-w)Pj + wPi
void addOuterByIndex(std::vector<float>& pts, int i, int j, float w);              // (1-w)Pi + wPj
void addCenterByIndex(std::vector<float>& pts, int a, int b, int c, int d);        // x of a,b; y of c,d
void addTriByIndex(std::vector<float>& pts, int i, int j);   // 2/3 of the way from Pi, then 1/3
void addTriByIndex2(std::vector<float>& pts, int i, int j);  // 0.15 and 0.05 of the way from Pi

// Recipes over the 75-point face set.
std::vector<float> InterpolateFaceLandmarks(const std::vector<float>& pts);   // 75 -> 245
std::vector<float> InterpolateMouthLandmarks(const std::vector<float>& pts);  // 75 -> 106
std::vector<float> InterpolateEyeLandmarks(const std::vector<float>& pts);    // 75 -> 113
// Recipes over the 245 points of InterpolateFaceLandmarks plus seven caller points (252).
std::vector<float> InterpolateFaceLandmarksPart2(const std::vector<float>& pts);  // 252 -> 283
std::vector<float> InterpolateFaceLandmarksPart3(const std::vector<float>& pts);  // 252 -> 283
std::vector<float> InterpolateFaceLandmarksPartHair(const std::vector<float>& pts,
                                                    const std::vector<float>& unused);  // 252 -> 290

std::vector<float> getBoundingRect(std::vector<float> points);  // always [0, 0, 1, 1]
