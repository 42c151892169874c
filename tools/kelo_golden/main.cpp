// kelo-golden: the golden-image checks of the render command's pictures.
//   kelo-golden compare GOLDEN.png ACTUAL.png [X Y W H]
//       passes when no more than 0.1% of the pixels differ by more than 2/255 in a channel, none by
//       more than 8/255, and, with a rectangle, no more than 0.1% of the rectangle's pixels by more
//       than 2/255: an effect of a small region cannot hide inside the whole frame's share
//   kelo-golden region A.png B.png X Y W H MIN
//       passes when the mean channel difference of A and B inside the rectangle exceeds MIN (0-255)
//   kelo-golden detail BEFORE.png AFTER.png X Y W H SHARE
//       passes when AFTER keeps at most SHARE of BEFORE's high-frequency energy in the rectangle
//       (the squared difference of each pixel from its 3 x 3 mean)
//   kelo-golden same A.png B.png X Y W H
//       passes when no channel of A and B differs by more than 2/255 inside the rectangle
//   kelo-golden within A.png B.png X,Y,W,H...
//       passes when no channel of A and B differs by more than 2/255 outside every rectangle
// Each prints what it measured; the exit code is 0 on a pass, 1 on a fail, 2 on bad use.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTolerance = 2;             // per channel, of 255
constexpr int kLargest = 8;               // per channel, of 255, anywhere
constexpr double kDifferingShare = 0.001;  // of the pixels, and of the region's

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

struct Rect {
  int x0 = 0, y0 = 0, w = 0, h = 0;
};

bool Inside(const Rect& r, const Image& image) {
  return r.w > 0 && r.h > 0 && r.x0 >= 0 && r.y0 >= 0 && r.x0 + r.w <= image.width && r.y0 + r.h <= image.height;
}

// The largest channel difference of the pixel at (x, y).
int Worst(const Image& a, const Image& b, int x, int y) {
  int worst = 0;
  for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])));
  return worst;
}

// region: null for the whole frame alone.
int Compare(const char* golden_path, const char* actual_path, const Rect* region) {
  Image golden, actual;
  if (!Load(golden_path, golden) || !Load(actual_path, actual)) return 1;
  if (!SameSize(golden, actual, golden_path, actual_path)) return 1;
  if (region && !Inside(*region, golden)) {
    std::fprintf(stderr, "kelo-golden: region %d,%d %dx%d is not inside %dx%d\n", region->x0, region->y0, region->w,
                 region->h, golden.width, golden.height);
    return 2;
  }
  long differing = 0, inRegion = 0;
  int largest = 0;
  for (int y = 0; y < golden.height; ++y)
    for (int x = 0; x < golden.width; ++x) {
      const int worst = Worst(golden, actual, x, y);
      largest = std::max(largest, worst);
      if (worst <= kTolerance) continue;
      ++differing;
      if (region && x >= region->x0 && x < region->x0 + region->w && y >= region->y0 && y < region->y0 + region->h)
        ++inRegion;
    }
  const long total = long(golden.width) * golden.height;
  const long regionTotal = region ? long(region->w) * region->h : 0;
  const bool pass = double(differing) <= kDifferingShare * double(total) && largest <= kLargest &&
                    (!region || double(inRegion) <= kDifferingShare * double(regionTotal));
  std::printf("%s: %ld of %ld pixels differ by more than %d/255", actual_path, differing, total, kTolerance);
  if (region) std::printf(", %ld of the region's %ld", inRegion, regionTotal);
  std::printf(" (largest %d, at most %d): %s\n", largest, kLargest,
              pass ? "within the golden image" : "DIFFERS from the golden image");
  return pass ? 0 : 1;
}

