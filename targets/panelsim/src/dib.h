// Pictures kept as complete BMP file images in memory: 1-bit patterns and the 16-colour panel
// picture they are drawn into.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace panelsim {

class CDib {
public:
    virtual ~CDib() = default;

    // Takes a whole file image; 1 when it is a BMP whose headers and rows lie inside it.
    int Read(std::string_view bytes);
    int ReadFile(const std::string& path);
    // 1, or 0 when the file cannot be written.
    int Write(const std::string& path) const;
    bool empty() const { return m_pData.empty(); }
    int Width() const;
    int Height() const;
    int BitCount() const { return m_nBitCount; }
    const std::vector<uint8_t>& data() const { return m_pData; }

protected:
    uint32_t Field32(size_t at) const;
    void Put16(size_t at, uint16_t v);
    void Put32(size_t at, uint32_t v);
    void WriteHeaders(int width, int height, int bitCount, uint32_t headerSize, uint32_t imageSize);
    size_t RowBytes() const;
    size_t BitsOffset() const { return Field32(10); }

    std::vector<uint8_t> m_pData;
    int m_nBitCount = 0;
};

// Monochrome pattern: pixel 0 (black) is lit, 1 (white) is transparent.
class BMP_File : public CDib {
public:
    int CreateMono(int width, int height);
    void ClearMono();
    // y counts from the top row; 0 outside the image.
    int GetPixel(int x, int y) const;
    void SetPixel(int x, int y, int value);
    void CopyArea(int dx, int dy, const BMP_File& src, int left, int top, int right, int bottom);
};

class BMP16_File : public CDib {
public:
    int Create16(int width, int height);
    int Resize16(int newWidth, int newHeight, int oldWidth, int oldHeight);
    void Clear16();
    // Paints the black pixels of the pattern; (x, y) is its lower-left corner, y from the bottom.
    void DrawPattern(int x, int y, const BMP_File& pattern, uint8_t high, uint8_t low);
    void DrawPatternLevel(int x, int y, const BMP_File& pattern, int level);
    void DrawPatternColor(int x, int y, const BMP_File& pattern, int color);
    void DrawPatternBlack(int x, int y, const BMP_File& pattern) { DrawPatternColor(x, y, pattern, 0); }
    // Colour index of pixel (x, y), y from the bottom row; -1 outside.
    int ColorAt(int x, int y) const;
};

// The square cell pattern of a default matrix: black, with a white bottom row and right column
// for sides of 4 and more.
std::string CellBitmap(int side);
// The picture shown for a pattern whose file cannot be read: a 16 x 16 cross.
std::string SubstituteBitmap();

} // namespace panelsim
