// Package images for the texture tests: fixture files, PNG and KTX files made in memory, ETC
// blocks with their reference pixels, a package holding them, and texture read-back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/zip_file.h"
#include "core/gl/gl_api.h"

namespace kelo::test {

using Bytes = std::vector<unsigned char>;

Bytes ReadFixture(const std::string& name);

// A width x height RGBA PNG whose pixel (x, y) is pixel(x, y).
Bytes Png(int width, int height, uint32_t (*pixel)(int x, int y));

// A 2D KTX 1.1 file with one image per level.
Bytes Ktx(uint32_t internalFormat, uint32_t glFormat, uint32_t glType, uint32_t width, uint32_t height,
          const std::vector<Bytes>& levels);

// An 8 x 8 ETC1 image of four reference blocks and its pixels (R, G, B, A bytes, row-major) as
// the independent reference decoder gives them.
struct EtcImage {
  Bytes blocks;
  Bytes pixels;
};
EtcImage Etc1Image8x8();

std::shared_ptr<CVeraRUD::CZipFile> Package(const std::vector<std::pair<std::string, Bytes>>& entries);

// Level `level` of a texture bound to `target` (or a cube face target), read as RGBA8.
Bytes TexImageRgba(GLenum bindTarget, GLenum imageTarget, GLuint tex, int level);
GLint LevelParameter(GLenum bindTarget, GLenum imageTarget, GLuint tex, int level, GLenum name);
GLint TargetParameter(GLenum target, GLuint tex, GLenum name);

}  // namespace kelo::test
