// The DDS reader's two format tables: row r of each describes format r (counted from 1).
#include <cstdio>
#include <mutex>

#include "utils/ktx_dds_image.h"

namespace imgTool {
namespace {

// Puts the first character in the lowest byte, as a little-endian read of the file does: "DX10"
// gives 0x30315844. The array size of 5 counts the closing zero, so a literal of another length
// won't compile, and the uint8_t casts keep a negative char from spreading into the upper bits.
constexpr uint32_t FourCC(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

constexpr uint32_t kFourCCFlag = 0x4, kRgbFlag = 0x40;
constexpr uint32_t kGLI1 = FourCC("GLI1"), kDX10 = FourCC("DX10");

// GL internal format of every row, in row order.
constexpr int32_t kInternalFormats[209] = {
    0xFFFE, 0x8056, 0x8056, 0x8D62, 0x8D62, 0x8057, 0x8057, 0x8057, 0x8229, 0x8F94,  // 1-10
    0xF000, 0xF001, 0x8232, 0x8231, 0x8FBD, 0x822B, 0x8F95, 0xF002, 0xF003, 0x8238,  // 11-20
    0x8237, 0x8FBE, 0x8051, 0x8F96, 0xF004, 0xF005, 0x8D7D, 0x8D8F, 0x8C41, 0x8051,  // 21-30
    0x8F96, 0xF004, 0xF005, 0x8D7D, 0x8D8F, 0x8C41, 0x8058, 0x8F97, 0xF006, 0xF007,  // 31-40
    0x8D7C, 0x8D8E, 0x8C43, 0x93A1, 0x8F97, 0xF006, 0xF007, 0x8D7C, 0x8D8E, 0x8C43,  // 41-50
    0x8058, 0x8F97, 0xF006, 0xF007, 0x8D7C, 0x8D8E, 0x8C43, 0x8059, 0xFFFC, 0xF008,  // 51-60
    0xF009, 0x906F, 0xFFFB, 0x8059, 0xFFFC, 0xF008, 0xF009, 0x906F, 0xFFFB, 0x822A,  // 61-70
    0x8F98, 0xF00A, 0xF00B, 0x8234, 0x8233, 0x822D, 0x822C, 0x8F99, 0xF00C, 0xF00D,  // 71-80
    0x823A, 0x8239, 0x822F, 0x8054, 0x8F9A, 0xF00E, 0xF00F, 0x8D77, 0x8D89, 0x881B,  // 81-90
    0x805B, 0x8F9B, 0xF010, 0xF011, 0x8D76, 0x8D88, 0x881A, 0x8236, 0x8235, 0x822E,  // 91-100
    0x823C, 0x823B, 0x8230, 0x8D71, 0x8D83, 0x8815, 0x8D70, 0x8D82, 0x8814, 0xFFFA,  // 101-110
    0xFFFA, 0xFFFA, 0xFFF9, 0xFFF9, 0xFFF9, 0xFFF8, 0xFFF8, 0xFFF8, 0xFFF7, 0xFFF7,  // 111-120
    0xFFF7, 0x8C3A, 0x8C3D, 0x81A5, 0x81A6, 0x8CAC, 0x8D48, 0xFFF6, 0x88F0, 0x8CAD,  // 121-130
    0x83F0, 0x8C4C, 0x83F1, 0x8C4D, 0x83F2, 0x8C4E, 0x83F3, 0x8C4F, 0x8DBB, 0x8DBC,  // 131-140
    0x8DBD, 0x8DBE, 0x8E8F, 0x8E8E, 0x8E8C, 0x8E8D, 0x8D64, 0x9275, 0x9276, 0x9277,  // 141-150
    0x9278, 0x9279, 0x9270, 0x9271, 0x9272, 0x9273, 0x93B0, 0x93D0, 0x93B1, 0x93D1,  // 151-160
    0x93B2, 0x93D2, 0x93B3, 0x93D3, 0x93B4, 0x93D4, 0x93B5, 0x93D5, 0x93B6, 0x93D6,  // 161-170
    0x93B7, 0x93D7, 0x93B8, 0x93D8, 0x93B9, 0x93D9, 0x93BA, 0x93DA, 0x93BB, 0x93DB,  // 171-180
    0x93BC, 0x93DC, 0x93BD, 0x93DD, 0x8C00, 0x8A54, 0x8C01, 0x8A55, 0x8C02, 0x8A56,  // 181-190
    0x8C03, 0x8A57, 0x9137, 0x93F1, 0x9138, 0x93F0, 0x8D64, 0x8C92, 0x8C93, 0x87EE,  // 191-200
    0x8040, 0x803C, 0x8045, 0x8042, 0x803E, 0x8048, 0x8051, 0x8C41, 0x2A10,          // 201-209
};

// Rows with a DDS identity of their own; every other row carries "GLI1", which always
// resolves to row 1, and no external format or type.
struct Row {
  // Format number from 1; must be unique in kRows, since FindRow stops at the first.
  int row;
  // These seven go to the DDS table, the two below to the GL table, with the internal format
  // coming from kInternalFormats by the same number.
  uint32_t flags, fourCC, dxgi, r, g, b, a;
  int32_t externalFormat, type;
};

// A row told by its FourCC alone, with no masks and a dxgi of 0. The code may be four letters or a
// small number, such as 26 for row 2. ext and type default to 0, which KTXDDSImage uses for
// compressed formats.
constexpr Row FourCCRow(int row, uint32_t fourCC, int32_t ext = 0, int32_t type = 0) {
  return {row, kFourCCFlag, fourCC, 0, 0, 0, 0, 0, ext, type};
}
constexpr Row Dx10Row(int row, uint32_t dxgi, int32_t ext = 0, int32_t type = 0) {
  return {row, kFourCCFlag, kDX10, dxgi, 0, 0, 0, 0, ext, type};
}

// Row numbers tie three things together: the position in kInternalFormats, the position in both
// filled tables, and the literals MaskFormat picks in the DDS reader, such as 37 or 207. Inserting
// a format in the middle means moving all of them together. The order of entries here doesn't
// matter, as FindRow searches by number, but where two rows share a code the look-ups return the
// lower number.
constexpr Row kRows[] = {
    FourCCRow(1, kGLI1, 0x8227, 0xFFFD),
    FourCCRow(2, 26, 0x1908, 0x8033),
    FourCCRow(4, 23, 0x1907, 0x8363),
    FourCCRow(6, 25, 0x1908, 0x8034),
    {9, kRgbFlag | kFourCCFlag, kDX10, 61, 0x00FF0000, 0, 0, 0, 0x1903, 0x1401},
    {10, kRgbFlag | kFourCCFlag, kDX10, 63, 0, 0, 0, 0, 0x1903, 0x1400},
    Dx10Row(13, 62, 0x8D94, 0x1401),
    Dx10Row(14, 64, 0x8D94, 0x1400),
    Dx10Row(16, 49, 0x8227, 0x1401),
    Dx10Row(17, 51, 0x8227, 0x1400),
    Dx10Row(20, 50, 0x8228, 0x1401),
    Dx10Row(21, 52, 0x8228, 0x1400),
    {23, kRgbFlag, kGLI1, 0, 0xFF, 0xFF00, 0xFF0000, 0, 0x1907, 0x1401},
    {30, kRgbFlag | kFourCCFlag, 20, 0, 0xFF0000, 0xFF00, 0xFF, 0, 0x80E0, 0x1401},
    {37, kRgbFlag | kFourCCFlag, kDX10, 28, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0x1908, 0x1401},
    Dx10Row(38, 31, 0x1908, 0x1400),
    Dx10Row(41, 30, 0x8D99, 0x1401),
    Dx10Row(42, 32, 0x8D99, 0x1400),
    Dx10Row(43, 29, 0x8C42, 0x1401),
    {44, kFourCCFlag, 21, 87, 0, 0, 0, 0, 0x80E1, 0x1401},
    Dx10Row(50, 91, 0x80E1, 0x1401),
    {58, kRgbFlag | kFourCCFlag, kDX10, 24, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, 0x1908, 0x8368},
    Dx10Row(62, 25, 0x8D99, 0x8368),
    Dx10Row(70, 56, 0x1903, 0x1403),
    Dx10Row(71, 58, 0x1903, 0x1402),
    Dx10Row(74, 57, 0x8D94, 0x1403),
    Dx10Row(75, 59, 0x8D94, 0x1402),
    FourCCRow(76, 111, 0x1903, 0x8D61),
    {77, kRgbFlag | kFourCCFlag, 34, 0, 0xFFFF, 0xFFFF0000, 0, 0, 0x8227, 0x1403},
    Dx10Row(78, 37, 0x8227, 0x1402),
    Dx10Row(81, 36, 0x8228, 0x1403),
    Dx10Row(82, 38, 0x8228, 0x1402),
    FourCCRow(83, 112, 0x8227, 0x8D61),
    FourCCRow(91, 36, 0x1908, 0x1403),
    Dx10Row(92, 13, 0x1908, 0x1402),
    Dx10Row(95, 12, 0x8D99, 0x1403),
    Dx10Row(96, 14, 0x8D99, 0x1402),
    {97, kFourCCFlag, 113, 10, 0, 0, 0, 0, 0x1908, 0x8D61},
    Dx10Row(98, 42, 0x8D94, 0x1405),
    Dx10Row(99, 43, 0x8D94, 0x1404),
    {100, kRgbFlag | kFourCCFlag, 114, 0, 0xFFFFFFFF, 0, 0, 0, 0x1903, 0x1406},
    Dx10Row(101, 17, 0x8228, 0x1405),
    Dx10Row(102, 18, 0x8228, 0x1404),
    FourCCRow(103, 115, 0x8227, 0x1406),
    Dx10Row(104, 7, 0x8D98, 0x1405),
    Dx10Row(105, 8, 0x8D98, 0x1404),
    Dx10Row(106, 6, 0x1907, 0x1406),
    Dx10Row(107, 3, 0x8D99, 0x1405),
    Dx10Row(108, 4, 0x8D99, 0x1404),
    {109, kFourCCFlag, 116, 2, 0, 0, 0, 0, 0x1908, 0x1406},
    Dx10Row(122, 26, 0x1907, 0x8C3B),
    Dx10Row(123, 67, 0x1907, 0x8C3E),
    Dx10Row(124, 55, 0x1902, 0),
    Dx10Row(126, 40, 0x1902, 0),
    Dx10Row(129, 45, 0x84F9, 0),
    Dx10Row(130, 20, 0x84F9, 0),
    FourCCRow(133, FourCC("DXT1")),
    Dx10Row(134, 72),
    FourCCRow(135, FourCC("DXT3")),
    Dx10Row(136, 75),
    FourCCRow(137, FourCC("DXT5")),
    Dx10Row(138, 78),
    FourCCRow(139, FourCC("ATI1")),
    FourCCRow(140, FourCC("AT1N")),
    FourCCRow(141, FourCC("ATI2")),
    FourCCRow(142, FourCC("AT2N")),
    Dx10Row(143, 95),
    Dx10Row(144, 96),
    Dx10Row(145, 98),
    Dx10Row(146, 99),
    // ASTC, linear then sRGB per footprint, DXGI 134 + 4k and 135 + 4k.
    Dx10Row(157, 134), Dx10Row(158, 135), Dx10Row(159, 138), Dx10Row(160, 139),
    Dx10Row(161, 142), Dx10Row(162, 143), Dx10Row(163, 146), Dx10Row(164, 147),
    Dx10Row(165, 150), Dx10Row(166, 151), Dx10Row(167, 154), Dx10Row(168, 155),
    Dx10Row(169, 158), Dx10Row(170, 159), Dx10Row(171, 162), Dx10Row(172, 163),
    Dx10Row(173, 166), Dx10Row(174, 167), Dx10Row(175, 170), Dx10Row(176, 171),
    Dx10Row(177, 174), Dx10Row(178, 175), Dx10Row(179, 178), Dx10Row(180, 179),
    Dx10Row(181, 182), Dx10Row(182, 183), Dx10Row(183, 186), Dx10Row(184, 187),
    FourCCRow(185, FourCC("PTC4")),
    FourCCRow(187, FourCC("PTC2")),
    FourCCRow(197, FourCC("ETC ")),
    FourCCRow(198, FourCC("ATC ")),
    FourCCRow(199, FourCC("ATCA")),
    FourCCRow(200, FourCC("ATCI")),
    FourCCRow(201, 50, 0x1909, 0x1401),
    FourCCRow(202, 28, 0x1906, 0x1401),
    FourCCRow(203, 51, 0x190A, 0x1401),
    {204, kRgbFlag | kFourCCFlag, 81, 0, 0xFFFF, 0, 0, 0, 0x1909, 0x1403},
    {205, kRgbFlag, kGLI1, 0, 0, 0, 0, 0xFFFF, 0x1906, 0x1403},
    {207, kRgbFlag | kFourCCFlag, kDX10, 88, 0xFF0000, 0xFF00, 0xFF, 0, 0x80E1, 0x1401},
    Dx10Row(208, 93, 0x80E1, 0x1401),
};

const Row* FindRow(int row) {
  for (const Row& r : kRows)
    if (r.row == row) return &r;
  return nullptr;
}

// Allocated once and never destroyed, so a reader still running while the process exits finds them
// intact.
auto& dds_translate_table = *new std::vector<DDSInternalFormat>();
auto& g_gl_format_descs = *new std::vector<GLFormatDesc>();
std::once_flag tables_once;

// Fills both tables on the first call; threads arriving meanwhile wait until they are complete.
// The two initializers must not go through ddsTranslateTable or glFormatDescTable, since that
// would enter call_once again on the same flag from within it.
void FillTables() {
  std::call_once(tables_once, [] {
    initializeDDSTranslateTable();
    initializeGLFormatDescTable();
  });
}

}  // namespace

// A row's position is its format number, so rows have to arrive in order, from 1 up. Takes no
// lock: during the fill, call_once keeps other threads out.
void pushInternalTable(uint32_t flags, uint32_t fourCC, uint32_t dxgi, uint32_t r, uint32_t g,
                       uint32_t b, uint32_t a) {
  dds_translate_table.push_back({flags, fourCC, dxgi, r, g, b, a});
}

// Must be pushed in step with the DDS table, since a number found there indexes this one.
// properties is 0 for the rows filled here.
void pushGLFormatDesc(int32_t internalFormat, int32_t externalFormat, int32_t type,
                      int32_t properties) {
  g_gl_format_descs.push_back({internalFormat, externalFormat, type, properties});
}

void initializeDDSTranslateTable() {
  // Keeps a second call from appending another 209 rows. A single row pushed beforehand would also
  // stop the fill.
  if (!dds_translate_table.empty()) return;
  for (int row = 1; row <= 209; ++row) {
    const Row* r = FindRow(row);
    // Row 3 has no entry, so it gets the filler "GLI1" with zero masks; a search for that code
    // stops at row 1 before reaching it.
    if (r)
      pushInternalTable(r->flags, r->fourCC, r->dxgi, r->r, r->g, r->b, r->a);
    else
      pushInternalTable(kFourCCFlag, kGLI1, 0, 0, 0, 0, 0);
  }
}

void initializeGLFormatDescTable() {
  if (!g_gl_format_descs.empty()) return;
  for (int row = 1; row <= 209; ++row) {
    const Row* r = FindRow(row);
    // The internal format is set even where FindRow found nothing: row 3 gets 0x8056 from index 2,
    // with external format and type 0.
    pushGLFormatDesc(kInternalFormats[row - 1], r ? r->externalFormat : 0, r ? r->type : 0, 0);
  }
}

const std::vector<DDSInternalFormat>& ddsTranslateTable() {
  FillTables();
  return dds_translate_table;
}

const std::vector<GLFormatDesc>& glFormatDescTable() {
  FillTables();
  return g_gl_format_descs;
}

// Returns the index plus 1 of the first row with this code: "DXT1" sits at index 132 and gives
// 133. A FourCC of 0 is in no row and gives -1.
int findGLFormat(int fourCC) {
  std::printf("format------------%d\n", fourCC);
  const auto& table = ddsTranslateTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].fourCC == static_cast<uint32_t>(fourCC)) return static_cast<int>(i) + 1;
  return -1;
}

// The FourCC test matters because rows without a DXGI number hold 0: a dxgiFormat of 0 would
// otherwise match row 1, but gives -1. A value of 72 gives 134.
int findGLFormat10(int, int dxgiFormat) {
  const auto& table = ddsTranslateTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].fourCC == kDX10 && table[i].dxgiFormat == static_cast<uint32_t>(dxgiFormat))
      return static_cast<int>(i) + 1;
  return -1;
}

// Exact equality on the four masks; the bit count and flags aren't looked at, so MaskFormat
// switches on the count first.
bool ISBITMASSeperate(const DDSPixelFormat& pf, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return pf.rBitMask == r && pf.gBitMask == g && pf.bBitMask == b && pf.aBitMask == a;
}

// Compares with the masks of a numbered row. A row without masks, such as 133, matches a file
// whose masks are all 0.
bool ISBITMASK(const DDSPixelFormat& pf, int format) {
  const auto& table = ddsTranslateTable();
  if (format < 1 || format > static_cast<int>(table.size())) return false;
  const DDSInternalFormat& row = table[format - 1];
  return ISBITMASSeperate(pf, row.rMask, row.gMask, row.bMask, row.aMask);
}

}  // namespace imgTool
