// A stand-in AI scenario fitted to a picture: the fixture's points, written in the pixels of a
// source picture, are mapped into a picture that shows the fixture's "band" of that source scaled
// to its own size. kelo-render fits every scenario to its input this way, and kelo-pack seals one
// fitted to the size a host names, so both put the face in the same place.
#pragma once

#include <string>
#include <vector>

struct ScenarioPoints {
  std::vector<float> landmarks, dense, extra;  // picture pixels, x then y
};

// Reads the fixture and maps it into a picture of width x height; false with a message. A band
// (x, y, width, height of the source picture) given here replaces the fixture's own.
bool MapScenario(const std::string& path, int width, int height, std::string& mapped_json, ScenarioPoints& points,
                 std::string& error, const std::vector<float>& band = {});

constexpr int kLargestPictureSide = 16384;

// "WIDTHxHEIGHT", each a whole number of pixels from 1 to kLargestPictureSide; false when the
// text is not one.
bool ParsePictureSize(const std::string& text, int& width, int& height);
