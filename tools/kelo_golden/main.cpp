// kelo-golden: the golden-image checks of the render command's pictures.
//   kelo-golden compare GOLDEN.png ACTUAL.png
//       passes when no more than 0.1% of the pixels differ by more than 2/255 in a channel
//   kelo-golden region A.png B.png X Y W H MIN
//       passes when the mean channel difference of A and B inside the rectangle exceeds MIN (0-255)
// Both print what they measured; the exit code is 0 on a pass, 1 on a fail, 2 on bad use.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kTolerance = 2;             // per channel, of 255
constexpr double kDifferingShare = 0.001;  // of the pixels

struct Image {
  int width = 0, height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
  const unsigned char* At(int x, int y) const { return pixels.get() + (size_t(y) * width + x) * 4; }
};

bool Load(const char* path, Image& image) {
  int channels = 0;
  image.pixels.reset(stbi_load(path, &image.width, &image.height, &channels, 4));
  if (!image.pixels) std::fprintf(stderr, "kelo-golden: cannot read %s: %s\n", path, stbi_failure_reason());
  return image.pixels != nullptr;
}

bool SameSize(const Image& a, const Image& b, const char* pa, const char* pb) {
  if (a.width == b.width && a.height == b.height) return true;
  std::fprintf(stderr, "kelo-golden: %s is %dx%d, %s is %dx%d\n", pa, a.width, a.height, pb, b.width, b.height);
  return false;
}

int Compare(const char* golden_path, const char* actual_path) {
  Image golden, actual;
  if (!Load(golden_path, golden) || !Load(actual_path, actual)) return 1;
  if (!SameSize(golden, actual, golden_path, actual_path)) return 1;
  long differing = 0;
  int largest = 0;
  for (int y = 0; y < golden.height; ++y)
    for (int x = 0; x < golden.width; ++x) {
      int worst = 0;
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(golden.At(x, y)[c]) - int(actual.At(x, y)[c])));
      largest = std::max(largest, worst);
      if (worst > kTolerance) ++differing;
    }
  const long total = long(golden.width) * golden.height;
  const bool pass = double(differing) <= kDifferingShare * double(total);
  std::printf("%s: %ld of %ld pixels differ by more than %d/255 (largest %d): %s\n", actual_path, differing, total,
              kTolerance, largest, pass ? "within the golden image" : "DIFFERS from the golden image");
  return pass ? 0 : 1;
}

int Region(char** argv) {
  Image a, b;
  if (!Load(argv[2], a) || !Load(argv[3], b) || !SameSize(a, b, argv[2], argv[3])) return 1;
  const int x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]), w = std::atoi(argv[6]), h = std::atoi(argv[7]);
  const double least = std::atof(argv[8]);
  if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > a.width || y0 + h > a.height) {
    std::fprintf(stderr, "kelo-golden: region %d,%d %dx%d is not inside %dx%d\n", x0, y0, w, h, a.width, a.height);
    return 2;
  }
  double sum = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c]));
  const double mean = sum / (double(w) * h * 3);
  const bool pass = mean > least;
  std::printf("%s: mean difference %.3f in the region (more than %.3f needed): %s\n", argv[3], mean, least,
              pass ? "the effect shows" : "NO EFFECT");
  return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  if (command == "region" && argc == 9) return Region(argv);
  std::fprintf(stderr,
               "usage: kelo-golden compare GOLDEN.png ACTUAL.png\n"
               "       kelo-golden region A.png B.png X Y WIDTH HEIGHT MIN\n");
  return 2;
}
