// A stand-in AI scenario loaded as a host loads a model: the fixture's points, written in the
// pixels of a source picture, are mapped into the input image (the fixture's "band" of that
// picture scaled to the input's size), the result is signed and sealed with keys made for this
// run, and the library gets the keys and the sealed model through its C API.
#pragma once

#include <string>
#include <vector>

struct ScenarioPoints {
  std::vector<float> landmarks, dense, extra;  // input pixels, x then y
};

// Reads the fixture and maps it into an image of width x height; false with a message. A band
// (x, y, width, height of the source picture) given here replaces the fixture's own.
bool MapScenario(const std::string& path, int width, int height, std::string& mapped_json, ScenarioPoints& points,
                 std::string& error, const std::vector<float>& band = {});

// Keys for the run, the mapped scenario sealed as a model envelope, vkSetPackageKeys and
// vkLoadAIModelFromPackage for the face processor; false with a message.
bool LoadScenarioAsHost(const std::string& mapped_json, std::string& error);

// Dots of a few pixels over the RGBA image: landmarks red, dense points cyan, extra points yellow.
void DrawPoints(const ScenarioPoints& points, int width, int height, std::vector<unsigned char>& rgba);
