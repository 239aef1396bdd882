/*
 * Builds, checks and edits BMP images directly in their file bytes, so reading and writing a file
 * is a plain copy. Width, height and pixel offset are looked up in the header bytes on demand,
 * while the bit count is kept beside them and tells whether the image is usable. Patterns are
 * 1-bit with y from the top; the panel picture is 4-bit with y from the bottom, and DrawPattern
 * joins the two by flipping rows and writing half bytes. Colours for levels and background come
 * from the shared state.
 */
#include "dib.h"

#include "state.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/le.h"

namespace panelsim {

namespace {

// BMP rows are padded to 4 bytes: a width of 33 takes 8 bytes here, and 9 pixels at two per byte
// take 5, padded to 8, in the function below.
size_t MonoRowBytes(int width) { return ((static_cast<size_t>(width) + 31) / 32) * 4; }
size_t Row16Bytes(int width) { return ((static_cast<size_t>(width) + 1) / 2 + 3) / 4 * 4; }

} // namespace

uint32_t CDib::Field32(size_t at) const {
    // A read past the end gives 0, so an image without data reports width and height 0 instead of
    // failing.
    if (at + 4 > m_pData.size()) return 0;
    return plat::GetU32LE(&m_pData[at]);
}

// Unlike Field32 this has no bounds check; the buffer must already hold the headers.
void CDib::Put16(size_t at, uint16_t v) { plat::PutU16LE(&m_pData[at], v); }

void CDib::Put32(size_t at, uint32_t v) { plat::PutU32LE(&m_pData[at], v); }

int CDib::Width() const { return static_cast<int32_t>(Field32(18)); }
int CDib::Height() const { return static_cast<int32_t>(Field32(22)); }

size_t CDib::RowBytes() const {
    if (Width() <= 0) return 0;
    return (static_cast<size_t>(Width()) * m_nBitCount + 31) / 32 * 4;
}

// A refused image keeps its bytes but gets bit count 0, which makes the pixel and drawing methods
// pass over it. Success therefore shows in the result or BitCount, not in empty().
int CDib::Read(std::string_view bytes) {
    m_pData.assign(bytes.begin(), bytes.end());
    m_nBitCount = 0;
    if (m_pData.size() < 54 || m_pData[0] != 'B' || m_pData[1] != 'M') return 0;
    int bits = plat::GetU16LE(&m_pData[28]);
    int width = Width(), height = Height();
    // The fields are read as signed, so a top-down BMP, whose height is negative, is refused here
    // too.
    if ((bits != 1 && bits != 4) || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;
    // Set before the size check because RowBytes multiplies by it. The sum below is done in 64
    // bits so that a large height cannot wrap it.
    m_nBitCount = bits;
    uint64_t need = BitsOffset() + static_cast<uint64_t>(RowBytes()) * height;
    // An offset under 54 would place the pixels inside the headers.
    if (BitsOffset() < 54 || need > m_pData.size()) {
        m_nBitCount = 0;
        return 0;
    }
    return 1;
}

int CDib::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the present image as it was; one that opens replaces it
    // even when refused.
    if (!in) return 0;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Read(bytes);
}

int CDib::Write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return 0;
    out.write(reinterpret_cast<const char*>(m_pData.data()), static_cast<std::streamsize>(m_pData.size()));
    return out.good() ? 1 : 0;
}

void CDib::WriteHeaders(int width, int height, int bitCount, uint32_t headerSize, uint32_t imageSize) {
    // Discards the old image. Header fields not set below, such as the compression, stay 0, and
    // the palette is left for the caller, as headerSize includes it: 62 is 54 plus 2 entries of 4
    // bytes, 118 is 54 plus 16.
    m_pData.assign(headerSize + imageSize, 0);
    m_pData[0] = 'B';
    m_pData[1] = 'M';
    Put32(2, headerSize + imageSize);
    Put32(10, headerSize);
    Put32(14, 40);
    Put32(18, static_cast<uint32_t>(width));
    Put32(22, static_cast<uint32_t>(height));
    Put16(26, 1);
    Put16(28, static_cast<uint16_t>(bitCount));
    Put32(34, imageSize);
    m_nBitCount = bitCount;
}

int BMP_File::CreateMono(int width, int height) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return 0;
    size_t image = MonoRowBytes(width) * height;
    WriteHeaders(width, height, 1, 62, static_cast<uint32_t>(image));
    for (int i = 0; i < 3; ++i) m_pData[58 + i] = 0xFF;  // entry 1 white; entry 0 stays black
    std::fill(m_pData.begin() + 62, m_pData.end(), 0xFF);
    return 1;
}

void BMP_File::ClearMono() {
    if (empty() || m_nBitCount != 1) return;
    // Stops at the last row, so bytes that follow the pixels in a file that was read are kept.
    std::fill(m_pData.begin() + BitsOffset(), m_pData.begin() + BitsOffset() + RowBytes() * Height(), 0xFF);
}

