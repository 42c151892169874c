/*
 * Offers null-tolerant string conversions, comma-separated number parsing and a few float helpers,
 * without shared state. The case converters go through getStringFromPt, so a null pointer becomes
 * an empty string. The number parsers share one comma splitter and convert each piece with the C
 * library, which gives 0 for a piece that is not a number.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "utils/util.h"

namespace {
// Keeps empty pieces, so "1,,2" gives "1", "" and "2", and later the numbers 1, 0 and 2.
std::vector<std::string> SplitAtCommas(const std::string& s) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t comma = s.find(',', start);
    pieces.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}
}  // namespace

std::string Util::lowerString(const char* s) {
  std::string out = getStringFromPt(s);
  // tolower is undefined for negative char values, hence the unsigned char cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Util::upperString(const char* s) {
  std::string out = getStringFromPt(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Writes terminators into s and returns pointers into it, so s must be writable and outlive the
// result. A run of delimiters counts as one.
std::vector<char*> Util::splitStr(char* s, const char* delimiters) {
  std::vector<char*> out;
  if (!s || !delimiters) return out;
  char* save = nullptr;
  for (char* tok = strtok_r(s, delimiters, &save); tok; tok = strtok_r(nullptr, delimiters, &save))
    out.push_back(tok);
  return out;
}

std::string Util::getStringFromPt(const char* s) { return s ? std::string(s) : std::string(); }

std::vector<float> Util::getFloatArrayFromJsonString(const std::string& s) {
  std::vector<float> out;
  for (const std::string& piece : SplitAtCommas(s)) out.push_back(static_cast<float>(std::strtod(piece.c_str(), nullptr)));
  return out;
}

std::vector<int32_t> Util::getIntArrayFromJsonString(const std::string& s) {
  std::vector<int32_t> out;
  for (const std::string& piece : SplitAtCommas(s)) out.push_back(std::atoi(piece.c_str()));
  return out;
}

float Util::clampf(float v, float low, float high) {
  // low is applied last, so it wins when low is greater than high.
  float upper = high < v ? high : v;
  return low > upper ? low : upper;
}

float Util::angleToRadian(float degrees) { return degrees / 180.0f * 3.1415927f; }

// v must be ascending. Signed 64-bit bounds let high reach -1 when even the first element is too
// big. In {1, 3, 5}, target 3 is hit at once at mid = (0 + 2) / 2 = 1; among duplicates, the one
// probed first is returned.
int32_t Util::binarySearch(const std::vector<float>& v, int32_t target) {
  if (v.empty()) return -1;
  const float t = static_cast<float>(target);
  int64_t low = 0, high = static_cast<int64_t>(v.size()) - 1;
  while (low <= high) {
    uint64_t mid = (static_cast<uint64_t>(low) + static_cast<uint64_t>(high)) / 2;
    if (v[mid] == t) return static_cast<int32_t>(mid);
    if (v[mid] > t)
      high = static_cast<int64_t>(mid) - 1;
    else
      low = static_cast<int64_t>(mid) + 1;
  }
  return -1;
}

std::vector<float> Util::normalizeVec(const std::vector<float>& v) {
  float x = v.size() > 0 ? v[0] : 0.f, y = v.size() > 1 ? v[1] : 0.f, z = v.size() > 2 ? v[2] : 0.f;
  float len = std::sqrt(x * x + y * y + z * z);
  return {x / len, y / len, z / len};
}
