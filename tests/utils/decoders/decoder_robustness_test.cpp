// Every reader against truncated, empty, oversized and corrupt inputs: each must return its
// failure value without reading outside its input (the ASan tree checks the latter).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "utils/astc_decode.h"
#include "utils/decode_etc.h"
#include "utils/image_decode.h"
#include "utils/ktx_dds_image.h"
#include "utils/webp_anim.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kelo::test::ReadImageFixture;

// Each reader as "did it produce something"; results are released at once.
using Reader = std::function<bool(const Bytes&)>;

bool ReadPicture(const Bytes& b) { return static_cast<bool>(imgTool::LoadImage(b).data); }
// The result can carry a still picture or an animation handle, and either one counts as read. The
// handle has to be released here.
bool ReadWebp(const Bytes& b) {
  imgTool::CPNGImage img = imgTool::LoadWebP(b);
  WebpAnimDelete(img.animation);
  return img.data || img.animation;
}
bool ReadAnim(const Bytes& b) {
  void* anim = WebpAnimNew(b.data(), static_cast<int>(b.size()));
  if (anim) {
    // Opening alone decides the result. The frames are fetched to run the decoder over the input,
    // and what they return is not looked at.
    WebpAnimSetFPS(anim, 25);
    for (int tick = 0; tick < 8; ++tick) WebpAnimGetFrameData(anim, tick);
  }
  WebpAnimDelete(anim);
  return anim != nullptr;
}
bool ReadKtx(const Bytes& b) {
  // The loader hands over ownership, so the temporary unique_ptr frees the image at the end of
  // this statement, once it has been compared with null.
  return std::unique_ptr<imgTool::KTXDDSImage>(imgTool::loadKTXImage(b, imgTool::LOAD_QUALITY_HALF)) != nullptr;
}
bool ReadDds(const Bytes& b) {
  return std::unique_ptr<imgTool::KTXDDSImage>(imgTool::loadDDSImage(b, imgTool::LOAD_QUALITY_HALF)) != nullptr;
}
// Block inputs carry their width and height in their first 4 bytes (16 bits each).
bool ReadBlocks(const Bytes& b, int kind) {
  // Fewer than 4 bytes hold no size. Leaving here keeps the reads below inside the input and stops
  // b.size() - 4 from wrapping round to a huge length.
  if (b.size() < 4) return false;
  // The cast to int16_t brings back negative sizes: the bytes FC FF make 0xFFFC, which is -4.
  const int w = int16_t(b[0] | b[1] << 8), h = int16_t(b[2] | b[3] << 8);
  // Only sizes from 1 to 64 get an output buffer. A width of 20000 therefore costs no memory here,
  // and the decoder is called with a null output.
  std::vector<uint32_t> out(w > 0 && h > 0 && w <= 64 && h <= 64 ? size_t(w) * h : 0);
  uint32_t* pixels = out.empty() ? nullptr : out.data();
  const uint8_t* blocks = b.size() > 4 ? b.data() + 4 : nullptr;
  // Kind 0 is ETC and 1 is ETC with EAC alpha; any other kind is the side of a square ASTC
  // footprint. A return of 1 without an output buffer does not count as a picture.
  if (kind == 0) return decode_etc(w, h, blocks, b.size() - 4, pixels) == 1 && pixels;
  if (kind == 1) return decode_etc_eac(w, h, blocks, b.size() - 4, pixels) == 1 && pixels;
  return decode_astc(w, h, kind, kind, blocks, int(b.size() - 4), pixels) == 1;
}
// Writes the size in the layout ReadBlocks takes apart, then filler up to the wanted number of
// block bytes. For 20000 = 0x4E20 the first two bytes are 20 and 4E.
Bytes BlockInput(int w, int h, size_t blockBytes) {
  Bytes b = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
  b.resize(4 + blockBytes, 0x5A);
  return b;
}

// Copies the host's own byte order, so it gives little-endian bytes on a little-endian host. The
// four bytes from at on must lie inside b.
void PutLE32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// PNG stores its numbers with the highest byte first, unlike KTX and DDS fixtures patched through
// PutLE32.
void PutBE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
// Takes its input by value, so the fixture stays whole for the other cases that start from it.
Bytes Patched(Bytes b, const std::function<void(Bytes&)>& f) {
  f(b);
  return b;
}
// For n up to the size only; a larger n would append zeros instead of cutting.
Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}
size_t FindSof0(const Bytes& b) {
  // Starts after the two bytes of the start-of-image marker, and stops one short of the end
  // because it looks at pairs.
  for (size_t i = 2; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) return i;
  // The function has to return a number, so it records the failure and goes on with 0 instead of
  // using ASSERT.
  ADD_FAILURE() << "no SOF0";
  return 0;
}

struct Case {
  std::string what;
  Reader read;
  Bytes input;
  bool valid;  // the untouched fixture, which must read
};

