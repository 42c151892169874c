// A stand-in AI scenario loaded as a host loads a model: the fixture fitted to the input image
// (scenario_fit.h), signed and sealed with keys made for this run, and the library gets the keys
// and the sealed model through its C API.
#pragma once

#include <string>
#include <vector>

#include "scenario_fit.h"

// Keys for the run, the mapped scenario sealed as a model envelope, vkSetPackageKeys and
// vkLoadAIModelFromPackage for the face processor; false with a message.
bool LoadScenarioAsHost(const std::string& mapped_json, std::string& error);

// Dots of a few pixels over the RGBA image: landmarks red, dense points cyan, extra points yellow.
void DrawPoints(const ScenarioPoints& points, int width, int height, std::vector<unsigned char>& rgba);