// Two images of one size and a rectangle inside them, from argv[2..7]; 0 when usable, else the
// exit code.
int LoadPair(char** argv, Image& a, Image& b, Rect& r) {
  if (!Load(argv[2], a) || !Load(argv[3], b) || !SameSize(a, b, argv[2], argv[3])) return 1;
  r = {std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
  if (!Inside(r, a)) {
    std::fprintf(stderr, "kelo-golden: region %d,%d %dx%d is not inside %dx%d\n", r.x0, r.y0, r.w, r.h, a.width,
                 a.height);
    return 2;
  }
  return 0;
}

int Region(char** argv) {
  Image a, b;
  Rect r;
  if (const int bad = LoadPair(argv, a, b, r)) return bad;
  const int x0 = r.x0, y0 = r.y0, w = r.w, h = r.h;
  const double least = std::atof(argv[8]);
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

// The squared distance of each pixel's channels from their 3 x 3 mean, summed over the rectangle
// (its border pixels read their neighbours outside it when there are any).
double DetailEnergy(const Image& image, const Rect& r) {
  double energy = 0;
  for (int y = r.y0; y < r.y0 + r.h; ++y)
    for (int x = r.x0; x < r.x0 + r.w; ++x)
      for (int c = 0; c < 3; ++c) {
        double mean = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            mean += image.At(px, py)[c];
            ++n;
          }
        const double d = image.At(x, y)[c] - mean / n;
        energy += d * d;
      }
  return energy;
}

int Detail(char** argv) {
  Image before, after;
  Rect r;
  if (const int bad = LoadPair(argv, before, after, r)) return bad;
  const double share = std::atof(argv[8]);
  const double e0 = DetailEnergy(before, r), e1 = DetailEnergy(after, r);
  const bool pass = e0 > 0 && e1 <= share * e0;
  std::printf("%s: high-frequency energy %.0f of %.0f before (%.3f; at most %.3f allowed): %s\n", argv[3], e1, e0,
              e0 > 0 ? e1 / e0 : 0.0, share, pass ? "smoothed" : "NOT SMOOTHED");
  return pass ? 0 : 1;
}

int Same(char** argv) {
  Image a, b;
  Rect r;
  if (const int bad = LoadPair(argv, a, b, r)) return bad;
  int largest = 0;
  for (int y = r.y0; y < r.y0 + r.h; ++y)
    for (int x = r.x0; x < r.x0 + r.w; ++x)
      largest = std::max(largest, Worst(a, b, x, y));
  const bool pass = largest <= kTolerance;
  std::printf("%s: largest difference %d/255 in the region (at most %d): %s\n", argv[3], largest, kTolerance,
              pass ? "unchanged" : "CHANGED");
  return pass ? 0 : 1;
}

// The rectangles of argv[4..argc-1], each "x,y,w,h" inside a width x height image; false when one
// is not.
bool ParseRects(int argc, char** argv, int width, int height, std::vector<Rect>& out) {
  for (int i = 4; i < argc; ++i) {
    Rect r;
    char tail = 0;
    if (std::sscanf(argv[i], "%d,%d,%d,%d%c", &r.x0, &r.y0, &r.w, &r.h, &tail) != 4 || r.w <= 0 || r.h <= 0 ||
        r.x0 < 0 || r.y0 < 0 || r.x0 + r.w > width || r.y0 + r.h > height) {
      std::fprintf(stderr, "kelo-golden: region %s is not x,y,w,h inside %dx%d\n", argv[i], width, height);
      return false;
    }
    out.push_back(r);
  }
  return true;
}

int Within(int argc, char** argv) {
  Image a, b;
  if (!Load(argv[2], a) || !Load(argv[3], b) || !SameSize(a, b, argv[2], argv[3])) return 1;
  std::vector<Rect> rects;
  if (!ParseRects(argc, argv, a.width, a.height, rects)) return 2;
  auto inside = [&rects](int x, int y) {
    return std::any_of(rects.begin(), rects.end(),
                       [&](const Rect& r) { return x >= r.x0 && y >= r.y0 && x < r.x0 + r.w && y < r.y0 + r.h; });
  };
  long changed = 0;
  int largest = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (inside(x, y)) continue;
      const int worst = Worst(a, b, x, y);
      largest = std::max(largest, worst);
      if (worst > kTolerance) ++changed;
    }
  const bool pass = changed == 0;
  std::printf("%s: %ld pixels outside the regions differ by more than %d/255 (largest %d): %s\n", argv[3], changed,
              kTolerance, largest, pass ? "the change stays inside" : "CHANGED OUTSIDE");
  return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "compare" && argc == 4) return Compare(argv[2], argv[3], nullptr);
  if (command == "compare" && argc == 8) {
    const Rect region{std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
    return Compare(argv[2], argv[3], &region);
  }
  if (command == "region" && argc == 9) return Region(argv);
  if (command == "detail" && argc == 9) return Detail(argv);
  if (command == "same" && argc == 8) return Same(argv);
  if (command == "within" && argc >= 5) return Within(argc, argv);
  std::fprintf(stderr,
               "usage: kelo-golden compare GOLDEN.png ACTUAL.png [X Y WIDTH HEIGHT]\n"
               "       kelo-golden region A.png B.png X Y WIDTH HEIGHT MIN\n"
               "       kelo-golden detail BEFORE.png AFTER.png X Y WIDTH HEIGHT SHARE\n"
               "       kelo-golden same A.png B.png X Y WIDTH HEIGHT\n"
               "       kelo-golden within A.png B.png X,Y,WIDTH,HEIGHT...\n");
  return 2;
}