std::vector<Case> Cases() {
  const Bytes png = ReadImageFixture("rgba_300x200.png");
  const Bytes jpg = ReadImageFixture("jfif_64x64.jpg");
  const Bytes webp = ReadImageFixture("still_40x30.webp");
  const Bytes anim = ReadImageFixture("anim_80_40_120.webp");
  const Bytes ktx = ReadImageFixture("ktx_etc2_256_9levels.ktx");
  const Bytes dds = ReadImageFixture("dds_dx10_rgba8.dds");
  // Counted from the FF of the marker, the precision is at 4, the height at 5 and the width at 7,
  // high byte first: 4E 20 is 20000. Cutting at sof + 8 loses the last byte of the width.
  const size_t sof = FindSof0(jpg);
  auto etc = [](const Bytes& b) { return ReadBlocks(b, 0); };
  auto eac = [](const Bytes& b) { return ReadBlocks(b, 1); };
  auto astc4 = [](const Bytes& b) { return ReadBlocks(b, 4); };
  // 7x7 is not an ASTC footprint. Its case brings the 16 bytes one block would need, so length is
  // not the reason for the refusal.
  auto astc7 = [](const Bytes& b) { return ReadBlocks(b, 7); };
  // The patches rest on fixed header offsets. PNG has its width at 16 and bit depth at 24. An
  // extended WebP stores its width less one at 24, so 1F 4E means 19999 + 1. KTX has width, faces,
  // levels and key/value length at 36, 52, 56 and 60, and its data starts at 64; the first level
  // size is at 64 + 20 only while the fixture has 20 bytes of key/value data. DDS has height,
  // width and levels at 12, 16 and 28, and its DX10 header starts at 128.
  return {
      {"png", ReadPicture, png, true},
      {"png truncated", ReadPicture, Cut(png, png.size() / 2), false},
      {"png empty", ReadPicture, {}, false},
      {"png 20000 wide", ReadPicture, Patched(png, [](Bytes& b) { PutBE32(b, 16, 20000); }), false},
      {"png bad bit depth", ReadPicture, Patched(png, [](Bytes& b) { b[24] = 3; }), false},
      {"jpeg", ReadPicture, jpg, true},
      {"jpeg truncated", ReadPicture, Cut(jpg, sof + 8), false},
      {"jpeg 20000 wide", ReadPicture, Patched(jpg, [&](Bytes& b) { b[sof + 7] = 0x4E; b[sof + 8] = 0x20; }), false},
      {"jpeg bad precision", ReadPicture, Patched(jpg, [&](Bytes& b) { b[sof + 4] = 3; }), false},
      {"webp", ReadWebp, webp, true},
      {"webp truncated", ReadWebp, Cut(webp, webp.size() - 8), false},
      {"webp empty", ReadWebp, {}, false},
      {"webp bad signature", ReadWebp, Patched(webp, [](Bytes& b) { b[20] = 0; }), false},
      {"animated webp", ReadAnim, anim, true},
      {"animated webp truncated", ReadAnim, Cut(anim, 40), false},
      {"animated webp empty", ReadAnim, {}, false},
      {"animated webp 20000 wide", ReadAnim, Patched(anim, [](Bytes& b) { b[24] = 0x1F; b[25] = 0x4E; }), false},
      {"animated webp 20000 wide as still", ReadWebp, Patched(anim, [](Bytes& b) { b[24] = 0x1F; b[25] = 0x4E; }), false},
      {"animated webp lying frame size", ReadAnim, Patched(anim, [](Bytes& b) { PutLE32(b, 0x30, 0xFFFFFFF0); }), false},
      {"ktx", ReadKtx, ktx, true},
      {"ktx truncated header", ReadKtx, Cut(ktx, 40), false},
      {"ktx truncated level", ReadKtx, Cut(ktx, ktx.size() - 1), false},
      {"ktx empty", ReadKtx, {}, false},
      {"ktx 20000 wide", ReadKtx, Patched(ktx, [](Bytes& b) { PutLE32(b, 36, 20000); }), false},
      {"ktx 3 faces", ReadKtx, Patched(ktx, [](Bytes& b) { PutLE32(b, 52, 3); }), false},
      {"ktx 99 levels", ReadKtx, Patched(ktx, [](Bytes& b) { PutLE32(b, 56, 99); }), false},
      {"ktx key/value past the end", ReadKtx, Patched(ktx, [](Bytes& b) { PutLE32(b, 60, 0xFFFFFFF0); }), false},
      {"ktx lying level size", ReadKtx, Patched(ktx, [](Bytes& b) { PutLE32(b, 64 + 20, 0x7FFFFFFF); }), false},
      {"dds", ReadDds, dds, true},
      {"dds truncated header", ReadDds, Cut(dds, 100), false},
      {"dds truncated dx10 header", ReadDds, Cut(dds, 140), false},
      {"dds truncated image", ReadDds, Cut(dds, dds.size() - 1), false},
      {"dds empty", ReadDds, {}, false},
      {"dds 20000 wide", ReadDds, Patched(dds, [](Bytes& b) { PutLE32(b, 16, 20000); }), false},
      {"dds 16384 square", ReadDds, Patched(dds, [](Bytes& b) { PutLE32(b, 12, 16384); PutLE32(b, 16, 16384); }), false},
      {"dds 100 levels", ReadDds, Patched(dds, [](Bytes& b) { PutLE32(b, 28, 100); }), false},
      {"dds unknown dxgi", ReadDds, Patched(dds, [](Bytes& b) { PutLE32(b, 128, 9999); }), false},
      {"etc", etc, BlockInput(6, 6, 32), true},
      {"etc truncated", etc, BlockInput(6, 6, 31), false},
      {"etc empty", etc, {}, false},
      {"etc 20000 wide", etc, BlockInput(20000, 4, 64), false},
      {"etc negative height", etc, BlockInput(4, -4, 64), false},
      {"etc2 rgba", eac, BlockInput(5, 8, 64), true},
      {"etc2 rgba truncated", eac, BlockInput(5, 8, 63), false},
      {"etc2 rgba 20000 wide", eac, BlockInput(20000, 4, 64), false},
      {"astc", astc4, BlockInput(8, 8, 64), true},
      {"astc truncated", astc4, BlockInput(8, 8, 48), false},
      {"astc empty", astc4, {}, false},
      {"astc 20000 wide", astc4, BlockInput(20000, 4, 64), false},
      {"astc invalid footprint", astc7, BlockInput(7, 7, 16), false},
  };
}