int BMP_File::GetPixel(int x, int y) const {
    if (m_nBitCount != 1 || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    // Rows are stored bottom first and the leftmost pixel is the highest bit. In a 16 x 16 pattern
    // (10, 0) lies in stored row 15, at byte 15 * 4 + 1 = 61, under mask 0x20.
    size_t at = BitsOffset() + RowBytes() * (Height() - 1 - y) + x / 8;
    return (m_pData[at] & (0x80 >> (x % 8))) ? 1 : 0;
}

void BMP_File::SetPixel(int x, int y, int value) {
    if (m_nBitCount != 1 || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    size_t at = BitsOffset() + RowBytes() * (Height() - 1 - y) + x / 8;
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    m_pData[at] = value ? (m_pData[at] | bit) : (m_pData[at] & ~bit);
}

void BMP_File::CopyArea(int dx, int dy, const BMP_File& src, int left, int top, int right, int bottom) {
    // An area without width or height means the whole source. Pixels that land outside this image
    // are dropped by SetPixel, so the destination needs no clipping here.
    if (right == left || bottom == top) {
        left = 0, top = 0, right = src.Width(), bottom = src.Height();
    }
    left = std::clamp(left, 0, src.Width());
    right = std::clamp(right, 0, src.Width());
    top = std::clamp(top, 0, src.Height());
    bottom = std::clamp(bottom, 0, src.Height());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetPixel(dx + x - left, dy + y - top, src.GetPixel(x, y));
}

namespace {

// Red, green, blue in the same order as ColorRgb; Create16 writes them reversed, as a BMP palette
// stores blue first.
constexpr uint8_t kPalette16[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

} // namespace

namespace {
// Multiplying by 17 puts the colour in both half bytes: 7 gives 0x77, two background pixels.
uint8_t BackgroundByte() { return static_cast<uint8_t>((Shared().g_nBackColor & 15) * 17); }
} // namespace

int BMP16_File::Create16(int width, int height) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return 0;
    WriteHeaders(width, height, 4, 118, static_cast<uint32_t>(Row16Bytes(width) * height));
    for (int i = 0; i < 16; ++i) {
        m_pData[54 + 4 * i] = kPalette16[i][2];
        m_pData[55 + 4 * i] = kPalette16[i][1];
        m_pData[56 + 4 * i] = kPalette16[i][0];
    }
    Clear16();
    return 1;
}

int BMP16_File::Resize16(int newWidth, int newHeight, int oldWidth, int oldHeight) {
    if (empty()) return Create16(newWidth, newHeight);
    if (newWidth <= 0 || newHeight <= 0 || newWidth > 0xFFFF || newHeight > 0xFFFF) return 0;
    size_t image = Row16Bytes(newWidth) * newHeight;
    m_pData.resize(118 + image, 0);
    Put32(2, static_cast<uint32_t>(118 + image));
    Put32(18, static_cast<uint32_t>(newWidth));
    Put32(22, static_cast<uint32_t>(newHeight));
    Put32(34, static_cast<uint32_t>(image));
    // Stored bytes up to the old image size survive and the rest becomes background. Going from 8
    // x 10 to 8 x 12 keeps 40 of 48 bytes, and the 8 new ones are the two top rows, since storage
    // starts at the bottom.
    size_t kept = std::min(image, Row16Bytes(oldWidth) * std::max(oldHeight, 0));
    std::fill(m_pData.begin() + 118 + kept, m_pData.end(), BackgroundByte());
    return 1;
}

void BMP16_File::Clear16() {
    if (empty()) return;
    std::fill(m_pData.begin() + BitsOffset(), m_pData.end(), BackgroundByte());
}

void BMP16_File::DrawPattern(int x, int y, const BMP_File& pattern, uint8_t high, uint8_t low) {
    if (empty() || pattern.BitCount() != 1) return;
    int pw = pattern.Width(), ph = pattern.Height();
    // Clipped to the picture: a pattern that reaches past an edge loses the part outside.
    for (int row = 0; row < ph; ++row) {
        int py = y + row;
        if (py < 0 || py >= Height()) continue;
        for (int col = 0; col < pw; ++col) {
            int px = x + col;
            if (px < 0 || px >= Width()) continue;
            // The pattern is read from its last row upward because y rises here, and white pixels
            // leave the picture as it is.
            if (pattern.GetPixel(col, ph - 1 - row)) continue;
            size_t at = BitsOffset() + Row16Bytes(Width()) * py + px / 2;
            // An even x is the upper half of the byte, an odd x the lower, which is why callers
            // pass the colour in both positions: colour 9 comes as 0x90 and 0x09.
            m_pData[at] = (px & 1) ? ((m_pData[at] & 0xF0) | (low & 0x0F)) : ((m_pData[at] & 0x0F) | (high & 0xF0));
        }
    }
}

void BMP16_File::DrawPatternLevel(int x, int y, const BMP_File& pattern, int level) {
    const SharedState& s = Shared();
    DrawPattern(x, y, pattern, s.g_LevelColorHigh[level & 3], s.g_LevelColorLow[level & 3]);
}

void BMP16_File::DrawPatternColor(int x, int y, const BMP_File& pattern, int color) {
    DrawPattern(x, y, pattern, static_cast<uint8_t>((color & 15) * 16), static_cast<uint8_t>(color & 15));
}

int BMP16_File::ColorAt(int x, int y) const {
    if (empty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return -1;
    uint8_t b = m_pData[BitsOffset() + Row16Bytes(Width()) * y + x / 2];
    return (x & 1) ? (b & 15) : (b >> 4);
}

std::string CellBitmap(int side) {
    BMP_File cell;
    cell.CreateMono(side, side);
    // Starting from side 4 the white edge separates neighbouring cells: side 8 lights a block of 7
    // x 7. Smaller cells stay fully black.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) cell.SetPixel(x, y, side >= 4 && (y == side - 1 || x == side - 1));
    return {cell.data().begin(), cell.data().end()};
}

std::string SubstituteBitmap() {
    BMP_File x;
    x.CreateMono(16, 16);
    for (int i = 0; i < 16; ++i) {
        x.SetPixel(i, i, 0);
        x.SetPixel(15 - i, i, 0);
    }
    return {x.data().begin(), x.data().end()};
}

} // namespace panelsim
