// Small string, number, file, image and binary-reading helpers.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

struct tinydir_file {
  std::string path;
  std::string name;
  std::string extension;
  bool is_dir = false;
  bool is_reg = false;
  struct stat _s {};
};

class Util {
 public:
  struct LoadedImage {
    unsigned char* pixels = nullptr;  // RGBA rows top to bottom; free with FreeImage
    int32_t width = 0;
    int32_t height = 0;
  };

  // A whole file in memory read front to back in native byte order. Reads past the end
  // yield zeros or shortened results and never leave the loaded bytes.
  class BinaryFileReader {
   public:
    void Open(const std::string& path);
    bool isOpen() const { return !data.empty(); }
    void SkipNByte(int32_t n) { position += n; }
    int32_t ReadInt(int size, int sign);
    float ReadFloat();
    std::vector<int32_t> ReadIntArray(int32_t n);
    std::vector<float> ReadFloatArray(int32_t n);
    std::vector<std::vector<float>> ReadFloat2Array(int32_t n);
    std::vector<std::vector<float>> ReadFloat3Array(int32_t n);
    std::string ReadString(int32_t n);

    std::vector<unsigned char> data;  // file bytes plus one zero byte
    int32_t position = 0;

   private:
    // Copies up to n bytes at position into out (zero-filling the rest); advances by n.
    void Take(void* out, size_t n);
  };

  // Strings and numbers.
  static std::string lowerString(const char* s);
  static std::string upperString(const char* s);
  static std::vector<char*> splitStr(char* s, const char* delimiters);
  static std::string getStringFromPt(const char* s);
  static std::vector<float> getFloatArrayFromJsonString(const std::string& s);
  static std::vector<int32_t> getIntArrayFromJsonString(const std::string& s);
  static float clampf(float v, float low, float high);
  static float angleToRadian(float degrees);
  static int32_t binarySearch(const std::vector<float>& v, int32_t target);
  static std::vector<float> normalizeVec(const std::vector<float>& v);

  // Files and images.
  static void listFiles(const char* dir, std::vector<tinydir_file>& out, const char* ext);
  static std::vector<tinydir_file> searchAllTargetFiles(const std::string& dir, const std::string& ext);
  static void deleteAllFiles(const std::string& dir);
  static int SavePNG(const std::string& path, const std::vector<int32_t>& pixels, int width, int height);
  static LoadedImage loadImage(const std::vector<unsigned char>& bytes);
  static void FreeImage(LoadedImage& image);
  static bool saveImg2PNG(const std::string& src, const std::string& dst);

  // Row-vector 4x4 matrices (utils/util_matrix44.h).
  class Matrix44;
  static Matrix44 genIdentityMatrix();
  static Matrix44 genTranslateMatrix(const std::vector<float>& t);
  static Matrix44 genRotateMatrix(const std::vector<float>& q);
  static Matrix44 genRotateMatrixBasedCenter(const std::vector<float>& q, const std::vector<float>& c);
  static std::vector<float> transformRotation(const std::vector<float>& v, const Matrix44& m);
};