TEST(DecoderRobustness, EachReaderFailsCleanly) {
  kelo::test::StdoutCapture quiet;  // the failures log and print; none of that matters here
  // The valid cases are the counterweight: without them a reader that refuses everything would
  // pass. EXPECT lets the remaining cases run after a failure.
  for (const Case& c : Cases()) EXPECT_EQ(c.read(c.input), c.valid) << c.what;
}

// Container files must be whole: every shorter prefix is refused.
TEST(DecoderRobustness, EveryPrefixOfAContainerIsRefused) {
  kelo::test::StdoutCapture quiet;
  for (const char* name : {"ktx_rgba8_cube.ktx", "ktx_rgba8_array.ktx", "dds_cube_10levels.dds",
                           "dds_dx10_rgba8.dds", "dds_etc.dds"}) {
    const Bytes file = ReadImageFixture(name);
    // The first letter of the fixture's name chooses the reader, so a file added to the list must
    // begin with k if it is KTX and with another letter if it is DDS.
    const bool ktx = name[0] == 'k';
    for (size_t n = 0; n < file.size(); ++n)
      ASSERT_FALSE(ktx ? ReadKtx(Cut(file, n)) : ReadDds(Cut(file, n))) << name << " cut at " << n;
    // The whole file must read, which shows that the prefixes were refused for their length and
    // not for their format.
    EXPECT_TRUE(ktx ? ReadKtx(file) : ReadDds(file)) << name;
  }
}

// Pictures cut anywhere, and every header word of the containers set to extreme values,
// must never crash nor read past their bytes.
TEST(DecoderRobustness, PrefixesAndHeaderWordsNeverOverrun) {
  kelo::test::StdoutCapture quiet;
  const std::pair<const char*, Reader> pictures[] = {
      {"rgba_300x200.png", ReadPicture}, {"jfif_64x64.jpg", ReadPicture}, {"still_40x30.webp", ReadWebp},
      {"anim_80_40_120.webp", ReadAnim},  {"anim_100.webp", ReadWebp}};
  for (const auto& [name, read] : pictures) {
    const Bytes file = ReadImageFixture(name);
    // The result is dropped on purpose: a picture cut near its end may still decode, and either
    // answer will do.
    for (size_t n = 0; n < file.size(); ++n) read(Cut(file, n));
  }
  const std::pair<const char*, Reader> containers[] = {{"ktx_rgba8_cube.ktx", ReadKtx},
                                                       {"dds_dx10_rgba8.dds", ReadDds},
                                                       {"dds_bgra8.dds", ReadDds}};
  for (const auto& [name, read] : containers) {
    const Bytes file = ReadImageFixture(name);
    // Starting at 4 leaves the first word of the signature alone. The limit of 148 is the DDS
    // signature, header and DX10 header together, 4 + 124 + 20, and for a shorter file the bound
    // keeps PutLE32 inside it. The values include both sides of the signed 32-bit limit, where
    // size sums tend to overflow.
    for (size_t at = 4; at + 4 <= std::min<size_t>(file.size(), 148); at += 4)
      for (uint32_t v : {0u, 1u, 6u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
        read(Patched(file, [&](Bytes& b) { PutLE32(b, at, v); }));
  }
}

}  // namespace
